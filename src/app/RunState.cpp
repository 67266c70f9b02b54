#include "app/RunState.h"

#include <QAction>
#include <QPushButton>

#include "ui_mainwindow.h"
#include "ui_managementwindow.h"

void applyRunState(Ui::MainWindow& ui, Ui::ManagementWindow& man, RunState state) {
    const bool idle = state == RunState::Idle;
    const bool running = state == RunState::Running;
    ui.launchButton->setEnabled(idle);
    ui.launchMenuItem->setEnabled(idle);
    ui.stopMenuItem->setEnabled(running);
    ui.fileNewMenuItem->setEnabled(idle);
    ui.fileOpenMenuItem->setEnabled(idle);
    ui.fileRecentMenuItem->setEnabled(idle);
    // The map command follows the map selector during a run; it is never on without one.
    if (!running)
        ui.mapMenuItem->setEnabled(false);
    // The administrator's actions need a server that is not going down.
    ui.talkMenuItem->setEnabled(running);
    ui.kickMenuItem->setEnabled(running);
    ui.banMenuItem->setEnabled(running);
    for (QPushButton* button :
         {man.manKickButton, man.manBanButton, man.manSetBotsButton, man.consoleSendButton})
        button->setEnabled(running);
    if (!running)
        man.mapSelectorButton->setEnabled(false);
    ui.quitMenuItem->setEnabled(idle);
    ui.prefsMenuItem->setEnabled(idle);
    ui.checkUpdateMenuItem->setEnabled(idle);
    man.manQuitButton->setEnabled(running);
}
