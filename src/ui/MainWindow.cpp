#include "ui/MainWindow.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    ui.setupUi(this);
    // The password stays masked unless the administrator asks to see it.
    connect(ui.showRconPass, &QCheckBox::toggled, this, [this](bool shown) {
        ui.setRconPass->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    ui.spinner->setHiddenWhenStopped(true);
}

QList<QAction*> MainWindow::serverActions() const {
    return ui.serverMenu->actions();
}

QList<QAction*> MainWindow::helpActions() const {
    return ui.helpMenu->actions();
}
