/*
 * Sets up the form in a window that stays top-level even under a parent.
 */
#include "ui/HistoryWindow.h"

HistoryWindow::HistoryWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    ui.setupUi(this);
}
