#include "app/DocController.h"

#include "app/BanListEditor.h"
#include "app/FirstPaint.h"
#include "app/GameFolderAlerts.h"
#include "app/LaunchController.h"
#include "app/MainController.h"
#include "app/PrefsPanelState.h"
#include "app/RotationEditor.h"
#include "app/SettingsForm.h"
#include "front/GameFolderCheck.h"
#include "front/Preferences.h"
#include "maps/GameTypes.h"
#include "server/ServerRun.h"
#include "server/ServerScript.h"
#include "settings/AtomicFileWrite.h"
#include "settings/ConfigDocument.h"
#include "settings/DocumentPaths.h"
#include "settings/FormRules.h"
#include "settings/RecoveryFile.h"
#include "settings/SettingsDefaults.h"
#include "ui/ColouredText.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/PrefsPanel.h"
#include "ui/WindowPlacement.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSignalBlocker>

namespace {

// A file that the document reader refuses: whether it was never a configuration or has been
// damaged cannot be told apart, so both are said.
QString notADocumentText(const QString& path) {
    return QStringLiteral("The file \"%1\" is not a server configuration document, or it is damaged.")
        .arg(path);
}

// The game's usual place on Linux: a folder of that name in the home folder.
QString defaultGameFolder() {
    return QDir::homePath() + QStringLiteral("/Medal of Honor");
}

QString folderOf(const QString& path) {
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace

DocController::DocController(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps(std::move(dependencies)),
      serverProgramPrefs(deps.prefsPanel, deps.preferences, deps.dialogs),
      recentMenu(*deps.mainWindow.recentMenu(), deps.preferences,
                 [this](const QString& path) { loadServerConfig(path); }) {
    connectControls();
    setUntitledTitle();
}

void DocController::setLaunchController(LaunchController* controller) {
    launchController = controller;
}

void DocController::connectControls() {
    Ui::MainWindow& ui = deps.mainWindow.ui;
    connect(ui.fileNewMenuItem, &QAction::triggered, this, &DocController::newFile);
    connect(ui.fileOpenMenuItem, &QAction::triggered, this, &DocController::loadFile);
    connect(ui.fileSaveMenuItem, &QAction::triggered, this, &DocController::saveFile);
    connect(ui.fileSaveAsMenuItem, &QAction::triggered, this, &DocController::saveAsFile);
    connect(ui.prefsMenuItem, &QAction::triggered, this, &DocController::showPrefs);
    connect(ui.networkDefaultsButton, &QPushButton::clicked, this, &DocController::setNetworkDefaults);
    connect(ui.serverDefaultsButton, &QPushButton::clicked, this, &DocController::setServerDefaults);
    connect(ui.gameDefaultsButton, &QPushButton::clicked, this, &DocController::setGameDefaults);

    connect(ui.enableServMess, &QCheckBox::clicked, this, &DocController::setServMessEnabled);
    connect(ui.isOnlineServer, &QCheckBox::clicked, this, &DocController::setOnlineServersEnabled);
    connect(ui.enableAutoKick, &QCheckBox::clicked, this, &DocController::setAutoKickEnabled);
    // These settings are not in the snapshot, so only the administrator's own change of them
    // counts as an edit.
    for (QCheckBox* box : {ui.setGameSpy, ui.showInMRVServerList, ui.setDiffMapVersion, ui.setAllowVoting,
                           ui.setForceBalance, ui.setFriendlyFire, ui.setSpectateOwn, ui.setAllowCheating,
                           ui.dropHealthPack, ui.enableRealism, ui.leadMessEnabled, ui.enableIPv6})
        connect(box, &QCheckBox::clicked, this, &DocController::documentEdited);
    connect(ui.botsLabel, &QLineEdit::textEdited, this, &DocController::documentEdited);

    connect(&deps.rotationEditor, &RotationEditor::edited, this, &DocController::documentEdited);
    connect(&deps.banListEditor, &BanListEditor::edited, this, &DocController::documentEdited);
    connect(&deps.form, &SettingsForm::changed, this, &DocController::updateModifiedMark);

    connect(&deps.prefsPanel, &PrefsPanelState::built, this, &DocController::connectPrefsPanel);
    connect(deps.mainWindow.ui.advertise, &QCheckBox::clicked, this,
            [this](bool on) { deps.preferences.setSwitch(Preferences::advertiseKey, on); });
    connect(&serverProgramPrefs, &ServerProgramPrefs::changed, this, &DocController::checkCurrentGameFolder);
}

void DocController::connectPrefsPanel(PrefsPanel& panel) {
    Ui::PrefsPanel& prefs = panel.ui;
    connect(prefs.browseButton, &QPushButton::clicked, this, &DocController::browseForGameFolder);
    connect(prefs.autoUpdateCheck, &QCheckBox::clicked, this, [this](bool on) {
        deps.prefsPanel.setAutoUpdateCheck(on);
        deps.preferences.setSwitch(Preferences::autoUpdateCheckKey, on);
    });
    connect(prefs.restartCrashedServer, &QCheckBox::clicked, this, [this](bool on) {
        deps.prefsPanel.setRestartCrashedServer(on);
        deps.preferences.setSwitch(Preferences::restartCrashedServerKey, on);
    });
}

// ---- start-up and exit ----

void DocController::applicationDidFinishLaunching() {
    Ui::MainWindow& ui = deps.mainWindow.ui;
    autoStartFile = false;
    appLaunchFinished = false;
    if (deps.log)
        deps.log(QStringLiteral("Morvane (Spearhead) greets those who are playing Medal of Honor!"));

    ui.spinner->setHiddenWhenStopped(true);
    ui.spinner->stop();

    deps.rotationEditor.initMapArrays();
    deps.banListEditor.setBanList({});

    // The run-dependent commands stand in their idle state since the launch controller was made.
    readPreferences();
    removeLeftOverScript();
    // Saves killed midway leave temporary copies beside their files, and they may hold an rcon
    // password.
    for (const QString& path : recentMenu.documents() + QStringList{recoveryFilePath()})
        removeLeftOverTemporaryFiles(path);

    deps.rotationEditor.setDefaultRotation();

    currentFileName.clear();
    snapshot = DocumentSnapshot{};
    serverEdited = false;
    setDocumentCurrentState();
    // The form was written before there was a snapshot to compare with; the mark follows this one.
    updateModifiedMark();

    for (const auto& [key, window] :
         {std::pair<const char*, QWidget*>{Preferences::mainFrameKey, &deps.mainWindow},
          {Preferences::managementFrameKey, &deps.managementWindow}})
        if (const QByteArray frame = deps.preferences.frame(QString::fromLatin1(key)); !frame.isEmpty())
            window->restoreGeometry(frame);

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

void DocController::keepInRecoveryFile() {
    const RecoverySave kept =
        saveRecoveryConfiguration(deps.form.read(), QStringLiteral(MORVANE_VERSION), currentFileName);
    if (!deps.log || kept == RecoverySave::Saved)
        return;
    if (kept == RecoverySave::TooLarge)
        deps.log(
            QStringLiteral("The unsaved configuration is too large to be kept in %1; its changes are lost.")
                .arg(recoveryFilePath()));
    else
        deps.log(
            QStringLiteral("The unsaved configuration could not be kept in %1.").arg(recoveryFilePath()));
}

void DocController::removeLeftOverScript() {
    // A run that ended abnormally (the program was killed) left its script, with the rcon password.
    const ServerScript::LeftOverRemoval removal = ServerScript::removeLeftOver(gameFolder());
    if (!deps.log)
        return;
    if (!removal.error.isEmpty())
        deps.log(ServerRun::scriptNotDeletedLine(ServerScript::path(gameFolder()), removal.error));
    else if (removal.found)
        deps.log(QStringLiteral("Deleted the start-up script %1 that an earlier run left behind.")
                     .arg(ServerScript::path(gameFolder())));
}

void DocController::readPreferences() {
    Preferences& prefs = deps.preferences;
    PrefsPanelState& panel = deps.prefsPanel;
    if (const std::optional<QString> folder = prefs.value(QString::fromLatin1(Preferences::gameAppPathKey))) {
        panel.setGameFolder(*folder);
    } else {
        firstStart = true;
        panel.setGameFolder(defaultGameFolder());
        prefs.setValue(QString::fromLatin1(Preferences::gameAppPathKey), defaultGameFolder());
    }
    if (const std::optional<QString> check =
            prefs.value(QString::fromLatin1(Preferences::autoUpdateCheckKey))) {
        panel.setAutoUpdateCheck(*check == QLatin1String("1"));
    } else {
        panel.setAutoUpdateCheck(true);
        prefs.setValue(QString::fromLatin1(Preferences::autoUpdateCheckKey), QStringLiteral("1"));
    }
    panel.setRestartCrashedServer(prefs.restartCrashedServer());
    deps.mainWindow.ui.advertise->setChecked(prefs.advertise());
    if (!prefs.contains(QString::fromLatin1(Preferences::serverIdKey)))
        prefs.setServerID(QString());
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
            keepInRecoveryFile();
    } else if (!exitQuestionAnswered) {
        checkForChangedDocument(SaveQuestion::WithoutCancel);
    }
    deps.preferences.setFrame(QString::fromLatin1(Preferences::mainFrameKey), deps.mainWindow.saveGeometry());
    deps.preferences.setFrame(QString::fromLatin1(Preferences::managementFrameKey),
                              deps.managementWindow.saveGeometry());
    if (const QString failure = ServerScript::remove(gameFolder()); !failure.isEmpty() && deps.log)
        deps.log(ServerRun::scriptNotDeletedLine(ServerScript::path(gameFolder()), failure));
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

void DocController::setFailedState(const QString& labelText, const QString& statusText) {
    Ui::MainWindow& ui = deps.mainWindow.ui;
    deps.prefsPanel.setFolderCaption(labelText, Qt::red);
    ui.launchButton->setEnabled(false);
    ui.launchMenuItem->setEnabled(false);
    setColouredText(*ui.statusMessage, statusText, Qt::red);
    deps.rotationEditor.setEditorEnabled(false);
    mapScanWaits = false;
    deps.rotationEditor.clearAvailable();
    ui.mapsHint->show();
}

void DocController::applyEngineRule(const ServerProgram& program) {
    // The setting stays in the document either way, for a game folder that runs OpenMoHAA.
    QCheckBox* ipv6 = deps.mainWindow.ui.enableIPv6;
    const bool openMohaa = program.engine == ServerEngine::OpenMoHAA;
    ipv6->setEnabled(openMohaa);
    ipv6->setToolTip(
        openMohaa ? QStringLiteral("%1 also listens on IPv6, at the network port.").arg(program.fileName)
                  : QStringLiteral("%1 has no IPv6: the server is reached over IPv4 only. The "
                                   "setting is kept for a game folder with OpenMoHAA.")
                        .arg(program.fileName));
}

void DocController::setReadyState() {
    Ui::MainWindow& ui = deps.mainWindow.ui;
    deps.prefsPanel.setFolderCaption(QStringLiteral("Medal of Honor game folder:"), Qt::black);
    ui.launchButton->setEnabled(true);
    ui.launchMenuItem->setEnabled(true);
    setColouredText(*ui.statusMessage, QStringLiteral("The server is ready for launch."), Qt::black);
    deps.rotationEditor.setEditorEnabled(true);
    scanMapsOnceShown();
    ui.mapsHint->hide();
    deps.prefsPanel.hideGameFolderHint();
}

void DocController::scanMapsOnceShown() {
    if (deps.mainWindow.isVisible()) {
        mapScanWaits = false;
        deps.rotationEditor.getMapsFromDisk();
        return;
    }
    // The scan opens every add-on archive of the game folder: the window's first picture, which
    // does not show the maps, does not wait for it.
    if (std::exchange(mapScanWaits, true))
        return;
    callAfterFirstPaint(deps.mainWindow, [this] {
        if (std::exchange(mapScanWaits, false))
            deps.rotationEditor.getMapsFromDisk();
    });
}

bool DocController::checkCurrentGameFolder() {
    Dialogs& dialogs = deps.dialogs;
    const QString folder = gameFolder();
    // The alerts and the label name the program that the launch would start.
    const ServerProgram found = serverProgramPrefs.refresh(folder);
    applyEngineRule(found);
    const QString program = found.fileName;
    switch (GameFolderCheck::check(folder, program)) {
    case ExecutableState::Missing:
        setFailedState(QStringLiteral("%1 is not here:").arg(program),
                       QStringLiteral("No valid game folder in preferences."));
        // At a first start the panel asks for the folder, after the window, instead of an alert.
        if (firstStart) {
            deps.prefsPanel.showGameFolderHint(GameFolderAlerts::firstStartHint(program));
            callAfterFirstPaint(deps.mainWindow, [this] { deps.prefsPanel.panel().askForGameFolder(); });
        } else {
            GameFolderAlerts::reportMissing(dialogs, program);
        }
        return false;
    case ExecutableState::NotExecutable:
        dialogs.beep();
        setFailedState(QStringLiteral("Medal of Honor game folder:"),
                       QStringLiteral("No valid executable in game folder."));
        if (GameFolderAlerts::offerRepair(dialogs, folder, program) ==
            GameFolderAlerts::RepairOutcome::Repaired)
            setReadyState();
        // Even a successful repair answers no, so a repaired folder never auto-launches.
        return false;
    case ExecutableState::Ready:
        setReadyState();
        return true;
    }
    return false;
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
    if (deps.mainWindow.ui.statusMessage->text() == QLatin1String(runningStatus))
        return true;
    return launchController && launchController->runInProgress();
}

void DocController::newFile() {
    if (!checkForChangedDocument())
        return;
    {
        const QSignalBlocker blocker(deps.mainWindow.ui.gameType);
        deps.mainWindow.ui.gameType->setCurrentIndex(0);
    }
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
        dialogs.alertWithHelp(QStringLiteral("Cannot open this file"),
                              QStringLiteral("You cannot open a file while the server is running."),
                              {QStringLiteral("OK"), QStringLiteral("Online help")},
                              HelpTopic::OpenWhileRunning);
        return;
    }
    if (!checkForChangedDocument())
        return;

    QString path = requested;
    if (path.isEmpty())
        path = dialogs.chooseFileToOpen(folderOf(currentFileName), QStringLiteral("mrvsrv"));
    const QFileInfo info(path);
    if (path.isEmpty())
        return;
    // A name from the command line, another start or the recent list may name nothing (any more).
    if (!info.exists()) {
        dialogs.beep();
        dialogs.alert(QStringLiteral("This file cannot be found"),
                      QStringLiteral("The file \"%1\" does not exist.").arg(path), {QStringLiteral("OK")});
        return;
    }

    const std::optional<LoadedDocument> document = info.isDir() ? std::nullopt : readConfigDocumentFile(path);
    if (!document) {
        dialogs.alertWithHelp(QStringLiteral("This file cannot be opened"), notADocumentText(path),
                              {QStringLiteral("Cancel"), QStringLiteral("Online help")},
                              HelpTopic::DamagedFiles);
        return;
    }

    currentFileName = path;
    ServerSettings settings = deps.form.read();
    const QStringList cutLines = applyDocument(*document, settings, gameTypeCount());
    if (launchController)
        launchController->setDocumentNotes(cutLines);
    // The numbers are shown as the values the launch will use, as after the administrator's own
    // editing: an empty one with its default, each within its range.
    setSliderBars(settings);
    deps.form.writeFields(settings);
    deps.form.tidyNumberFields();
    deps.banListEditor.setBanList(settings.banListArray);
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

    if (!versionMatches(*document, QStringLiteral(MORVANE_VERSION))) {
        serverEdited = true;
        updateModifiedMark();
        dialogs.alertWithHelp(QStringLiteral("This file was saved with an older MRV version"),
                              QStringLiteral("Missing settings will be set to current values."),
                              {QStringLiteral("OK"), QStringLiteral("Online help")},
                              HelpTopic::OlderVersions);
    }
    deps.mainController.checkRconPass();
}

bool DocController::saveServerConfig(bool ask) {
    QString path;
    if (!ask && !currentFileName.isEmpty()) {
        path = currentFileName;
    } else {
        const QString chosen =
            deps.dialogs.chooseFileToSave(folderOf(currentFileName), untitledDocumentName());
        if (chosen.isEmpty())
            return false;
        path = withDocumentSuffix(chosen);
    }
    const FileWriteResult result =
        writeConfigDocument(path, deps.form.read(), QStringLiteral(MORVANE_VERSION));
    if (!result) {
        // The configuration stays with the document it had: a path that could not be written
        // holds nothing of it, and the next Save should not go there without asking.
        deps.dialogs.alertWithHelp(
            QStringLiteral("This file could not be saved"),
            QStringLiteral("The file \"%1\" could not be saved: %2.").arg(path, result.reason),
            {QStringLiteral("OK"), QStringLiteral("Online help")}, HelpTopic::SavingFiles);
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
    deps.banListEditor.applyAutoKickRule(deps.mainWindow.ui.enableAutoKick->isChecked());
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
