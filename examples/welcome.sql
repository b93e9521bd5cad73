-- The sample database of the welcome deck (examples/quindle.db); the build
-- makes it from this file.
CREATE TABLE tags (
  id INTEGER PRIMARY KEY,
  tag TEXT NOT NULL,
  purpose TEXT NOT NULL
);
INSERT INTO tags (id, tag, purpose) VALUES
  (1, 'card', 'a window, a report or a page'),
  (2, 'dbquery', 'a query over the run''s database'),
  (3, 'input', 'a field of a data-entry window'),
  (4, 'report', 'rows of a dataset laid out as a report'),
  (5, 'setvar', 'a variable of the deck');
