// The settings window's side towards the controllers: its commands as signals, and what it shows.
#include "ui/BanListEditor.h"
#include "ui/ColouredText.h"
#include "ui/MainWindow.h"
#include "ui/RotationEditor.h"
#include "ui/ScheduleEditor.h"
#include "ui_mainwindow.h"

#include <QSignalBlocker>
#include <QTabWidget>

#include <utility>

// Turns clicks and edits in the settings window into MainWindow's signals, and gives callers
// narrow methods for what the window shows, so they need not touch its widgets. Menu actions and
// buttons are forwarded signal to signal, with no decision taken here. The make functions build
// editors over the window's own widgets and hand them to the caller, so those editors depend on
// the window staying alive. Launch and map change are switched both by the run state and by
// setters of their own, so for them the last call wins.
void MainWindow::connectCommands() {
    const std::pair<QAction*, void (MainWindow::*)()> commands[] = {
        {ui->fileNewMenuItem, &MainWindow::newRequested},
        {ui->fileOpenMenuItem, &MainWindow::openRequested},
        {ui->fileSaveMenuItem, &MainWindow::saveRequested},
        {ui->fileSaveAsMenuItem, &MainWindow::saveAsRequested},
        {ui->prefsMenuItem, &MainWindow::prefsRequested},
        {ui->quitMenuItem, &MainWindow::quitRequested},
        {ui->launchMenuItem, &MainWindow::launchRequested},
        {ui->stopMenuItem, &MainWindow::stopRequested},
        {ui->connectMenuItem, &MainWindow::connectRequested},
        {ui->mapMenuItem, &MainWindow::mapChangeRequested},
        {ui->talkMenuItem, &MainWindow::talkRequested},
        {ui->kickMenuItem, &MainWindow::kickRequested},
        {ui->banMenuItem, &MainWindow::banRequested},
        {ui->historyMenuItem, &MainWindow::historyRequested},
        {ui->checkUpdateMenuItem, &MainWindow::updateCheckRequested},
        {ui->aboutMenuItem, &MainWindow::aboutRequested},
        {ui->helpMenuItem, &MainWindow::helpRequested},
        {ui->serverLogsMenuItem, &MainWindow::serverLogsRequested},
        {ui->websiteMenuItem, &MainWindow::websiteRequested},
        {ui->donateMenuItem, &MainWindow::donationRequested},
    };
    // Each action's triggered signal is tied straight to a MainWindow signal. A disabled action
    // does not trigger, so the enabling done in showRunState also decides which of these requests
    // can be emitted.
    for (const auto& [action, signal] : commands)
        connect(action, &QAction::triggered, this, signal);
    connect(ui->launchButton, &QPushButton::clicked, this, &MainWindow::launchRequested);
    connect(ui->networkDefaultsButton, &QPushButton::clicked, this, &MainWindow::networkDefaultsRequested);
    connect(ui->serverDefaultsButton, &QPushButton::clicked, this, &MainWindow::serverDefaultsRequested);
    connect(ui->gameDefaultsButton, &QPushButton::clicked, this, &MainWindow::gameDefaultsRequested);
}

// Check boxes are watched through clicked rather than toggled: clicked comes from the user, while
// setChecked from code stays silent. Filling the form from stored settings therefore does not
// count as an edit.
void MainWindow::connectSettingSignals() {
    connect(ui->enableServMess, &QCheckBox::clicked, this, &MainWindow::servMessSwitched);
    connect(ui->isOnlineServer, &QCheckBox::clicked, this, &MainWindow::onlineServersSwitched);
    connect(ui->enableAutoKick, &QCheckBox::clicked, this, &MainWindow::autoKickSwitched);
    for (QCheckBox* box : {ui->setGameSpy, ui->showInMRVServerList, ui->setDiffMapVersion, ui->setAllowVoting,
                           ui->setForceBalance, ui->setFriendlyFire, ui->setSpectateOwn, ui->setAllowCheating,
                           ui->dropHealthPack, ui->enableRealism, ui->leadMessEnabled, ui->enableIPv6})
        connect(box, &QCheckBox::clicked, this, &MainWindow::untrackedSettingEdited);
    // textEdited reports each keystroke but not setText, so showBots raises no edit.
    // editingFinished comes later, on Return or when the field loses focus.
    connect(ui->botsLabel, &QLineEdit::textEdited, this, &MainWindow::untrackedSettingEdited);
    connect(ui->botsLabel, &QLineEdit::editingFinished, this, &MainWindow::botsEditingFinished);
    connect(ui->advertise, &QCheckBox::clicked, this, &MainWindow::advertiseSwitched);
}

std::unique_ptr<RotationEditor> MainWindow::makeRotationEditor(Dialogs& dialogs,
                                                               std::function<QString()> gameFolder) {
    return std::make_unique<RotationEditor>(
        RotationEditor::Widgets{ui->availableMaps, ui->selectedMaps, ui->addButton, ui->removeButton,
                                ui->upButton, ui->downButton, ui->defaultButton, ui->refreshButton,
                                ui->gameType},
        dialogs, std::move(gameFolder));
}

// Adding the widget to the layout makes it a child of the widget that holds the layout, so it is
// destroyed along with the window unless it is deleted or reparented earlier.
void MainWindow::addBanListPart(QWidget& part) {
    ui->banTabLayout->addWidget(&part);
}

std::unique_ptr<BanListEditor> MainWindow::makeBanListEditor(Dialogs& dialogs,
                                                             BanListString& bannedListString) {
    return std::make_unique<BanListEditor>(
        BanListEditor::Widgets{ui->bannedList, ui->addIPButton, ui->removeIPButton, ui->ipAddress1,
                               ui->ipAddress2, ui->ipAddress3, ui->ipAddress4, ui->banAddress, ui->banReason,
                               ui->banDuration, ui->banSearch, ui->adminName},
        dialogs, bannedListString);
}

std::unique_ptr<SettingsForm> MainWindow::makeSettingsForm(SettingsForm::Lists lists) {
    auto form = std::make_unique<SettingsForm>(*ui, std::move(lists));
    // The form reaches the schedule through these four functions. They capture the window and look
    // up scheduleEditor at each call, so both must exist whenever the form uses them.
    form->setScheduleFields(
        {[this] { return scheduleEditor->schedule(); },
         [this](const QList<ScheduledTask>& tasks) { scheduleEditor->setSchedule(tasks); },
         [this] { return scheduleEditor->webhooks(); },
         [this](const QString& text) { scheduleEditor->setWebhooks(text); }});
    // With the form as receiver, Qt drops this connection when the form is destroyed, so the
    // caller may let it go before the window.
    connect(scheduleEditor, &ScheduleEditor::edited, form.get(), &SettingsForm::listChanged);
    return form;
}

QList<QAction*> MainWindow::quitActions() const {
    return {ui->quitMenuItem};
}

// A state that is neither Idle nor Running leaves both flags false, so Launch and Stop are then
// off together.
void MainWindow::showRunState(RunState state) {
    const bool idle = state == RunState::Idle;
    const bool running = state == RunState::Running;
    // This overwrites whatever setLaunchEnabled or setLaunchButtonEnabled set before: a caller
    // that wants Launch off while idle must say so again after this call.
    ui->launchButton->setEnabled(idle);
    ui->launchMenuItem->setEnabled(idle);
    ui->stopMenuItem->setEnabled(running);
    ui->connectMenuItem->setEnabled(idle);
    ui->fileNewMenuItem->setEnabled(idle);
    ui->fileOpenMenuItem->setEnabled(idle);
    ui->fileRecentMenuItem->setEnabled(idle);
    // The map command follows the map selector during a run; it is never on without one.
    if (!running)
        ui->mapMenuItem->setEnabled(false);
    // The administrator's actions need a server that is not going down.
    ui->talkMenuItem->setEnabled(running);
    ui->kickMenuItem->setEnabled(running);
    ui->banMenuItem->setEnabled(running);
    ui->quitMenuItem->setEnabled(idle);
    ui->prefsMenuItem->setEnabled(idle);
    ui->checkUpdateMenuItem->setEnabled(idle);
}

void MainWindow::showStopAsDisconnect(bool remote) {
    ui->stopMenuItem->setText(remote ? QStringLiteral("&Disconnect") : QStringLiteral("S&top server"));
}

// Answers for the button alone, which can differ from the menu item after setLaunchButtonEnabled.
bool MainWindow::launchEnabled() const {
    return ui->launchButton->isEnabled();
}

void MainWindow::setLaunchEnabled(bool enabled) {
    ui->launchButton->setEnabled(enabled);
    ui->launchMenuItem->setEnabled(enabled);
}

void MainWindow::setLaunchButtonEnabled(bool enabled) {
    ui->launchButton->setEnabled(enabled);
}

// The only way to turn the map command on, as showRunState just turns it off.
void MainWindow::setMapChangeEnabled(bool enabled) {
    ui->mapMenuItem->setEnabled(enabled);
}

void MainWindow::showStatusMessage(const QString& text, const QColor& colour) {
    setColouredText(*ui->statusMessage, text, colour);
}

QString MainWindow::statusMessage() const {
    return ui->statusMessage->text();
}

void MainWindow::setBusy(bool busy) {
    if (busy)
        ui->spinner->start();
    else
        ui->spinner->stop();
}

void MainWindow::setMapsHintShown(bool shown) {
    ui->mapsHint->setVisible(shown);
}

void MainWindow::showMapsPage() {
    // Each page sits in a scroll area of its own.
    QTabWidget& tabs = *ui->settingsTabs;
    // isAncestorOf is false for the widget itself, so the equality test covers a page that is
    // mapsTab directly, and the second test one that wraps it.
    for (int i = 0; i < tabs.count(); ++i)
        if (tabs.widget(i) == ui->mapsTab || tabs.widget(i)->isAncestorOf(ui->mapsTab))
            tabs.setCurrentIndex(i);
}

void MainWindow::offerIPv6(bool offered, const QString& toolTip) {
    ui->enableIPv6->setEnabled(offered);
    ui->enableIPv6->setToolTip(toolTip);
}

void MainWindow::resetGameType() {
    // Holds back the selector's signals until the function returns, so nothing connected to it
    // reacts to the reset as to a user's choice.
    const QSignalBlocker blocker(ui->gameType);
    ui->gameType->setCurrentIndex(0);
}

QString MainWindow::botsText() const {
    return ui->botsLabel->text();
}

void MainWindow::showBots(const QString& text) {
    ui->botsLabel->setText(text);
}

int MainWindow::maxPlayers() const {
    return ui->maxPlayersSlider->value();
}

bool MainWindow::autoKickEnabled() const {
    return ui->enableAutoKick->isChecked();
}

bool MainWindow::advertises() const {
    return ui->advertise->isChecked();
}

// setChecked does not emit clicked, so advertiseSwitched stays quiet here.
void MainWindow::setAdvertises(bool on) {
    ui->advertise->setChecked(on);
}
