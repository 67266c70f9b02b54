#include "ui/ManagementWindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QMenu>

ManagementWindow::ManagementWindow(QWidget* parent) : QMainWindow(parent) {
    ui.setupUi(this);
    // The console keeps the server's own columns: a fixed-pitch font and no wrapping.
    QFont console = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ui.theText->setFont(console);
    ui.theText->setLineWrapMode(QPlainTextEdit::NoWrap);
    ui.theText->setReadOnly(true);
    ui.managementSplitter->setStretchFactor(0, 1);
    ui.managementSplitter->setStretchFactor(1, 2);
    ui.manSpinner->setHiddenWhenStopped(true);
    // Enter in the command field sends it, as the Send button does.
    connect(ui.rconCommandText, &QLineEdit::returnPressed, ui.rconSendButton, &QPushButton::click);
}

void ManagementWindow::useActions(const QList<QAction*>& serverActions, const QList<QAction*>& helpActions) {
    ui.menuBar->clear();
    delete serverMenuOfWindow;
    delete helpMenuOfWindow;
    serverMenuOfWindow = ui.menuBar->addMenu(tr("&Server"));
    serverMenuOfWindow->setObjectName(QStringLiteral("manServerMenu"));
    serverMenuOfWindow->addActions(serverActions);
    helpMenuOfWindow = ui.menuBar->addMenu(tr("&Help"));
    helpMenuOfWindow->setObjectName(QStringLiteral("manHelpMenu"));
    helpMenuOfWindow->addActions(helpActions);
}

void ManagementWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}
