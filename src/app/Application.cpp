/*
 * Builds the program's objects in dependency order, wires them together and runs the start-up and
 * shutdown sequences. Construction goes from services through windows and editors to controllers
 * and menus, each step using pointers the earlier ones filled in. The controllers reach one
 * another through references, signals and small lambdas that fetch a value when called, so a later
 * change of a preference or form field is picked up. Start-up lets the document controller act
 * first, then takes one of two paths, depending on whether a run is in progress. Shutdown releases
 * the controllers in reverse order before the windows.
 */
#include "app/Application.h"

#include "app/AdminController.h"
#include "app/DocController.h"
#include "app/FirstPaint.h"
#include "app/HistoryController.h"
#include "app/LaunchController.h"
#include "app/PrefsPanelState.h"
#include "app/RemoteController.h"
#include "bans/BanListString.h"
#include "front/Preferences.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "server/ConsoleLog.h"
#include "server/RealClock.h"
#include "settings/SettingsDefaults.h"
#include "ui/AboutBox.h"
#include "ui/ApplicationIcon.h"
#include "ui/BanListEditor.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/PrefsPanel.h"
#include "ui/QtDialogs.h"
#include "ui/RotationEditor.h"
#include "ui/SettingsForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <syslog.h>

namespace {

// The line goes through a "%s" format, so a percent sign in it is logged as text and not read as a
// conversion. The log is opened and closed around each line, leaving no connection open in
// between.
void writeSystemLog(const QString& line) {
    ::openlog("morvane", LOG_PID, LOG_USER);
    ::syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
    ::closelog();
}

// Closing the settings window with the window manager ends the program like the Quit command.
class CloseEndsProgram : public QObject {
public:
    // connectMenus passes the same controller as reference and as parent, so the filter is deleted
    // with the controller it asks and cannot outlive it.
    CloseEndsProgram(DocController& doc, QObject* parent) : QObject(parent), doc(doc) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            // The window stays on screen until the program ends, so the question whether to save
            // is asked with the configuration in view, and a Cancel leaves everything as it was.
            event->ignore();
            // A refusal leaves the program running with the window still open, because the event
            // was already ignored above.
            if (doc.applicationShouldTerminate())
                QCoreApplication::quit();
            // Reporting the event as handled keeps it from the window's own close handling, which
            // could accept it and hide the window.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DocController& doc;
};

} // namespace

// Everything the program owns, on the heap behind one pointer, so the addresses captured by the
// lambdas stay fixed. Members are destroyed in reverse order of declaration: the form goes before
// the editors its lambdas point to, and the editors before the windows. Keep that order when
// adding a member.
struct Application::Parts {
    explicit Parts(Options options) : options(std::move(options)) {}

    // The services the options leave out are the program's own: the real dialogs and clock, the
    // usual preferences file, the system log and the desktop's icon.
    void takeServices();
    // The two windows and the settings form's editors over the main window's form.
    void buildWindowsAndEditors();
    void buildControllers(Application& application);
    void buildLaunchController();
    void buildHistoryController();
    void buildRemoteController();
    // The Help menu's and the File menu's commands that no controller owns.
    void connectMenus(Application& application);
    // The generator is passed as a function and not called here; the preferences object decides
    // whether a password has to be made.
    QString defaultRconPassword() const {
        return preferences->defaultRconPassword(&generateDefaultRconPassword);
    }

    // takeServices fills the empty log and icon handlers in place, and the controllers copy them
    // from here, so it has to run before they are built. gameProcessRuns is passed on as given,
    // possibly empty.
    Options options;
    // The two own pointers stay null when the options supply the service. Other code uses the
    // plain pointers below, which are set in both cases.
    std::unique_ptr<QtDialogs> ownDialogs;
    std::unique_ptr<RealClock> ownClock;
    Dialogs* dialogs = nullptr;
    Clock* clock = nullptr;
    std::unique_ptr<Preferences> preferences;
    // One object shared by the ban list editor and the launch controller.
    BanListString bannedListString;

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<ManagementWindow> managementWindow;
    PrefsPanelState prefsPanel;
    // Null until aboutBox() is first called.
    std::unique_ptr<AboutBox> aboutBox;

    std::unique_ptr<RotationEditor> rotationEditor;
    std::unique_ptr<BanListEditor> banListEditor;
    std::unique_ptr<SettingsForm> form;
    std::unique_ptr<MainController> mainController;
    std::unique_ptr<DocController> docController;
    std::unique_ptr<AdminController> adminController;
    std::unique_ptr<LaunchController> launchController;
    std::unique_ptr<HistoryController> historyController;
    std::unique_ptr<RemoteController> remoteController;
};

// Dialogs and a clock from the options are borrowed, not owned: the caller has to keep them alive
// for as long as the application exists.
void Application::Parts::takeServices() {
    if (options.dialogs) {
        dialogs = options.dialogs;
    } else {
        ownDialogs = std::make_unique<QtDialogs>();
        dialogs = ownDialogs.get();
    }
    if (options.clock) {
        clock = options.clock;
    } else {
        ownClock = std::make_unique<RealClock>();
        clock = ownClock.get();
    }
    preferences = options.preferencesFile.isEmpty() ? std::make_unique<Preferences>()
                                                    : std::make_unique<Preferences>(options.preferencesFile);
    if (!options.log)
        options.log = writeSystemLog;
    // The two icon handlers are tested separately, so a caller may replace one and keep the
    // desktop's behaviour for the other.
    if (!options.icon.setApplicationIcon)
        options.icon.setApplicationIcon = [](const QImage& image) {
            ApplicationIcon::setApplicationIcon(image);
        };
    if (!options.icon.sendLauncherCount)
        options.icon.sendLauncherCount = [](int count) { ApplicationIcon::sendLauncherCount(count); };
}

void Application::Parts::buildWindowsAndEditors() {
    mainWindow = std::make_unique<MainWindow>();
    managementWindow = std::make_unique<ManagementWindow>();
    // The management window shows the main window's own actions, not copies, so the main window
    // must be built first.
    managementWindow->useActions(mainWindow->serverActions(), mainWindow->helpActions());
    // Ctrl+Q quits from the management window too, which has no File menu of its own.
    managementWindow->addActions(mainWindow->quitActions());

    PrefsPanelState* panel = &prefsPanel;
    // The editor gets a function and not a path, so it sees the game folder as it is at the moment
    // it asks.
    rotationEditor = mainWindow->makeRotationEditor(*dialogs, [panel] { return panel->gameFolder(); });
    banListEditor = mainWindow->makeBanListEditor(*dialogs, bannedListString);
    RotationEditor* rotation = rotationEditor.get();
    BanListEditor* bans = banListEditor.get();
    // The map rotation and the bans live in their editors; the form reads and writes them through
    // these four functions, which take the editors' plain pointers. Both editors must therefore
    // exist before the form.
    form = mainWindow->makeSettingsForm({
        [rotation] { return rotation->selectedMapArray(); },
        [rotation](const QStringList& maps) { rotation->setRotation(maps); },
        [bans] { return bans->banEntries(); },
        [bans](const BanEntries& entries) { bans->setBanEntries(entries); },
    });
    // Edits in either list do not pass through the form's own fields, so the form has to be told
    // of them.
    connect(rotation, &RotationEditor::edited, form.get(), &SettingsForm::listChanged);
    connect(bans, &BanListEditor::edited, form.get(), &SettingsForm::listChanged);
}

// The order matters: the document controller takes a reference to the main controller, and the
// launch controller takes one to the admin controller. The history and remote controllers capture
// the launch controller's pointer, so it must be built before them.
void Application::Parts::buildControllers(Application& application) {
    // The about box is reached through a function because it is built on demand and connects
    // itself to the main controller, which does not exist yet at this point.
    mainController = std::make_unique<MainController>(
        *form, *dialogs, [&application]() -> AboutBox& { return application.aboutBox(); }, options.icon);
    docController = std::make_unique<DocController>(DocController::Dependencies{
        .mainWindow = *mainWindow,
        .managementWindow = *managementWindow,
        .prefsPanel = prefsPanel,
        .form = *form,
        .rotationEditor = *rotationEditor,
        .banListEditor = *banListEditor,
        .dialogs = *dialogs,
        .preferences = *preferences,
        .mainController = *mainController,
        .defaultRconPassword = [this] { return defaultRconPassword(); },
        .log = options.log,
    });
    adminController = std::make_unique<AdminController>(AdminController::Dependencies{
        .mainWindow = *mainWindow, .managementWindow = *managementWindow, .dialogs = *dialogs});
    buildLaunchController();
    buildHistoryController();
    buildRemoteController();
}

// The lambdas capture copies of these plain pointers and not the local variables, which are gone
// when the lambdas run. Settings and preferences are read at each call.
void Application::Parts::buildLaunchController() {
    MainController* main = mainController.get();
    DocController* doc = docController.get();
    Preferences* prefs = preferences.get();
    SettingsForm* settings = form.get();
    launchController = std::make_unique<LaunchController>(LaunchController::Dependencies{
        .mainWindow = *mainWindow,
        .managementWindow = *managementWindow,
        .dialogs = *dialogs,
        .clock = *clock,
        .rotationEditor = *rotationEditor,
        .banListEditor = *banListEditor,
        .bannedListString = bannedListString,
        .admin = *adminController,
        .currentSettings = [settings] { return settings->read(); },
        .checkServMessNow = [main] { main->checkServMessNow(); },
        .gameFolder =
            [prefs] {
                // A game folder that has not been set reads as an empty string.
                return prefs->value(QString::fromLatin1(Preferences::gameAppPathKey)).value_or(QString());
            },
        .serverID = [prefs] { return prefs->serverID(); },
        .setServerID = [prefs](const QString& id) { prefs->setServerID(id); },
        .updateApplicationBadge = [main](int count) { main->updateApplicationBadge(count); },
        .documentEdited = [doc] { doc->documentEdited(); },
        .gameProcessRuns = options.gameProcessRuns,
        .log = options.log,
        .restartCrashedServer = [prefs] { return prefs->restartCrashedServer(); },
        .serverProgram = [doc] { return doc->serverProgram(); },
    });
    LaunchController* launch = launchController.get();
    // The document and launch controllers need each other. The launch controller got its half
    // through the lambdas above; this call closes the circle and must come before the document
    // controller starts any launch.
    doc->setLaunchController(launch);
    launch->setConsoleLogLimit([prefs] { return prefs->consoleLogLimitMB(); });
    // Each call makes a new recorder with the database and the number of days set at that time, so
    // a recorder already handed out keeps the values it was made with.
    launch->setPollRecorders([prefs]() -> std::shared_ptr<PollRecorder> {
        return std::make_shared<HistoryRecorder>(
            HistoryRecorder::Options{prefs->historyDatabase(), prefs->historyDays(), {}});
    });
    // Passes each change in the form on to the launch controller, which keeps a run's copy of the
    // settings.
    connect(settings, &SettingsForm::changed, launch, &LaunchController::refreshRunSettings);
    connect(mainWindow.get(), &MainWindow::botsEditingFinished, adminController.get(),
            &AdminController::checkBotsValueAction);
}

void Application::Parts::buildHistoryController() {
    LaunchController* launch = launchController.get();
    // The history controller gets a null run while none is in progress, even if the launch
    // controller still holds one that has ended.
    historyController = std::make_unique<HistoryController>(HistoryController::Dependencies{
        .mainWindow = *mainWindow,
        .prefsPanel = prefsPanel,
        .preferences = *preferences,
        .dialogs = *dialogs,
        .banListEditor = *banListEditor,
        .currentRun = [launch] { return launch->runInProgress() ? launch->currentRun() : nullptr; },
        // As a run names its server in the shared database.
        .thisServer =
            [settings = form.get()] {
                // Host name and port joined by a colon: host "alpha" with port 5000 gives
                // "alpha:5000".
                return QSysInfo::machineHostName() + u':' + QString::number(settings->read().netPort);
            },
        .databasePath = QString(),
    });
}

void Application::Parts::buildRemoteController() {
    LaunchController* launch = launchController.get();
    Preferences* prefs = preferences.get();
    // This controller does not keep the connection itself: address and password go to the launch
    // controller's attachRemote, so a remote server is handled there like the other runs.
    remoteController = std::make_unique<RemoteController>(RemoteController::Dependencies{
        .dialogParent = mainWindow.get(),
        .dialogs = *dialogs,
        .runInProgress = [launch] { return launch->runInProgress(); },
        .earlierServers = [prefs] { return prefs->remoteServers(); },
        .rememberServer = [prefs](const QString& address) { prefs->rememberRemoteServer(address); },
        .attach = [launch](const RconAddress& address,
                           const QByteArray& password) { launch->attachRemote(address, password); },
        .secretsModule = QString(),
    });
    connect(mainWindow.get(), &MainWindow::connectRequested, remoteController.get(),
            &RemoteController::connectToServer);
}

void Application::Parts::connectMenus(Application& application) {
    MainWindow* window = mainWindow.get();
    MainController* main = mainController.get();
    connect(window, &MainWindow::updateCheckRequested, main, &MainController::checkForUpdateAction);
    connect(window, &MainWindow::aboutRequested, main, &MainController::showAboutBox);
    connect(window, &MainWindow::helpRequested, main, &MainController::launchHelpURL);
    // The dialogs pointer is captured by value, and the application as context object ends the
    // connection when it is destroyed.
    connect(window, &MainWindow::serverLogsRequested, &application, [dialogs = dialogs] {
        // The folder exists from the first run on; before that it is made so there is a place to show.
        QDir().mkpath(ConsoleLog::folderPath());
        dialogs->openUrl(QUrl::fromLocalFile(ConsoleLog::folderPath()));
    });
    connect(window, &MainWindow::websiteRequested, main, &MainController::morvWebsite);
    connect(window, &MainWindow::donationRequested, main, &MainController::paypalDonate);
    DocController* doc = docController.get();
    // Asks the same question as closing the window, so both ways out give the administrator the
    // chance to cancel.
    connect(window, &MainWindow::quitRequested, doc, [doc] {
        if (doc->applicationShouldTerminate())
            QCoreApplication::quit();
    });
    // The document controller owns the filter; resetting that controller in the destructor also
    // removes the filter from the window, which is still alive then.
    window->installEventFilter(new CloseEndsProgram(*doc, doc));
}

Application::Application() : Application(Options{}) {}

// The steps must run in this order, as each dereferences what the one before created. The parts
// pointer is set before the body runs, so the functions given this application can use it.
Application::Application(Options options) : parts(std::make_unique<Parts>(std::move(options))) {
    Parts& p = *parts;
    p.takeServices();
    p.buildWindowsAndEditors();
    p.buildControllers(*this);
    p.connectMenus(*this);
    // Until a document is opened the form shows a new configuration.
    p.form->write(newConfiguration(p.defaultRconPassword()));
    p.form->applyMessageRule();
    p.form->enableOnlineServerItems();
    // The flag is read back from the form after the write above, so the ban list follows the new
    // configuration and not the empty form.
    p.banListEditor->applyAutoKickRule(p.form->read().enableAutoKick);
}

// The reverse of the order in which they were built, so the launch controller goes while the admin
// and document controllers it refers to still exist, and the main controller goes last. The
// remaining parts follow when the pointer itself is destroyed.
Application::~Application() {
    // The controllers hold references to the windows and editors; they go first.
    parts->remoteController.reset();
    parts->historyController.reset();
    parts->launchController.reset();
    parts->adminController.reset();
    parts->docController.reset();
    parts->mainController.reset();
}

void Application::start() {
    MainController* main = parts->mainController.get();
    // The update check of the start-up answers later; its alert waits for the settings window,
    // and an auto-start document's launch is never held up by a question nobody may be there to
    // answer: that alert comes once the launch has been made.
    main->holdUpdateAlerts();
    parts->docController->applicationDidFinishLaunching();
    LaunchController* launch = parts->launchController.get();
    // True when the step above launched a server by itself, as with an auto-start document.
    if (launch->runInProgress()) {
        // No window to wait for: the answer has the launch's wait to come in.
        main->makeDueStartUpCheck();
        // Whichever signal comes first lets the held alerts out; the second connection covers a
        // run that ends without having started. Each is single-shot on its own, so a run that
        // starts and later ends releases twice.
        connect(launch, &LaunchController::runStarted, main, &MainController::releaseUpdateAlerts,
                Qt::SingleShotConnection);
        connect(launch, &LaunchController::runEnded, main, &MainController::releaseUpdateAlerts,
                Qt::SingleShotConnection);
        main->showStartUpIcon();
        afterStartUp();
        return;
    }
    parts->mainWindow->show();
    // The icon's picture is decoded after the first paint; the window manager takes it a moment
    // later.
    callAfterFirstPaint(*parts->mainWindow, [main] { main->showStartUpIcon(); });
    // The check's thread loads the web libraries; started now, it would hold up the loading of
    // what the first paint needs.
    callAfterFirstPaint(*parts->mainWindow, [main] { main->makeDueStartUpCheck(); });
    // The window is on screen now, so alerts need no further holding. The check itself is made
    // after the first paint, later than this call.
    main->releaseUpdateAlerts();
    // Nothing of the history is opened before the first picture: its thread loads the database
    // driver.
    HistoryController* history = parts->historyController.get();
    callAfterFirstPaint(*parts->mainWindow, [history] { history->afterStartUp(); });
}

void Application::afterStartUp() {
    // A zero timer runs the work from the event loop, after start() has returned. With the
    // controller as context, the call is dropped if the controller is destroyed first.
    QTimer::singleShot(0, parts->historyController.get(), &HistoryController::afterStartUp);
}

void Application::openFile(const QString& path) {
    parts->docController->openFile(path);
}

void Application::endUnattended() {
    // Set before the panels close: code that was waiting on a panel may continue once it is
    // dismissed, and must then find the program already unattended.
    parts->docController->setUnattended();
    parts->dialogs->dismissAll();
}

void Application::terminate() {
    parts->docController->applicationWillTerminate();
}

// The accessors below dereference without a check. What they return is created in the constructor,
// or on first use for the preferences panel and the about box, and belongs to this object.
MainWindow& Application::mainWindow() {
    return *parts->mainWindow;
}
ManagementWindow& Application::managementWindow() {
    return *parts->managementWindow;
}
PrefsPanel& Application::prefsPanel() {
    return parts->prefsPanel.panel();
}
bool Application::prefsPanelIsBuilt() const {
    return parts->prefsPanel.isBuilt();
}
AboutBox& Application::aboutBox() {
    // Built when first shown: few starts ever open it.
    if (!parts->aboutBox) {
        parts->aboutBox = std::make_unique<AboutBox>();
        MainController* main = parts->mainController.get();
        // Connected inside the null check, so later calls do not add a second connection and one
        // click opens one page.
        connect(parts->aboutBox.get(), &AboutBox::websiteRequested, main, &MainController::morvWebsite);
        connect(parts->aboutBox.get(), &AboutBox::donationRequested, main, &MainController::paypalDonate);
    }
    return *parts->aboutBox;
}
SettingsForm& Application::form() {
    return *parts->form;
}
RotationEditor& Application::rotationEditor() {
    return *parts->rotationEditor;
}
BanListEditor& Application::banListEditor() {
    return *parts->banListEditor;
}
Preferences& Application::preferences() {
    return *parts->preferences;
}
BanListString& Application::bannedListString() {
    return parts->bannedListString;
}
DocController& Application::docController() {
    return *parts->docController;
}
MainController& Application::mainController() {
    return *parts->mainController;
}
LaunchController& Application::launchController() {
    return *parts->launchController;
}
RemoteController& Application::remoteController() {
    return *parts->remoteController;
}

HistoryController& Application::historyController() {
    return *parts->historyController;
}
