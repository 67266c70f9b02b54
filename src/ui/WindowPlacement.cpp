/*
 * Places top-level windows: one function centres a window by its frame and activates it, the other
 * shrinks it to the available area and shifts it back inside.
 */
#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void showCentred(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    window.raise();
    window.activateWindow();
}

void keepOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The decorations, where the window manager has told them already.
    const QSize frame = window.frameGeometry().size() - window.size();
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    // The least size is applied last, so it wins over the screen's size.
    const QSize fitting = window.size().boundedTo(available.size() - frame).expandedTo(least);
    if (fitting != window.size())
        window.resize(fitting);
    QRect placed(window.pos(), fitting + frame);
    // Right and bottom go first, so an oversized window keeps its top-left corner in view. With 0
    // to 1919 available, an 800 wide frame at 1500 moves to 1120.
    placed.moveRight(std::min(placed.right(), available.right()));
    placed.moveBottom(std::min(placed.bottom(), available.bottom()));
    placed.moveLeft(std::max(placed.left(), available.left()));
    placed.moveTop(std::max(placed.top(), available.top()));
    if (placed.topLeft() != window.pos())
        window.move(placed.topLeft());
}
