#pragma once

#include <QMargins>

class QWidget;

// Brings a panel to the front in the middle of the primary screen, its frame included, so that a
// window manager's decorations do not push it off centre, and within the screen's available area.
void showCentred(QWidget& window);
// The room a window manager's decorations take around window: their real size once the window
// manager has told it, else a title bar of the style's height and thin borders, so that a window
// placed before it is framed keeps its title bar on the screen.
QMargins decorationReserve(const QWidget& window);
// At a window's first showing: no larger than the screen it is on gives, its decorations included
// (and no smaller than it must be), and moved back onto that screen where it stood partly off it.
void keepOnScreen(QWidget& window);
// From the show event of a window that has been shown before and shows again (the settings window after a
// server run): its place is given to the window manager as the program's own, so the window comes back where
// it was instead of wherever a new window would go.
void keepPlaceWhenShownAgain(QWidget& window);
