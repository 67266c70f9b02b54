#pragma once

class QWidget;

// Brings a panel to the front in the middle of the primary screen, its frame included, so that a
// window manager's decorations do not push it off centre.
void showCentred(QWidget& window);
