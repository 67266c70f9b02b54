#include "app/Application.h"

#include "app/AdminController.h"
#include "app/BanListEditor.h"
#include "app/DocController.h"
#include "app/FirstPaint.h"
#include "app/HistoryController.h"
#include "app/LaunchController.h"
#include "app/PrefsPanelState.h"
#include "app/RotationEditor.h"
#include "app/SettingsForm.h"
#include "bans/BanListString.h"
#include "front/Preferences.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "server/ConsoleLog.h"
#include "server/RealClock.h"
#include "settings/SettingsDefaults.h"
#include "ui/AboutBox.h"
#include "ui/ApplicationIcon.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/PrefsPanel.h"
#include "ui/QtDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QUrl>

#include <syslog.h>

namespace {

void writeSystemLog(const QString& line) {
    ::openlog("morvane", LOG_PID, LOG_USER);
    ::syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
    ::closelog();
}

// Closing the settings window with the window manager ends the program like the Quit command.
class CloseEndsProgram : public QObject {
public:
    CloseEndsProgram(DocController& doc, QObject* parent) : QObject(parent), doc(doc) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            // The window stays on screen until the program ends, so the question whether to save
            // is asked with the configuration in view, and a Cancel leaves everything as it was.
            event->ignore();
            if (doc.applicationShouldTerminate())
                QCoreApplication::quit();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DocController& doc;
};

} // namespace

struct Application::Parts {
    explicit Parts(Options options) : options(std::move(options)) {}

    Options options;
    std::unique_ptr<QtDialogs> ownDialogs;
    std::unique_ptr<RealClock> ownClock;
    Dialogs* dialogs = nullptr;
    Clock* clock = nullptr;
    std::unique_ptr<Preferences> preferences;
    BanListString bannedListString;

    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<ManagementWindow> managementWindow;
    PrefsPanelState prefsPanel;
    std::unique_ptr<AboutBox> aboutBox;

    std::unique_ptr<RotationEditor> rotationEditor;
    std::unique_ptr<BanListEditor> banListEditor;
    std::unique_ptr<SettingsForm> form;
    std::unique_ptr<MainController> mainController;
    std::unique_ptr<DocController> docController;
    std::unique_ptr<AdminController> adminController;
    std::unique_ptr<LaunchController> launchController;
    std::unique_ptr<HistoryController> historyController;
};

Application::Application() : Application(Options{}) {}

Application::Application(Options options) : parts(std::make_unique<Parts>(std::move(options))) {
    Parts& p = *parts;
    if (p.options.dialogs) {
        p.dialogs = p.options.dialogs;
    } else {
        p.ownDialogs = std::make_unique<QtDialogs>();
        p.dialogs = p.ownDialogs.get();
    }
    if (p.options.clock) {
        p.clock = p.options.clock;
    } else {
        p.ownClock = std::make_unique<RealClock>();
        p.clock = p.ownClock.get();
    }
    p.preferences = p.options.preferencesFile.isEmpty()
                        ? std::make_unique<Preferences>()
                        : std::make_unique<Preferences>(p.options.preferencesFile);
    if (!p.options.log)
        p.options.log = writeSystemLog;
    if (!p.options.icon.setApplicationIcon)
        p.options.icon.setApplicationIcon = [](const QImage& image) {
            ApplicationIcon::setApplicationIcon(image);
        };
    if (!p.options.icon.sendLauncherCount)
        p.options.icon.sendLauncherCount = [](int count) { ApplicationIcon::sendLauncherCount(count); };

    p.mainWindow = std::make_unique<MainWindow>();
    p.managementWindow = std::make_unique<ManagementWindow>();
    p.managementWindow->useActions(p.mainWindow->serverActions(), p.mainWindow->helpActions());
    Ui::MainWindow& ui = p.mainWindow->ui;
    // Ctrl+Q quits from the management window too, which has no File menu of its own.
    p.managementWindow->addAction(ui.quitMenuItem);

    PrefsPanelState* prefsPanel = &p.prefsPanel;
    const auto gameFolder = [prefsPanel] { return prefsPanel->gameFolder(); };
    p.rotationEditor = std::make_unique<RotationEditor>(
        RotationEditor::Widgets{ui.availableMaps, ui.selectedMaps, ui.addButton, ui.removeButton, ui.upButton,
                                ui.downButton, ui.defaultButton, ui.refreshButton, ui.gameType},
        *p.dialogs, gameFolder);
    p.banListEditor = std::make_unique<BanListEditor>(
        BanListEditor::Widgets{ui.bannedList, ui.addIPButton, ui.removeIPButton, ui.ipAddress1, ui.ipAddress2,
                               ui.ipAddress3, ui.ipAddress4},
        *p.dialogs, p.bannedListString);

    RotationEditor* rotation = p.rotationEditor.get();
    BanListEditor* bans = p.banListEditor.get();
    p.form = std::make_unique<SettingsForm>(
        ui, SettingsForm::Lists{
                [rotation] { return rotation->selectedMapArray(); },
                [rotation](const QStringList& maps) { rotation->setRotation(maps); },
                [bans] { return bans->banList(); },
                [bans](const QStringList& addresses) { bans->setBanList(addresses); },
            });
    SettingsForm* form = p.form.get();
    connect(rotation, &RotationEditor::edited, form, &SettingsForm::listChanged);
    connect(bans, &BanListEditor::edited, form, &SettingsForm::listChanged);

    p.mainController = std::make_unique<MainController>(
        *p.form, *p.dialogs, [this]() -> AboutBox& { return aboutBox(); }, p.options.icon);
    MainController* main = p.mainController.get();

    Preferences* prefs = p.preferences.get();
    const auto defaultRconPassword = [prefs] {
        return prefs->defaultRconPassword(&generateDefaultRconPassword);
    };
    p.docController = std::make_unique<DocController>(DocController::Dependencies{
        *p.mainWindow, *p.managementWindow, p.prefsPanel, *p.form, *p.rotationEditor, *p.banListEditor,
        *p.dialogs, *p.preferences, *p.mainController, defaultRconPassword, p.options.log});
    DocController* doc = p.docController.get();

    p.adminController = std::make_unique<AdminController>(
        AdminController::Dependencies{*p.mainWindow, *p.managementWindow, *p.dialogs});
    AdminController* admin = p.adminController.get();
    p.launchController = std::make_unique<LaunchController>(LaunchController::Dependencies{
        *p.mainWindow,
        *p.managementWindow,
        *p.dialogs,
        *p.clock,
        *p.rotationEditor,
        *p.banListEditor,
        p.bannedListString,
        *admin,
        [form] { return form->read(); },
        [main] { main->checkServMessNow(); },
        [prefs] {
            return prefs->value(QString::fromLatin1(Preferences::gameAppPathKey)).value_or(QString());
        },
        [prefs] { return prefs->serverID(); },
        [prefs](const QString& id) { prefs->setServerID(id); },
        [main](int count) { main->updateApplicationBadge(count); },
        [doc] { doc->documentEdited(); },
        p.options.gameProcessRuns,
        p.options.log,
        [prefs] { return prefs->restartCrashedServer(); },
        [doc] { return doc->serverProgram(); },
    });
    LaunchController* launch = p.launchController.get();
    doc->setLaunchController(launch);
    launch->setConsoleLogLimit([prefs] { return prefs->consoleLogLimitMB(); });
    launch->setPollRecorders([prefs]() -> std::shared_ptr<PollRecorder> {
        return std::make_shared<HistoryRecorder>(
            HistoryRecorder::Options{HistoryStore::defaultPath(), prefs->historyDays(), {}});
    });
    p.historyController = std::make_unique<HistoryController>(HistoryController::Dependencies{
        *ui.historyMenuItem, p.prefsPanel, *p.preferences, *p.dialogs, *p.banListEditor,
        [launch] { return launch->runInProgress() ? launch->currentRun() : nullptr; }, QString()});
    connect(form, &SettingsForm::changed, launch, &LaunchController::refreshRunSettings);
    connect(ui.botsLabel, &QLineEdit::editingFinished, admin, &AdminController::checkBotsValueAction);

    connect(ui.checkUpdateMenuItem, &QAction::triggered, main, &MainController::checkForUpdateAction);
    connect(ui.aboutMenuItem, &QAction::triggered, main, &MainController::showAboutBox);
    connect(ui.helpMenuItem, &QAction::triggered, main, &MainController::launchHelpURL);
    connect(ui.serverLogsMenuItem, &QAction::triggered, this, [dialogs = p.dialogs] {
        // The folder exists from the first run on; before that it is made so there is a place to show.
        QDir().mkpath(ConsoleLog::folderPath());
        dialogs->openUrl(QUrl::fromLocalFile(ConsoleLog::folderPath()));
    });
    connect(ui.websiteMenuItem, &QAction::triggered, main, &MainController::morvWebsite);
    connect(ui.donateMenuItem, &QAction::triggered, main, &MainController::paypalDonate);
    connect(ui.quitMenuItem, &QAction::triggered, doc, [doc] {
        if (doc->applicationShouldTerminate())
            QCoreApplication::quit();
    });
    p.mainWindow->installEventFilter(new CloseEndsProgram(*doc, doc));

    // Until a document is opened the form shows a new configuration.
    p.form->write(newConfiguration(defaultRconPassword()));
    p.form->applyMessageRule();
    p.form->enableOnlineServerItems();
    bans->applyAutoKickRule(ui.enableAutoKick->isChecked());
}

Application::~Application() {
    // The controllers hold references to the windows and editors; they go first.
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
    if (launch->runInProgress()) {
        // No window to wait for: the answer has the launch's wait to come in.
        main->makeDueStartUpCheck();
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
    main->releaseUpdateAlerts();
    // Nothing of the history is opened before the first picture: its thread loads the database
    // driver.
    HistoryController* history = parts->historyController.get();
    callAfterFirstPaint(*parts->mainWindow, [history] { history->afterStartUp(); });
}

void Application::afterStartUp() {
    QTimer::singleShot(0, parts->historyController.get(), &HistoryController::afterStartUp);
}

void Application::openFile(const QString& path) {
    parts->docController->openFile(path);
}

void Application::endUnattended() {
    parts->docController->setUnattended();
    parts->dialogs->dismissAll();
}

void Application::terminate() {
    parts->docController->applicationWillTerminate();
}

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
        connect(parts->aboutBox->ui.websiteButton, &QPushButton::clicked, main, &MainController::morvWebsite);
        connect(parts->aboutBox->ui.donateButton, &QPushButton::clicked, main, &MainController::paypalDonate);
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
HistoryController& Application::historyController() {
    return *parts->historyController;
}
