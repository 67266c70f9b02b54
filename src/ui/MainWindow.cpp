#include "ui/MainWindow.h"
#include "ui_mainwindow.h"

#include "ui/KeyboardAccess.h"
#include "ui/PageScrollArea.h"
#include "ui/WindowPlacement.h"

#include <QMenu>
#include <QShowEvent>

#include <utility>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>()) {
    ui->setupUi(this);
    // The password stays masked unless the administrator asks to see it.
    connect(ui->showRconPass, &QCheckBox::toggled, this, [this](bool shown) {
        ui->setRconPass->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    ui->spinner->setHiddenWhenStopped(true);
    // "Open Recent" is an action of its own so that the controllers can enable it like any
    // other command; its submenu is filled by whoever keeps the list of recent documents.
    ui->fileRecentMenuItem->setMenu(new QMenu(this));
    PageScrollArea::wrapPages(*ui->settingsTabs);
    KeyboardAccess::giveCaptionsTheirFields(*this);
    KeyboardAccess::keepSlidersOutOfTabChain(*this);
    // The menu bar's File, Server and Help.
    KeyboardAccess::assignMnemonics(*this, QStringLiteral("fsh"));
    connectCommands();
    connectSettingSignals();
}

MainWindow::~MainWindow() = default;

void MainWindow::showEvent(QShowEvent* event) {
    if (!std::exchange(placed, true))
        keepOnScreen(*this);
    else if (!event->spontaneous())
        keepPlaceWhenShownAgain(*this);
    QMainWindow::showEvent(event);
}

QMenu* MainWindow::recentMenu() const {
    return ui->fileRecentMenuItem->menu();
}

QList<QAction*> MainWindow::serverActions() const {
    return ui->serverMenu->actions();
}

QList<QAction*> MainWindow::helpActions() const {
    return ui->helpMenu->actions();
}

void MainWindow::showDocumentTitle(const QString& path, const QString& title) {
    setWindowFilePath(path);
    setWindowTitle(title + QStringLiteral("[*]"));
}
