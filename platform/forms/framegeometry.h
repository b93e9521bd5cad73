#pragma once
// The platform's forms take their position and size as the outer frame's,
// title bar and border included. Qt places and sizes the client area, and
// the frame a window manager adds is known only once the window is shown.
#include <QRect>

class QWidget;

namespace forms {

// Gives the top-level window `window` the outer geometry `frame`: at once
// with the frame it has now (none before it is first shown), and again as
// soon as the window manager's frame is known.
void setFrameGeometry(QWidget* window, const QRect& frame);

// The outer frame over the whole available area of the window's screen
// (the screen less the window manager's panels).
void fitFrameToScreen(QWidget* window);

} // namespace forms
