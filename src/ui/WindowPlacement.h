#pragma once

class QWidget;

// Brings a panel to the front in the middle of the primary screen, its frame included, so that a
// window manager's decorations do not push it off centre.
void showCentred(QWidget& window);
// At a window's first showing: no larger than the screen it is on gives (and no smaller than it
// must be), and moved back onto that screen where it stood partly off it.
void keepOnScreen(QWidget& window);
