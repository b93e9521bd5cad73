#pragma once
// Where the files a card writes go: workbooks are saved beside the running
// document under the card's id made a plain file name; text files keep the
// name the deck wrote.
#include <QString>

// The card's id as a plain file name: every character other than a letter,
// digit, blank, "-" or "_" becomes "_", leading dots and blanks go, at most
// 100 characters (and 200 bytes of UTF-8, which leaves a Linux file name
// room for a counter and an extension); "Book1" when nothing is left.
QString PlainFileName(const QString& id);

// folder/base + ext when no such file exists, else the first free one of
// "base (2)" + ext, "base (3)" + ext, ...
QString UniqueFilePath(const QString& folder, const QString& base, const QString& ext);

// The folder a run writes into: the running document's folder, or the
// user's documents folder when the document has none (a new, unsaved one)
// or its folder cannot be written. `note` is the log line for the second
// case, empty in the first.
struct OutputFolder {
    QString path;
    QString note;
};
OutputFolder OutputFolderOf(const QString& documentFileName);

// A file or folder a statement names: `name` as written when absolute; a
// relative one in the document's folder, or in the user's documents folder
// for a document without one. An empty name gives that folder.
QString LocalFilePath(const QString& documentFileName, const QString& name);

// The file a text-file card reads: `name` (resolved against the document's
// folder, or the documents folder as above, when relative) when it exists,
// else a file of the same folder whose name matches it ignoring case (files
// written under upper-case names keep being found); the resolved name when
// neither exists.
QString FindInputFile(const QString& documentFileName, const QString& name);
// The file a text-file card writes: `name` resolved as above; `note` as for
// OutputFolderOf.
QString OutputFilePath(const QString& documentFileName, const QString& name, QString* note);
