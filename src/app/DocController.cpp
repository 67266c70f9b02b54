#include "app/DocController.h"

#include "app/DocumentAlerts.h"
#include "app/LaunchController.h"
#include "app/MainController.h"
#include "app/PrefsPanelState.h"
#include "app/StartUpChores.h"
#include "front/Preferences.h"
#include "maps/GameTypes.h"
#include "settings/AtomicFileWrite.h"
#include "settings/ConfigDocument.h"
#include "settings/DocumentPaths.h"
#include "settings/FormRules.h"
#include "settings/RecoveryFile.h"
#include "settings/SettingsDefaults.h"
#include "ui/BanListEditor.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/PrefsPanel.h"
#include "ui/RotationEditor.h"
#include "ui/SettingsForm.h"
#include "ui/WindowPlacement.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

DocController::DocController(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps(std::move(dependencies)),
      serverProgramPrefs(deps.prefsPanel, deps.preferences, deps.dialogs),
      gameFolderStatus({.mainWindow = deps.mainWindow,
                        .prefsPanel = deps.prefsPanel,
                        .rotationEditor = deps.rotationEditor,
                        .dialogs = deps.dialogs,
                        .serverProgramPrefs = serverProgramPrefs}),
      recentMenu(*deps.mainWindow.recentMenu(), deps.preferences,
                 [this](const QString& path) { loadServerConfig(path); }) {
    connectControls();
    setUntitledTitle();
}

void DocController::setLaunchController(LaunchController* controller) {
    launchController = controller;
}

void DocController::connectControls() {
    MainWindow* main = &deps.mainWindow;
    connect(main, &MainWindow::newRequested, this, &DocController::newFile);
    connect(main, &MainWindow::openRequested, this, &DocController::loadFile);
    connect(main, &MainWindow::saveRequested, this, &DocController::saveFile);
    connect(main, &MainWindow::saveAsRequested, this, &DocController::saveAsFile);
    connect(main, &MainWindow::prefsRequested, this, &DocController::showPrefs);
    connect(main, &MainWindow::networkDefaultsRequested, this, &DocController::setNetworkDefaults);
    connect(main, &MainWindow::serverDefaultsRequested, this, &DocController::setServerDefaults);
    connect(main, &MainWindow::gameDefaultsRequested, this, &DocController::setGameDefaults);

    connect(main, &MainWindow::servMessSwitched, this, &DocController::setServMessEnabled);
    connect(main, &MainWindow::onlineServersSwitched, this, &DocController::setOnlineServersEnabled);
    connect(main, &MainWindow::autoKickSwitched, this, &DocController::setAutoKickEnabled);
    // These settings are not in the snapshot, so only the administrator's own change of them
    // counts as an edit.
    connect(main, &MainWindow::untrackedSettingEdited, this, &DocController::documentEdited);

    connect(&deps.rotationEditor, &RotationEditor::edited, this, &DocController::documentEdited);
    connect(&deps.banListEditor, &BanListEditor::edited, this, &DocController::documentEdited);
    connect(&deps.form, &SettingsForm::changed, this, &DocController::updateModifiedMark);

    connect(&deps.prefsPanel, &PrefsPanelState::built, this, &DocController::connectPrefsPanel);
    connect(main, &MainWindow::advertiseSwitched, this,
            [this](bool on) { deps.preferences.setSwitch(Preferences::advertiseKey, on); });
    connect(&serverProgramPrefs, &ServerProgramPrefs::changed, this, &DocController::checkCurrentGameFolder);
}

void DocController::connectPrefsPanel(PrefsPanel& panel) {
    connect(&panel, &PrefsPanel::gameFolderBrowseRequested, this, &DocController::browseForGameFolder);
    connect(&panel, &PrefsPanel::autoUpdateCheckClicked, this, [this](bool on) {
        deps.prefsPanel.setAutoUpdateCheck(on);
        deps.preferences.setSwitch(Preferences::autoUpdateCheckKey, on);
    });
    connect(&panel, &PrefsPanel::restartCrashedServerClicked, this, [this](bool on) {
        deps.prefsPanel.setRestartCrashedServer(on);
        deps.preferences.setSwitch(Preferences::restartCrashedServerKey, on);
    });
}

// ---- start-up and exit ----

void DocController::applicationDidFinishLaunching() {
    autoStartFile = false;
    appLaunchFinished = false;
    if (deps.log)
        deps.log(QStringLiteral("Morvane (Spearhead) greets those who are playing Medal of Honor!"));

    deps.mainWindow.setBusy(false);

    deps.rotationEditor.initMapArrays();
    deps.banListEditor.setBanList({});

    // The run-dependent commands stand in their idle state since the launch controller was made.
    firstStart = StartUpChores::readPreferences(deps.preferences, deps.prefsPanel, deps.mainWindow);
    StartUpChores::removeLeftOverScript(gameFolder(), deps.log);
    StartUpChores::removeLeftOverTemporaryCopies(recentMenu.documents());

    deps.rotationEditor.setDefaultRotation();
    startUntitled();

    StartUpChores::restoreWindowFrames(deps.preferences, deps.mainWindow, deps.managementWindow);

    if (deps.prefsPanel.autoUpdateCheckOn())
        deps.mainController.askForStartUpCheck();

    deps.banListEditor.setBanList({});
    deps.banListEditor.setBanListString();

    offerRecoveredConfiguration();

    if (!deferredPath.isEmpty())
        loadServerConfig(std::exchange(deferredPath, QString()));

    const bool ready = checkCurrentGameFolder();
    firstStart = false;
    if (ready && autoStartFile) {
        autoStartFile = false;
        if (deps.log)
            deps.log(QStringLiteral("Auto-launching now."));
        if (launchController)
            launchController->launchGameInit();
    }
    autoStartFile = false;
    appLaunchFinished = true;

    // A request that arrived while an alert of the start-up was open came too late for the
    // deferred load; it is an ordinary open request now, and launches nothing.
    if (!deferredPath.isEmpty())
        loadServerConfig(std::exchange(deferredPath, QString()));
}

void DocController::startUntitled() {
    currentFileName.clear();
    snapshot = DocumentSnapshot{};
    serverEdited = false;
    setDocumentCurrentState();
    // The form was written before there was a snapshot to compare with; the mark follows this one.
    updateModifiedMark();
}

void DocController::offerRecoveredConfiguration() {
    const std::optional<QDateTime> saved = recoveryFileTime();
    if (!saved)
        return;
    const QString documentPath = recoveryDocumentPath();
    deps.dialogs.beep();
    const Answer answer = deps.dialogs.ask(
        QStringLiteral("Restore the unsaved configuration from %1?")
            .arg(QLocale().toString(*saved, QLocale::ShortFormat)),
        documentPath.isEmpty()
            ? QStringLiteral("The program was ended while the configuration had changes that were not saved.")
            : QStringLiteral("The program was ended while the configuration \"%1\" (%2) had changes that "
                             "were not saved. Once restored, Save puts them there.")
                  .arg(QFileInfo(documentPath).fileName(), documentPath),
        {QStringLiteral("Restore"), QStringLiteral("Discard")});
    if (answer == Answer::First) {
        loadServerConfig(recoveryFilePath());
        // A damaged copy was refused with its alert; the configuration stays the new one.
        if (currentFileName != recoveryFilePath()) {
            removeRecoveryFile();
            return;
        }
        // The restored edits belong to the document they were made to, and are not saved yet.
        currentFileName = documentPath;
        autoStartFile = false;
        if (documentPath.isEmpty())
            setUntitledTitle();
        else
            setTitleFromPath(documentPath);
        documentEdited();
    }
    removeRecoveryFile();
}

bool DocController::applicationShouldTerminate() {
    if (terminated || exitQuestionAnswered)
        return true;
    if (!checkForChangedDocument())
        return false;
    exitQuestionAnswered = true;
    return true;
}

bool DocController::openFile(const QString& path) {
    if (appLaunchFinished)
        loadServerConfig(path);
    else
        deferredPath = path;
    return true;
}

void DocController::applicationWillTerminate() {
    if (terminated)
        return;
    terminated = true;
    // A server must not outlive the program that supervises it: stop it the way the stop action
    // does, without asking about connected players, and give it a little time to go.
    if (launchController && launchController->runInProgress()) {
        launchController->stopWithoutQuestion();
        launchController->waitForRunEnd(exitStopTimeout);
    }
    // A Quit has asked already. An end that nobody answers for (a signal, a logout) keeps the
    // edits in the recovery file; any other end asks now, without Cancel, as it would keep nothing
    // from ending.
    if (unattended) {
        if (!exitQuestionAnswered && checkDocumentEdited())
            StartUpChores::keepInRecoveryFile(deps.form.read(), currentFileName, deps.log);
    } else if (!exitQuestionAnswered) {
        checkForChangedDocument(SaveQuestion::WithoutCancel);
    }
    StartUpChores::saveWindowFrames(deps.preferences, deps.mainWindow, deps.managementWindow);
    StartUpChores::removeScriptAtExit(gameFolder(), deps.log);
    deps.mainController.updateApplicationBadge(0);
    deps.preferences.sync();
}

// ---- preferences and game folder ----

QString DocController::gameFolder() const {
    return deps.prefsPanel.gameFolder();
}

ServerProgram DocController::serverProgram() const {
    return serverProgramPrefs.current();
}

void DocController::showPrefs() {
    showCentred(deps.prefsPanel.panel());
}

void DocController::browseForGameFolder() {
    const QString chosen = deps.dialogs.chooseFolder(gameFolder());
    if (!chosen.isEmpty()) {
        deps.prefsPanel.setGameFolder(chosen);
        deps.preferences.setValue(QString::fromLatin1(Preferences::gameAppPathKey), chosen);
    }
    checkCurrentGameFolder();
}

bool DocController::checkCurrentGameFolder() {
    return gameFolderStatus.check(gameFolder(), firstStart);
}

// ---- the group defaults ----

void DocController::netWorkDefaults() {
    ServerSettings settings = deps.form.read();
    ::netWorkDefaults(settings, deps.defaultRconPassword ? deps.defaultRconPassword() : QString());
    deps.form.writeFields(settings);
    deps.form.enableOnlineServerItems();
}

void DocController::serverDefaults() {
    ServerSettings settings = deps.form.read();
    ::serverDefaults(settings);
    deps.form.writeFields(settings);
    deps.banListEditor.clearBanList();
    applyAutoKickRule();
}

void DocController::gameDefaults() {
    ServerSettings settings = deps.form.read();
    ::gameDefaults(settings);
    deps.form.writeFields(settings);
}

void DocController::generalDefaults() {
    ServerSettings settings = deps.form.read();
    ::generalDefaults(settings);
    deps.form.writeFields(settings);
    deps.form.applyMessageRule();
}

// A defaults button is the administrator's own change, like typing the values: the switches and
// the ban list that it resets are not all in the snapshot, so only the flag makes Quit ask.
void DocController::setNetworkDefaults() {
    netWorkDefaults();
    documentEdited();
}
void DocController::setServerDefaults() {
    serverDefaults();
    documentEdited();
}
void DocController::setGameDefaults() {
    gameDefaults();
    documentEdited();
}

// ---- documents ----

bool DocController::serverIsRunning() const {
    // The status line is what the administrator sees; a launch still on its way is just as much
    // a run whose settings must not be replaced.
    if (deps.mainWindow.statusMessage() == QLatin1String(runningStatus))
        return true;
    return launchController && launchController->runInProgress();
}

void DocController::newFile() {
    if (!checkForChangedDocument())
        return;
    deps.mainWindow.resetGameType();
    deps.rotationEditor.setDefaultRotation();
    netWorkDefaults();
    serverDefaults();
    gameDefaults();
    generalDefaults();
    setDocumentCurrentState();
    currentFileName.clear();
    if (launchController)
        launchController->setDocumentNotes({});
    serverEdited = false;
    setUntitledTitle();
    updateModifiedMark();
}

void DocController::loadFile() {
    loadServerConfig(QString());
}
void DocController::saveFile() {
    saveServerConfig(false);
}
void DocController::saveAsFile() {
    saveServerConfig(true);
}

void DocController::loadServerConfig(const QString& requested) {
    Dialogs& dialogs = deps.dialogs;
    if (serverIsRunning()) {
        DocumentAlerts::reportOpenWhileRunning(dialogs);
        return;
    }
    if (!checkForChangedDocument())
        return;

    QString path = requested;
    if (path.isEmpty())
        path = dialogs.chooseFileToOpen(DocumentAlerts::folderOf(currentFileName), QStringLiteral("mrvsrv"));
    if (path.isEmpty())
        return;
    if (const std::optional<LoadedDocument> document = DocumentAlerts::readOrReport(dialogs, path))
        showDocument(*document, path);
}

void DocController::showDocument(const LoadedDocument& document, const QString& path) {
    currentFileName = path;
    ServerSettings settings = deps.form.read();
    const QStringList cutLines = applyDocument(document, settings, gameTypeCount());
    if (launchController)
        launchController->setDocumentNotes(cutLines);
    // The numbers are shown as the values the launch will use, as after the administrator's own
    // editing: an empty one with its default, each within its range.
    setSliderBars(settings);
    deps.form.writeFields(settings);
    deps.form.tidyNumberFields();
    deps.banListEditor.setBanEntries(settings.banEntries);
    deps.rotationEditor.setRotation(settings.selectedMapArray);

    deps.form.applyMessageRule();
    deps.form.enableOnlineServerItems();
    applyAutoKickRule();

    serverEdited = false;
    setDocumentCurrentState();
    setTitleFromPath(path);
    // The values just written were compared with the old snapshot; the mark follows the new one.
    updateModifiedMark();
    autoStartFile = isAutoStartPath(path);
    // The recovery file is the program's own, not a document the administrator opened.
    if (path != recoveryFilePath())
        recentMenu.add(path);

    if (!versionMatches(document, QStringLiteral(MORVANE_VERSION))) {
        serverEdited = true;
        updateModifiedMark();
        DocumentAlerts::reportOlderVersion(deps.dialogs);
    }
    deps.mainController.checkRconPass();
}

bool DocController::saveServerConfig(bool ask) {
    QString path;
    if (!ask && !currentFileName.isEmpty()) {
        path = currentFileName;
    } else {
        const QString chosen =
            deps.dialogs.chooseFileToSave(DocumentAlerts::folderOf(currentFileName), untitledDocumentName());
        if (chosen.isEmpty())
            return false;
        path = withDocumentSuffix(chosen);
    }
    const FileWriteResult result =
        writeConfigDocument(path, deps.form.read(), QStringLiteral(MORVANE_VERSION));
    if (!result) {
        // The configuration stays with the document it had: a path that could not be written
        // holds nothing of it, and the next Save should not go there without asking.
        DocumentAlerts::reportNotSaved(deps.dialogs, path, result.reason);
        return false;
    }
    currentFileName = path;
    serverEdited = false;
    setDocumentCurrentState();
    setTitleFromPath(path);
    updateModifiedMark();
    recentMenu.add(path);
    return true;
}

void DocController::setDocumentCurrentState() {
    snapshot = takeSnapshot(deps.form.read());
}

bool DocController::checkDocumentEdited() {
    if (differsFrom(snapshot, deps.form.read()))
        serverEdited = true;
    return serverEdited;
}

bool DocController::checkForChangedDocument(SaveQuestion question) {
    if (!checkDocumentEdited())
        return true;
    deps.dialogs.beep();
    QStringList buttons{QStringLiteral("Yes"), QStringLiteral("No")};
    if (question == SaveQuestion::WithCancel)
        buttons.append(QStringLiteral("Cancel"));
    switch (deps.dialogs.ask(QStringLiteral("Server configuration changed"),
                             QStringLiteral("Would you like to save your changes?"), buttons)) {
    case Answer::First:
        // Edits that did not reach a file are not given up: a cancelled panel or a failed write
        // stops the operation that asked.
        return saveServerConfig(false);
    case Answer::Second:
        return true;
    default:
        return false;
    }
}

void DocController::documentEdited() {
    serverEdited = true;
    updateModifiedMark();
}

void DocController::setServMessEnabled() {
    documentEdited();
    deps.form.applyMessageRule();
}

void DocController::setOnlineServersEnabled() {
    documentEdited();
    deps.form.enableOnlineServerItems();
}

void DocController::setAutoKickEnabled() {
    documentEdited();
    applyAutoKickRule();
}

void DocController::applyAutoKickRule() {
    deps.banListEditor.applyAutoKickRule(deps.mainWindow.autoKickEnabled());
}

// ---- the window title ----

void DocController::setUntitledTitle() {
    deps.mainWindow.showDocumentTitle(QString(), QString::fromLatin1(untitledTitle));
}

void DocController::setTitleFromPath(const QString& path) {
    deps.mainWindow.showDocumentTitle(path, QFileInfo(path).fileName());
}

void DocController::updateModifiedMark() {
    // Only the mark: the comparison here never sets the edited flag itself.
    deps.mainWindow.setWindowModified(serverEdited || differsFrom(snapshot, deps.form.read()));
}
