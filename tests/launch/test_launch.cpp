/*
 * Runs the launch controller, the administrator's actions and the two windows through whole server
 * runs: a simulated server is a real child process in a temporary game folder, while the schedules
 * of the program run on a virtual clock. A Fixture holds one such program. A test prepares its
 * files and settings, starts the run with launch() or launchAndWait(), moves virtual time with
 * advance() or runUntilIdle(), and then compares widgets, recorded dialogs, the console and the
 * files the simulated server leaves behind. Two times are therefore in play: between steps of the
 * virtual clock, pump() gives the real process real time to read its lines and answer. Settings
 * and steering files have to be in place before the launch that is to use them.
 */
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>

#include "CommandRecorder.h"
#include "FormChild.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "VirtualClock.h"
#include "admin/ConsoleCommands.h"
#include "admin/PlayerRecord.h"
#include "app/AdminController.h"
#include "app/LaunchController.h"
#include "bans/BanListString.h"
#include "maps/GameTypes.h"
#include "server/ChildProcess.h"
#include "server/ConsoleLog.h"
#include "server/ProcessList.h"
#include "server/RestartGuard.h"
#include "server/ServerProgram.h"
#include "server/ServerRun.h"
#include "server/ServerScript.h"
#include "server/StopEscalation.h"
#include "settings/ConfigDocument.h"
#include "settings/FormRules.h"
#include "settings/IntegerReading.h"
#include "settings/LoadedDocument.h"
#include "ui/BanListEditor.h"
#include "ui/ConsoleView.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/RotationEditor.h"
#include "ui/Spinner.h"

using namespace std::chrono_literals;

namespace {

// A file that cannot be opened gives an empty list, so a test may ask for the server's logs before
// the server has created them. Latin-1 makes one character of each byte, so the length of a line
// here is its length in bytes.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    // The last line ends in a newline too: "a\nb\n" splits into "a", "b" and an empty string.
    // Dropping that one leaves 2, the number of lines written, which the waits compare with the
    // number of lines sent. An empty file ends up as an empty list in the same way.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// An unreadable file and an empty one both give an empty string, so a test that must tell them
// apart has to check that the file exists as well.
QString readFileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// By default a failed QVERIFY only returns from the function it stands in: here it marks the test
// as failed and leaves this helper, and the calling test runs on. Whatever the file held before is
// replaced.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Puts the simulated server at path, in a folder of its own or a game folder's.
bool copyServer(const QString& path) {
    // The install helper takes the folder and the file name separately, so the path is split:
    // /tmp/g/omohaaded becomes the folder /tmp/g and the program omohaaded. The folder main is
    // left out because the Fixture makes its own.
    const QFileInfo target(path);
    return installSimulatedServer(target.path(), {.program = target.fileName(), .mainFolder = false});
}

// The windows, the editors and the controller of one program, over a temporary game folder that
// holds the simulated server under the dedicated server's name.
struct Fixture {
    // The editors are built from child widgets of main and keep the dialogs, the ban string and
    // the game folder at hand, so those members are declared before them and exist by now. The
    // controller takes references to nearly everything else and is therefore made last, in the
    // body, once the windows and the rotation are filled.
    Fixture()
        : rotation(
              RotationEditor::Widgets{
                  child<QTableView>(main, "availableMaps"), child<QTableView>(main, "selectedMaps"),
                  child<QPushButton>(main, "addButton"), child<QPushButton>(main, "removeButton"),
                  child<QPushButton>(main, "upButton"), child<QPushButton>(main, "downButton"),
                  child<QPushButton>(main, "defaultButton"), child<QPushButton>(main, "refreshButton"),
                  child<QComboBox>(main, "gameType")},
              dialogs, [this] { return game.path(); }),
          banEditor(
              BanListEditor::Widgets{
                  child<QTableView>(main, "bannedList"), child<QPushButton>(main, "addIPButton"),
                  child<QPushButton>(main, "removeIPButton"), child<QLineEdit>(main, "ipAddress1"),
                  child<QLineEdit>(main, "ipAddress2"), child<QLineEdit>(main, "ipAddress3"),
                  child<QLineEdit>(main, "ipAddress4")},
              dialogs, bans),
          admin(AdminController::Dependencies{
              .mainWindow = main, .managementWindow = management, .dialogs = dialogs}) {
        // The start-up script goes into this folder; without it a launch is refused, as
        // launchFailures shows.
        QDir(game.path()).mkdir(QStringLiteral("main"));
        copyServer(serverPath());
        management.useActions(main.serverActions(), main.helpActions());
        rotation.getMapsFromDisk();
        // A launch needs at least one map in the rotation; with none it ends in an alert, as
        // emptyRotationCannotLaunch shows.
        rotation.setDefaultRotation();
        // Keeps these runs out of the public server list, so that no launch has a sign-on to wait
        // for.
        settings.showInMRVServerList = false;
        // No bots among 8 players stays below the limit at which the launch would ask about too
        // many bots, so a test that does not care about bots meets no such alert.
        setBots(QStringLiteral("0"), 8);
        // currentSettings() takes the server name from the settings member and not from this
        // field, so both are given the same name.
        child<QLineEdit>(main, "serverName")->setText(settings.serverName);
        main.show();
        // The callbacks read the Fixture's members when they are called, not now. That is why a
        // test can still change program, restartCrashed or settings after the controller has been
        // built, as long as it does so before the controller asks.
        controller = std::make_unique<LaunchController>(LaunchController::Dependencies{
            .mainWindow = main,
            .managementWindow = management,
            .dialogs = dialogs,
            .clock = clock,
            .rotationEditor = rotation,
            .banListEditor = banEditor,
            .bannedListString = bans,
            .admin = admin,
            .currentSettings = [this] { return currentSettings(); },
            .checkServMessNow = [this] { ++servMessChecks; },
            .gameFolder = [this] { return game.path(); },
            .serverID = [this] { return serverId; },
            .setServerID = [this](const QString& id) { serverId = id; },
            .updateApplicationBadge = [this](int count) { badges.append(count); },
            .documentEdited = [this] { ++edits; },
            // The real test: servers of other tests run from other folders and do not count.
            .gameProcessRuns = {},
            .log = {},
            .restartCrashedServer = [this] { return restartCrashed; },
            .serverProgram = [this] { return program; },
        });
        // The schedule's tests count from the launch; the poll when the engine is up has its own.
        controller->setPollWhenEngineUp(false);
    }
    // Several tests end with their server still running, and a failed check leaves a test early,
    // so the run is stopped here, while the clock, the windows and the folder it uses still exist.
    // The stop is the one without a question, because quitGame() asks first when players are
    // connected.
    ~Fixture() {
        if (controller->runInProgress()) {
            controller->stopWithoutQuestion();
            // A run that does not end in time must not keep its thread asleep on the clock.
            if (!runUntilIdle())
                clock.release();
        }
    }

    // Follows the program member, so it names another file once useOpenMohaa() has run.
    QString serverPath() const { return game.filePath(program.fileName); }
    // The folder's server program becomes an OpenMoHAA server.
    bool useOpenMohaa() {
        // The old program has to go before the member changes: serverPath() is built from
        // program.fileName, so after the assignment it would name omohaaded and the first server
        // would stay in the folder.
        QFile::remove(serverPath());
        program = ServerProgram{QStringLiteral("omohaaded"), ServerEngine::OpenMoHAA};
        return copyServer(serverPath());
    }
    QString gameFile(const char* name) const { return game.filePath(QString::fromLatin1(name)); }
    QStringList input() const { return readLines(gameFile("simserver-input.log")); }
    // Needs a launch that got as far as creating a run; after a refused first launch currentRun()
    // is null, as emptyRotationCannotLaunch checks. The run stays available after it has ended,
    // which lets tests read the console of a finished server.
    ServerRun& run() const { return *controller->currentRun(); }
    // The lines handed to the command channel of the run that launch() started, while it is the
    // current run.
    QList<QByteArray> recordedLines() const {
        // Without a matching recorder the list is empty and not an error, so sentLines() gives 0
        // and pump() has nothing to wait for.
        return recorder && controller->currentRun() == recordedRun ? recorder->lines() : QList<QByteArray>{};
    }
    qsizetype sentLines() const { return recordedLines().size(); }
    // The server's log of the lines received, once it has read every line sent so far.
    QStringList receivedInput() const {
        // The count is taken once, before the wait, so lines sent meanwhile do not move the goal.
        // The result of the wait is dropped on purpose: after two seconds the log is returned as
        // it stands, and the caller's comparison shows what is lacking.
        const qsizetype sent = sentLines();
        (void)QTest::qWaitFor([&] { return input().size() >= sent; }, 2000);
        return input();
    }

    // Goes through the widgets and not the settings member, because currentSettings() reads these
    // two values from the form.
    void setBots(const QString& bots, int maxPlayers) {
        child<QLineEdit>(main, "botsLabel")->setText(bots);
        child<QSlider>(main, "maxPlayersSlider")->setValue(maxPlayers);
    }
    // Lays the form's bots and player limit over the settings member, and derives the limit's
    // label from the slider so that the two cannot differ. Since the form is read at each call, a
    // number of bots that a dialog changes during the launch is in what the controller gets next.
    ServerSettings currentSettings() const {
        ServerSettings current = settings;
        current.botsLabel = child<QLineEdit>(main, "botsLabel")->text();
        current.maxPlayers = child<QSlider>(main, "maxPlayersSlider")->value();
        current.maxPlayersLabel = QString::number(current.maxPlayers);
        return current;
    }

    // Between two steps of the clock: wait until the server has read every line sent so far,
    // then give its answer the moment it needs to arrive in the console.
    void pump() {
        // Work queued by the clock's step runs first, so the lines it sends are part of the count
        // taken next.
        QCoreApplication::processEvents();
        const qsizetype sent = sentLines();
        // Before the first line is sent, or before the server has written its arguments file,
        // there is nothing to wait for. The wait also ends when the server is no longer running,
        // since the remaining lines would never be read, and after half a second in any case, so a
        // server that reads nothing only slows the test down.
        if (sent > 0 && QFile::exists(gameFile("simserver-args.txt"))) {
            (void)QTest::qWaitFor([&] { return input().size() >= sent || !controller->isRunning(); }, 500);
            QTest::qWait(5);
        }
        QCoreApplication::processEvents();
    }
    void launch() {
        // Returns before the launch has gone on to start the process; that part runs from the
        // event loop. The order here relies on it: the recorder is attached to the run's command
        // channel first, and only then are events processed.
        controller->launchGameInit();
        recordedRun = controller->currentRun();
        // A launch refused before any run exists leaves both members null, and recordedLines() is
        // empty.
        recorder = recordedRun ? CommandRecorder::attachTo(recordedRun->commandChannel()) : nullptr;
        // The launch goes on after its one-second wait, which the virtual clock hands over at once.
        QCoreApplication::processEvents();
    }
    // Launches and waits until the simulated server has started and printed its banner.
    bool launchAndWait() {
        launch();
        // The arguments file shows that the process has started, and a console more than 100
        // characters longer than the program's own banner shows that the server's output is
        // arriving as well. After five seconds of real time without both, the answer is false,
        // which callers check with QVERIFY.
        const bool started = QTest::qWaitFor(
            [this] {
                QCoreApplication::processEvents();
                return QFile::exists(gameFile("simserver-args.txt")) &&
                       run().console().length() > LaunchController::banner().size() + 100;
            },
            5000);
        QTest::qWait(20);
        return started;
    }
    // Passes virtual time in the clock's steps, with pump() called between them. Half a minute of
    // schedule therefore costs no half minute of real time, only what pump() waits for.
    void advance(Clock::Duration duration) {
        clock.advanceBy(duration, [this] { pump(); });
    }
    // The limit is generous in virtual time: each step also gives the real server real time to
    // answer, so a loaded machine needs more steps, and a run that ends early returns at once.
    bool runUntilIdle(Clock::Duration limit = 30min) {
        // False means that the run was still in progress when the limit of virtual time was
        // reached; callers check it with QVERIFY, since what they compare next describes a
        // finished run.
        const bool ended =
            clock.advanceUntil([this] { return !controller->runInProgress(); }, limit, [this] { pump(); });
        QCoreApplication::processEvents();
        return ended;
    }
    // Selects the table row that shows the player of the given number.
    void selectPlayer(int number) {
        // Looks for the player's number and not for a row, because sorting and new polls move
        // players between rows. The selection is cleared first: if the number is not in the table,
        // nobody is selected, rather than whoever was selected before.
        QTableView* table = child<QTableView>(management, "playerTable");
        table->clearSelection();
        QAbstractItemModel* model = table->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (readInteger(model->index(row, PlayerRecord::Number).data().toString()) == number)
                table->selectRow(row);
        }
    }
    // A mouse click on a column's header, as the administrator sorts the table.
    void clickHeader(int column) {
        // The click goes to the header's viewport, the widget that receives the mouse in an item
        // view, in the viewport's coordinates. A section that starts at 120 and is 80 wide is hit
        // at 120 + 80 / 2 = 160.
        QHeaderView* header = child<QTableView>(management, "playerTable")->horizontalHeader();
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    }
    // Reads the view's own model, so the texts come in the order shown, sorted if the
    // administrator has sorted the table. A marker such as "------- KICKED!" is found here too, as
    // it takes the place of the name.
    QStringList tableColumn(int column) const {
        QStringList texts;
        QAbstractItemModel* model = child<QTableView>(management, "playerTable")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, column).data().toString());
        return texts;
    }

    // Members are destroyed in reverse order, so the folder, declared first, is removed last,
    // after the controller and the windows that work with it are gone.
    QTemporaryDir game;
    VirtualClock clock;
    TestDialogs dialogs;
    BanListString bans;
    MainWindow main;
    ManagementWindow management;
    RotationEditor rotation;
    BanListEditor banEditor;
    AdminController admin;
    ServerSettings settings;
    // Handed to the controller by a callback and not by value, so useOpenMohaa() can replace it
    // after the controller has been built.
    ServerProgram program;
    QString serverId;
    // Each count the controller asks to have shown, in order; the last one is what the
    // application's badge shows now.
    QList<int> badges;
    int servMessChecks = 0;
    bool restartCrashed = false;
    int edits = 0;
    // Declared after the windows, editors, clock and dialogs it holds references to, and so
    // destroyed before them.
    std::unique_ptr<LaunchController> controller;
    // Not owned. Once launch() has attached the recorder, it only serves to tell whether the
    // controller's present run is still the one being recorded.
    ServerRun* recordedRun = nullptr;
    std::shared_ptr<CommandRecorder> recorder;
};

// The state a finished run must leave: the settings window back in place of the management window,
// launching and file menus open again, the player menus closed, nothing spinning. A run that ended
// badly leaves its ending in the status line, so such tests pass the text they expect. A failed
// check here returns to the caller, which runs on.
void verifyIdle(Fixture& f, const QString& statusMessage = QStringLiteral("The server is not running.")) {
    auto& ui = f.main;
    QVERIFY(!f.controller->runInProgress());
    QVERIFY(!f.controller->isRunning());
    QVERIFY(f.main.isVisible());
    QVERIFY(!f.management.isVisible());
    QVERIFY(child<QPushButton>(ui, "launchButton")->isEnabled());
    QVERIFY(child<QAction>(ui, "launchMenuItem")->isEnabled());
    QVERIFY(!child<QAction>(ui, "stopMenuItem")->isEnabled());
    QVERIFY(child<QAction>(ui, "fileNewMenuItem")->isEnabled());
    QVERIFY(child<QAction>(ui, "fileOpenMenuItem")->isEnabled());
    QVERIFY(child<QAction>(ui, "fileRecentMenuItem")->isEnabled());
    QVERIFY(!child<QAction>(ui, "mapMenuItem")->isEnabled());
    QVERIFY(!child<QAction>(ui, "talkMenuItem")->isEnabled());
    QVERIFY(!child<QAction>(ui, "kickMenuItem")->isEnabled());
    QVERIFY(!child<QAction>(ui, "banMenuItem")->isEnabled());
    QVERIFY(child<QAction>(ui, "quitMenuItem")->isEnabled());
    QVERIFY(child<QAction>(ui, "prefsMenuItem")->isEnabled());
    QVERIFY(child<QAction>(ui, "checkUpdateMenuItem")->isEnabled());
    QVERIFY(!child<Spinner>(ui, "spinner")->isSpinning());
    QCOMPARE(child<QLabel>(ui, "statusMessage")->text(), statusMessage);
    // The start-up script holds the rcon password, so it must not outlive the run.
    QVERIFY(!QFile::exists(ServerScript::path(f.game.path())));
    // The management window is hidden by now but already reset to its launching text, so the next
    // run does not open with the last one's player count.
    QCOMPARE(child<QLabel>(f.management, "noOfPlayers")->text(),
             QStringLiteral("Please wait while the game starts..."));
}

// Waits in real time until the process has ended (it may still wait to be reaped), so the
// virtual clock's next tick sees the end.
bool waitForEnd(pid_t pid) {
    return QTest::qWaitFor(
        [pid] {
            // The kernel puts the state letter after the program's name, which stands in
            // parentheses and may itself hold spaces or parentheses; hence the search for the last
            // one. In "77 (a b) Z 1" it is at 7, and the letter at 7 + 2 = 9 is Z, a process that
            // has ended but is not yet reaped. If the file is gone, it has been reaped already. An
            // empty read gives -1, which does not count as an end.
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return true;
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            return close > 0 && line.mid(close + 2, 1) == "Z";
        },
        5000);
}

// A name as the status answer's name column holds it.
QString padded(const char* name) {
    // "Sniper" gets ten spaces to make 16 characters. A name of 16 or more is left whole, since
    // leftJustified() does not cut unless told to.
    return QString::fromLatin1(name).leftJustified(16);
}

// The announcement with which a stop begins, ahead of the first "quit". Tests look for it to tell
// whether a stop got under way at all.
const QString quittingLine = QStringLiteral("say \"---- The admin is quitting the server...\"");

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data fills a
// table instead, and the slot without that ending runs once for each row, fetching its values with
// QFETCH. As a rule a test makes its own Fixture, so runs share no folder and no window;
// environment variables are the process's own and carry over from one test to the next.
class TestLaunch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Any server-list exchange goes to a closed local port.
        qputenv("MORVANE_SERVER_LIST_URL", "http://127.0.0.1:1/");
    }

    // The arguments are compared whole and in order. Being online adds "dedicated 2" at the end.
    // IPv6 turns net_enabled from 1 into 3 and adds net_port6, but for OpenMoHAA alone: the other
    // server gets exactly the arguments of the offline row, whatever the setting says.
    void launchAndStopWithoutPlayers_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("openMohaa");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("offline") << false << false << false
                                 << QStringList{"+exec", "mrvsrv.cfg", "+set", "net_port", "12203"};
        QTest::newRow("online") << true << false << false
                                << QStringList{"+exec", "mrvsrv.cfg", "+set",      "net_port",
                                               "12203", "+set",       "dedicated", "2"};
        QTest::newRow("IPv6 on a server without it")
            << false << false << true << QStringList{"+exec", "mrvsrv.cfg", "+set", "net_port", "12203"};
        QTest::newRow("OpenMoHAA, offline")
            << false << true << false
            << QStringList{"+set",     "com_target_game", "1",    "+exec",       "mrvsrv.cfg", "+set",
                           "net_port", "12203",           "+set", "net_enabled", "1"};
        QTest::newRow("OpenMoHAA, online")
            << true << true << false
            << QStringList{"+set", "com_target_game", "1", "+exec", "mrvsrv.cfg", "+set", "net_port", "12203",
                           "+set", "net_enabled",     "1", "+set",  "dedicated",  "2"};
        QTest::newRow("OpenMoHAA, IPv6")
            << false << true << true
            << QStringList{"+set", "com_target_game", "1", "+exec", "mrvsrv.cfg", "+set", "net_port", "12203",
                           "+set", "net_enabled",     "3", "+set",  "net_port6",  "12203"};
    }
    void launchAndStopWithoutPlayers() {
        QFETCH(bool, online);
        QFETCH(bool, openMohaa);
        QFETCH(bool, ipv6);
        QFETCH(QStringList, arguments);
        Fixture f;
        f.settings.isOnlineServer = online;
        f.settings.enableIPv6 = ipv6;
        if (openMohaa)
            QVERIFY(f.useOpenMohaa());
        // The spies are connected before the launch, since runStarted comes during it.
        QSignalSpy started(f.controller.get(), &LaunchController::runStarted);
        QSignalSpy ended(f.controller.get(), &LaunchController::runEnded);
        QVERIFY(f.launchAndWait());
        QCOMPARE(started.size(), 1);
        QCOMPARE(f.servMessChecks, 1);
        // The launch's only wait on the main thread: one second after the banner.
        QCOMPARE(f.clock.ownerSleeps().size(), std::size_t(1));
        QCOMPARE(f.clock.ownerSleeps().front(), Clock::Duration(1s));
        QVERIFY(f.management.isVisible());
        QVERIFY(!f.main.isVisible());
        QCOMPARE(child<ElidedLabel>(f.management, "manServerName")->text(), f.settings.serverName);
        QCOMPARE(child<QLabel>(f.management, "manServerStatus")->text(),
                 QStringLiteral("Launching the server..."));
        // While the server runs, the menus are the reverse of what verifyIdle() expects: Stop and
        // Kick are open, while Launch, Open and Quit are closed.
        QVERIFY(!child<QPushButton>(f.main, "launchButton")->isEnabled());
        QVERIFY(child<QAction>(f.main, "stopMenuItem")->isEnabled());
        QVERIFY(child<QAction>(f.main, "kickMenuItem")->isEnabled());
        QVERIFY(!child<QAction>(f.main, "fileOpenMenuItem")->isEnabled());
        QVERIFY(!child<QAction>(f.main, "quitMenuItem")->isEnabled());
        QCOMPARE(child<QComboBox>(f.management, "mapSelector")->itemText(0),
                 QStringLiteral("select a map..."));
        // One entry for the prompt and one for each map, so three available maps make 4. The list
        // is a single string with spaces between the names; skipping empty parts makes an empty
        // list count as 0 and not 1.
        QCOMPARE(child<QComboBox>(f.management, "mapSelector")->count(),
                 1 + f.rotation.availableMapList().split(QLatin1Char(' '), Qt::SkipEmptyParts).size());

        // Three seconds are well short of the first poll at half a minute, so the labels show what
        // the start alone has set.
        f.advance(3s);
        QVERIFY(f.controller->isRunning());
        QCOMPARE(child<QLabel>(f.main, "statusMessage")->text(), QStringLiteral("The server is running."));
        QCOMPARE(child<QLabel>(f.management, "currentServMess")->text(),
                 QStringLiteral("[Waiting to send first message.]"));
        QCOMPARE(readLines(f.gameFile("simserver-args.txt")), arguments);
        // The server reports the real path of its working folder, while the temporary folder's
        // path may lead through a symbolic link; the canonical form makes the two comparable.
        QCOMPARE(readLines(f.gameFile("simserver-cwd.txt")).value(0), QDir(f.game.path()).canonicalPath());
        QFile script(f.gameFile("simserver-script.txt"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        // Ties the script the server was given, byte for byte, to the engine, the form and the
        // rotation, so a setting that gets lost between the form and the file shows up here.
        QCOMPARE(script.readAll(),
                 ServerScript::bytes(f.program.engine, f.currentSettings(), f.rotation.currentGameTypeTag(),
                                     f.rotation.mapRotation()));
        QVERIFY(QFile::exists(ServerScript::path(f.game.path())));

        // The console view repaints at intervals and not at each piece of output. After two
        // intervals of real time it has caught up, and its text can be compared with the console's
        // own.
        QTest::qWait(2 * ConsoleView::repaintInterval);
        const QString console = child<QPlainTextEdit>(f.management, "consoleOutput")->toPlainText();
        // The banner names the engine that was run.
        const QString banner = LaunchController::banner(f.program.engine);
        QVERIFY(console.startsWith(banner));
        QVERIFY(console.size() > banner.size());
        QCOMPARE(banner.contains(QStringLiteral("omohaaded is OpenMoHAA")), openMohaa);
        QCOMPARE(banner.contains(QStringLiteral("mohaas_server")), !openMohaa);
        QCOMPARE(console, f.run().console().snapshot());

        // No poll has run yet, so no players are known and the stop asks nothing; the next test
        // covers the stop with players.
        f.controller->quitGame();
        QVERIFY(f.dialogs.alerts.isEmpty());
        QVERIFY(!child<QPushButton>(f.management, "manQuitButton")->isEnabled());
        QCOMPARE(child<QLabel>(f.management, "manServerStatus")->text(),
                 QStringLiteral("Please wait, server is going down..."));
        QVERIFY(f.runUntilIdle());
        const QStringList input = f.input();
        QCOMPARE(input.value(0), quittingLine);
        QCOMPARE(input.value(1), QStringLiteral("quit"));
        QCOMPARE(ended.size(), 1);
        verifyIdle(f);
        // The default of -1 makes the check fail if no badge was ever set, instead of passing by
        // chance.
        QCOMPARE(f.badges.value(f.badges.size() - 1, -1), 0);
        QVERIFY(f.run().console().snapshot().endsWith(
            QStringLiteral("\nPlease wait, server is going down...\n")));
        QVERIFY(f.dialogs.alerts.isEmpty());
    }

    void pollFillsTableAndStopAsksWithPlayers() {
        Fixture f;
        QVERIFY(f.launchAndWait());
        // The poll comes once every half minute: at 29 seconds no "status" may have gone out, at
        // 32 it must have been sent and answered.
        f.advance(29s);
        QVERIFY(!f.recordedLines().contains("status"));
        f.advance(3s);
        QCOMPARE(f.recordedLines().value(0), QByteArray("status"));
        // The simulated server's own four players: three people and one bot make 4 rows, and the
        // badge counts both kinds.
        QCOMPARE(child<QLabel>(f.management, "noOfPlayers")->text(),
                 QStringLiteral("3 player(s) and 1 bot(s)"));
        QCOMPARE(child<QLabel>(f.management, "manServerStatus")->text(),
                 QStringLiteral("The server is running."));
        QVERIFY(!child<Spinner>(f.management, "manSpinner")->isSpinning());
        QVERIFY(!child<QLabel>(f.management, "manCurrentMap")->text().isEmpty());
        QVERIFY(
            !child<QLabel>(f.management, "manCurrentMap")->text().startsWith(QStringLiteral("Please wait")));
        QCOMPARE(f.badges.value(f.badges.size() - 1), 4);
        QCOMPARE(f.tableColumn(PlayerRecord::Name).size(), 4);
        QVERIFY(f.tableColumn(PlayerRecord::Name).value(0).startsWith(QStringLiteral("Medic")));
        QCOMPARE(f.run().players().size(), 4);
        // The leaders, then the last one, right after the status command.
        const QStringList input = f.input();
        // The announcements are found by their distance from the first "status", so the order is
        // checked along with the text.
        const qsizetype status = input.indexOf(QStringLiteral("status"));
        QVERIFY(status >= 0);
        QCOMPARE(input.value(status + 1),
                 QStringLiteral("say \"---- Medic is in the lead with 20 kills!!\""));
        QCOMPARE(input.value(status + 2), QStringLiteral("say \"---- Bot_Alpha is last with 5 kills...\""));

        // The answer has to be set before quitGame(), because the question is asked and answered
        // within that call.
        f.dialogs.setNextAnswer(QStringLiteral("Cancel"));
        f.controller->quitGame();
        QCOMPARE(f.dialogs.alerts.size(), 1);
        QCOMPARE(f.dialogs.alerts.at(0).title, QStringLiteral("There are players connected"));
        QCOMPARE(f.dialogs.alerts.at(0).message, QStringLiteral("Are you sure you want to kill the server?"));
        QCOMPARE(f.dialogs.alerts.at(0).buttons,
                 (QStringList{QStringLiteral("Cancel"), QStringLiteral("OK")}));
        QVERIFY(child<QPushButton>(f.management, "manQuitButton")->isEnabled());
        // Gives a stop that began in spite of Cancel two seconds to show itself in the server's
        // input.
        f.advance(2s);
        QVERIFY(f.controller->isRunning());
        QVERIFY(!f.input().contains(quittingLine));

        f.dialogs.setNextAnswer(QStringLiteral("OK"));
        f.controller->quitGame();
        QVERIFY(f.runUntilIdle());
        QVERIFY(f.input().contains(quittingLine));
        verifyIdle(f);
    }

    void kickBanAndAutoKick() {
        Fixture f;
        // One player to a line: name, score, a further number, then address and port. The player's
        // number is the line's position from 0, so Medic is 0 and Sniper 3, as the "clientkick"
        // lines below show.
        writeFile(f.gameFile("simserver-players.txt"), "Medic 20 95 198.51.100.7:1024\n"
                                                       "Rookie 12 60 203.0.113.99:12203\n"
                                                       "Alpha 1 30 192.0.2.1:12203\n"
                                                       "Sniper 12 48 192.0.2.10:12203\n");
        QVERIFY(f.launchAndWait());
        f.advance(32s);
        QCOMPARE(f.run().players().size(), 4);

        // Sorting the view by score does not reorder the list; the kick still finds the player.
        const QList<PlayerRecord> before = f.run().players();
        // The first click sorts upwards, so Alpha with a score of 1 comes before Medic with 20.
        f.clickHeader(PlayerRecord::Score);
        QVERIFY(f.tableColumn(PlayerRecord::Name).value(0).startsWith(QStringLiteral("Alpha")));
        QCOMPARE(f.run().players(), before);
        // The same header again reverses the order; another header starts from its lowest value.
        f.clickHeader(PlayerRecord::Score);
        QVERIFY(f.tableColumn(PlayerRecord::Name).value(0).startsWith(QStringLiteral("Medic")));
        f.clickHeader(PlayerRecord::Name);
        QCOMPARE(f.tableColumn(PlayerRecord::Name).value(0).left(5), QStringLiteral("Alpha"));
        QCOMPARE(f.tableColumn(PlayerRecord::Name).value(3).left(6), QStringLiteral("Sniper"));
        f.clickHeader(PlayerRecord::Name);
        QCOMPARE(f.tableColumn(PlayerRecord::Name).value(0).left(6), QStringLiteral("Sniper"));
        f.clickHeader(PlayerRecord::Score);
        QVERIFY(f.tableColumn(PlayerRecord::Name).value(0).startsWith(QStringLiteral("Alpha")));
        QCOMPARE(f.run().players(), before);

        // With the table sorted by score, Sniper is no longer in row 3; Medic is. A kick that went
        // by the row instead of the player would hit the wrong one.
        f.selectPlayer(3);
        // Forgets the launch's one-second wait, so that the emptiness checked below speaks for the
        // kick alone.
        f.clock.clearOwnerSleeps();
        const double asked = f.clock.secondsSinceOrigin();
        f.admin.manKickPlayer();
        // The window waits for nothing: the run asks for a fresh "status", sends the two lines a
        // quarter of a second apart and marks the table half a second after the last.
        QVERIFY(f.clock.ownerSleeps().empty());
        QVERIFY(child<Spinner>(f.management, "manSpinner")->isSpinning());
        QVERIFY(f.clock.advanceUntil(
            [&f] {
                QCoreApplication::processEvents();
                return f.tableColumn(PlayerRecord::Name).contains(QStringLiteral("------- KICKED!"));
            },
            5s, [&f] { f.pump(); }));
        // A quarter of a second lies between the two lines and half a second after the last, 0.75
        // together. The remaining 0.5 passes before the first line, while the fresh "status" is
        // asked for and answered.
        QCOMPARE(f.clock.secondsSinceOrigin() - asked, 1.25);
        QVERIFY(!child<Spinner>(f.management, "manSpinner")->isSpinning());
        QStringList input = f.receivedInput();
        QCOMPARE(input.mid(input.size() - 3),
                 (QStringList{"status", "clientkick 3", "say \"---- The admin is kicking Sniper...\""}));
        QCOMPARE(child<QLabel>(f.management, "manServerStatus")->text(),
                 QStringLiteral("Kicked: %1").arg(padded("Sniper")));
        QVERIFY(f.tableColumn(PlayerRecord::Name).contains(QStringLiteral("------- KICKED!")));

        // Two rows selected: nothing happens.
        child<QTableView>(f.management, "playerTable")->selectAll();
        // Kick and Ban act on exactly one selected player; with all rows selected neither sends a
        // line.
        const qsizetype sent = f.recordedLines().size();
        f.admin.manKickPlayer();
        f.admin.manBanPlayer();
        QCOMPARE(f.recordedLines().size(), sent);

        // The same address banned twice: the string holds it once.
        for (int i = 0; i < 2; ++i) {
            f.selectPlayer(0);
            f.dialogs.setNextAnswer(QStringLiteral("OK"));
            f.admin.manBanPlayer();
        }
        // The question is asked for both bans, although the second adds nothing to the ban string.
        QCOMPARE(f.dialogs.alerts.size(), 2);
        QCOMPARE(f.dialogs.alerts.at(0).title, QStringLiteral("This IP (198.51.100.7) will be banned"));
        QCOMPARE(f.dialogs.alerts.at(0).message,
                 QStringLiteral("The player is named: %1\nClick OK to ban this player immediately.")
                     .arg(padded("Medic")));
        QCOMPARE(f.bans.get(), QStringLiteral("198.51.100.7"));
        QVERIFY(f.run().banListChanged());
        // A ban does not kick by itself. The player goes at the next poll, when the auto-kick
        // compares the addresses in the fresh status answer with the ban list.
        QVERIFY(!f.receivedInput().contains(QStringLiteral("clientkick 0")));

        // Alpha's ban is cancelled, so the address must not be stored, and "clientkick 2" must not
        // follow at the next poll either.
        f.selectPlayer(2);
        f.dialogs.setNextAnswer(QStringLiteral("Cancel"));
        f.admin.manBanPlayer();
        QCOMPARE(f.bans.get(), QStringLiteral("198.51.100.7"));

        // The next poll's auto-kick kicks that player once, however often the address is banned.
        f.advance(35s);
        input = f.receivedInput();
        QCOMPARE(input.count(QStringLiteral("clientkick 0")), 1);
        QCOMPARE(input.count(QStringLiteral(
                     "say \"---- Medic is AUTO-KICKED because 198.51.100.7 is a banned IP address.\"")),
                 1);
        // Once a player is kicked, the marker "--- AUTOKICKED!" stands in place of the name. A
        // second pass over the same row would announce the marker as if it were a player.
        QVERIFY(!input.contains(QStringLiteral(
            "say \"---- --- AUTOKICKED! is AUTO-KICKED because 198.51.100.7 is a banned IP address.\"")));
        QVERIFY(!input.contains(QStringLiteral("clientkick 2")));

        f.controller->stopWithoutQuestion();
        QVERIFY(f.runUntilIdle());
        // Bans made during the run reach the settings window's editor by the time the run has
        // ended, and they count as an edit of the document, hence the check on edits.
        QCOMPARE(f.banEditor.banList(), QStringList{QStringLiteral("198.51.100.7")});
        QVERIFY(f.edits >= 1);
    }

    // Kick and Ban ask for a reason, which the announcements carry; Ban also for a length,
    // permanent at first and then the one chosen last. A cancelled panel does nothing.
    void kickAndBanAskForAReason() {
        Fixture f;
        writeFile(f.gameFile("simserver-players.txt"), "Medic 20 95 198.51.100.7:1024\n"
                                                       "Rookie 12 60 203.0.113.99:12203\n"
                                                       "Alpha 1 30 192.0.2.1:12203\n"
                                                       "Sniper 12 48 192.0.2.10:12203\n");
        QVERIFY(f.launchAndWait());
        f.advance(32s);
        f.selectPlayer(3);
        // A kick has no length, so its answer carries -1 and its panel offers no durations.
        f.dialogs.setNextReason(ReasonAnswer{QStringLiteral("camping"), -1});
        f.admin.manKickPlayer();
        QCOMPARE(f.dialogs.reasonQuestions.size(), 1);
        QVERIFY(f.dialogs.reasonQuestions.at(0).durations.isEmpty());
        f.advance(3s);
        QStringList input = f.receivedInput();
        QVERIFY(input.contains(QStringLiteral("clientkick 3")));
        QVERIFY(input.contains(QStringLiteral("say \"---- The admin is kicking Sniper: camping\"")));

        f.selectPlayer(0);
        f.dialogs.setNextAnswer(QStringLiteral("OK"));
        // The quotes would end the text of the "say" command early. The ban entry keeps the reason
        // as typed, while the announcement drops the quotes: team "killing" goes out as team
        // killing.
        f.dialogs.setNextReason(ReasonAnswer{QStringLiteral("team \"killing\""), int(BanDuration::OneDay)});
        f.admin.manBanPlayer();
        // Question 0 was the kick's; this is the first ban's, with the default length of
        // permanent.
        QCOMPARE(f.dialogs.reasonQuestions.at(1).duration, int(BanDuration::Permanent));
        QCOMPARE(f.dialogs.reasonQuestions.at(1).durations, banDurationTitles());
        const std::optional<BanEntry> medic = f.run().banEntries().find(QStringLiteral("198.51.100.7"));
        QVERIFY(medic);
        QCOMPARE(medic->reason, QStringLiteral("team \"killing\""));
        // One day is counted from the moment the ban was made, so the end is derived from the
        // entry's own start and not from the clock of the test.
        QCOMPARE(medic->until, medic->created.addDays(1));
        f.advance(2s);
        QVERIFY(f.receivedInput().contains(QStringLiteral(
            "say \"---- Medic is BANNED from this server by the admin and will be kicked within 30 "
            "seconds. Reason: team killing\"")));

        // The next ban offers the length chosen last; cancelling its panel bans nobody.
        f.selectPlayer(2);
        // The question about the address is answered with OK, so it is the cancelled reason panel
        // alone that keeps the ban from being made.
        f.dialogs.setNextAnswer(QStringLiteral("OK"));
        f.dialogs.setNextReason(std::nullopt);
        f.admin.manBanPlayer();
        QCOMPARE(f.dialogs.reasonQuestions.at(2).duration, int(BanDuration::OneDay));
        QCOMPARE(f.run().banEntries().size(), 1);
    }

    void selectionFollowsThePlayer() {
        Fixture f;
        writeFile(f.gameFile("simserver-players.txt"), "Medic 20 95 198.51.100.7:1024\n"
                                                       "Rookie 12 60 203.0.113.99:12203\n"
                                                       "Sniper 1 48 192.0.2.10:12203\n");
        QVERIFY(f.launchAndWait());
        f.advance(32s);
        // With 1 kill Sniper is last, in row 2. The next poll puts him at the top with 30, so a
        // selection kept by row would then point at another player.
        f.selectPlayer(2);
        QCOMPARE(f.admin.selectedPlayer()->name.trimmed(), QStringLiteral("Sniper"));
        // Sniper now leads, so the list puts him first; the selection goes with him.
        writeFile(f.gameFile("simserver-players-next.txt"), "Medic 20 95 198.51.100.7:1024\n"
                                                            "Rookie 12 60 203.0.113.99:12203\n"
                                                            "Sniper 30 48 192.0.2.10:12203\n");
        // Longer than the half minute between polls, so the table has been filled from the new
        // player file when it is looked at.
        f.advance(35s);
        QVERIFY(f.tableColumn(PlayerRecord::Name).value(0).startsWith(QStringLiteral("Sniper")));
        QCOMPARE(f.admin.selectedPlayer()->name.trimmed(), QStringLiteral("Sniper"));
        // Once he has gone, nobody is selected, and Kick hits nobody.
        writeFile(f.gameFile("simserver-players-next.txt"), "Medic 20 95 198.51.100.7:1024\n"
                                                            "Rookie 12 60 203.0.113.99:12203\n");
        f.advance(35s);
        QCOMPARE(f.tableColumn(PlayerRecord::Name).size(), 2);
        QVERIFY(!f.admin.selectedPlayer());
        // Lines sent so far are skipped below, so only what the kick without a selection might add
        // is searched.
        const qsizetype sent = f.sentLines();
        f.admin.manKickPlayer();
        f.advance(2s);
        QVERIFY(!f.recordedLines().mid(sent).contains("clientkick 2"));
    }

    // Tab leaves a full table at once for the next control; the arrows move within it.
    void tabLeavesThePlayerTable() {
        Fixture f;
        writeFile(f.gameFile("simserver-players.txt"), "Medic 20 95 198.51.100.7:1024\n"
                                                       "Rookie 12 60 203.0.113.99:12203\n"
                                                       "Sniper 1 48 192.0.2.10:12203\n");
        QVERIFY(f.launchAndWait());
        f.advance(32s);
        QCOMPARE(f.tableColumn(PlayerRecord::Name).size(), 3);
        QTableView* table = child<QTableView>(f.management, "playerTable");
        // Qt gives the keyboard focus only within the active window; without this step hasFocus()
        // would stay false however often setFocus() is called.
        f.management.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.management));
        table->setFocus();
        QTRY_VERIFY(table->hasFocus());
        table->setCurrentIndex(table->model()->index(0, 0));
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(table->currentIndex().row(), 1);
        QTest::keyClick(table, Qt::Key_Tab);
        QVERIFY(!table->hasFocus());
        // The key goes to whichever control Tab has reached, so the way back is tested without
        // naming the neighbour.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(table->hasFocus());
    }

    void lateStatusAnswerChangesNothing() {
        Fixture f;
        writeFile(f.gameFile("simserver-players.txt"), "Cheater 3 30 192.0.2.66:12203\n");
        // The server takes 2.5 real seconds over each answer, and the loop waits 3. Virtual time
        // runs ahead of it, so each poll has given up before its answer arrives.
        writeFile(f.gameFile("simserver-mode.txt"), "status-delay 2.5\n");
        f.settings.enableAutoKick = true;
        f.bans.set(QStringLiteral("192.0.2.66"));
        QVERIFY(f.launchAndWait());
        for (int poll = 0; poll < 2; ++poll) {
            // Each poll gives up after its few seconds of virtual time, long before the answer
            // comes in real time; the next poll finds that answer older than its own "status".
            f.advance(poll == 0 ? 40s : 30s);
            QTest::qWait(3000);
            QCoreApplication::processEvents();
        }
        // The answer did arrive and is in the console, so the empty table below is a decision and
        // not missing output. The player's address is banned as well: an outdated answer must not
        // lead to a kick.
        QVERIFY(f.run().console().snapshot().contains(QStringLiteral("Cheater")));
        QCOMPARE(f.tableColumn(PlayerRecord::Name).size(), 0);
        // No answer in time: nothing is shown as now, and the status says since when.
        QCOMPARE(child<QLabel>(f.management, "noOfPlayers")->text(), QString());
        QVERIFY(child<QLabel>(f.management, "manServerStatus")
                    ->text()
                    .startsWith(QStringLiteral("No answer from the server since ")));
        QCOMPARE(f.management.windowTitle(), QStringLiteral("MORV Spearhead - server not answering"));
        QVERIFY(!child<Spinner>(f.management, "manSpinner")->isSpinning());
        QVERIFY(!f.input().contains(QStringLiteral("clientkick 0")));
        QVERIFY(f.badges.isEmpty() || f.badges.last() == 0);
    }

    // The window follows the engine: the first poll as soon as it is up (so "Launching the
    // server..." does not stay), the map right after a change, and an engine that drops its map
    // empties the table and says so in the status and the title.
    void statusFollowsTheEngine() {
        Fixture f;
        // The Fixture turns this poll off so that the other tests can count from the launch; here
        // it is what is being tested.
        f.controller->setPollWhenEngineUp(true);
        QVERIFY(f.launchAndWait());
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Waits in real time only, so the engine is up while the program's schedule has
                // not moved; the status still shows the launch.
                return f.run().console().snapshot().contains(
                    QStringLiteral("Server Initialization Complete"));
            },
            5000));
        QCOMPARE(child<QLabel>(f.management, "manServerStatus")->text(),
                 QStringLiteral("Launching the server..."));
        QVERIFY(child<Spinner>(f.management, "manSpinner")->isSpinning());
        // Two seconds are enough for the poll that follows the engine's start; waiting for the
        // regular one would take half a minute.
        f.advance(2s);
        QCOMPARE(child<QLabel>(f.management, "manServerStatus")->text(),
                 QStringLiteral("The server is running."));
        QCOMPARE(f.management.windowTitle(), QStringLiteral("MORV Spearhead - server running"));
        QVERIFY(!child<Spinner>(f.management, "manSpinner")->isSpinning());
        QCOMPARE(f.tableColumn(PlayerRecord::Name).size(), 4);
        const QString firstMap = child<QLabel>(f.management, "manCurrentMap")->text();
        QVERIFY(!firstMap.isEmpty() && !firstMap.startsWith(QStringLiteral("Please wait")));

        f.run().changeMap(QStringLiteral("dm/mohdm2"));
        f.advance(1s);
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The first completion belongs to the launch; only the second shows that the new
                // map has been loaded.
                return f.run().console().snapshot().count(QStringLiteral("Server Initialization Complete")) >=
                       2;
            },
            5000));
        f.advance(2s);
        QCOMPARE(child<QLabel>(f.management, "manCurrentMap")->text(), QStringLiteral("dm/mohdm2"));

        // The slash makes the text a command for the server; without it the line would be said to
        // the players.
        f.run().sendConsoleText(QStringLiteral("/killserver"));
        f.advance(35s);
        QCOMPARE(f.tableColumn(PlayerRecord::Name).size(), 0);
        QCOMPARE(child<QLabel>(f.management, "noOfPlayers")->text(), QString());
        QCOMPARE(child<QLabel>(f.management, "manCurrentMap")->text(), QString());
        QCOMPARE(child<QLabel>(f.management, "manServerStatus")->text(),
                 QStringLiteral("Server is not running."));
        QCOMPARE(f.management.windowTitle(), QStringLiteral("MORV Spearhead - server not running"));
        QCOMPARE(f.badges.last(), 0);
        QCOMPARE(f.admin.playerCount(), 0);
    }

    void scriptThatCannotBeDeletedIsReported() {
        Fixture f;
        QVERIFY(f.launchAndWait());
        f.advance(2s);
        // Something in the way of the deletion: a folder holding a file where the script was.
        const QString script = ServerScript::path(f.game.path());
        // The script is replaced by a folder of the same name that is not empty, and neither a
        // file removal nor the removal of an empty folder can delete that. The run must still come
        // to its end and tell the administrator to do it.
        QVERIFY(QFile::remove(script));
        QVERIFY(QDir().mkpath(script));
        writeFile(script + QStringLiteral("/x"), "x");
        f.controller->stopWithoutQuestion();
        QVERIFY(f.runUntilIdle());
        QVERIFY(f.run().console().snapshot().contains(
            QStringLiteral("The start-up script %1 could not be deleted: ").arg(script)));
        QVERIFY(f.run().console().snapshot().contains(QStringLiteral("delete it by hand")));
    }

    void autoKickMatchesWholeAddresses_data() {
        QTest::addColumn<QString>("banned");
        QTest::addColumn<QString>("kicked");
        QTest::addColumn<QString>("spared");
        QTest::newRow("192.0.2.1") << "192.0.2.1"
                                   << "clientkick 0"
                                   << "clientkick 1";
        QTest::newRow("192.0.2.10") << "192.0.2.10"
                                    << "clientkick 1"
                                    << "clientkick 0";
    }
    void autoKickMatchesWholeAddresses() {
        QFETCH(QString, banned);
        QFETCH(QString, kicked);
        QFETCH(QString, spared);
        Fixture f;
        writeFile(f.gameFile("simserver-players.txt"), "Alpha 3 30 192.0.2.1:12203\n"
                                                       "Sniper 1 48 192.0.2.10:12203\n");
        f.settings.enableAutoKick = true;
        f.bans.set(banned);
        QVERIFY(f.launchAndWait());
        f.advance(32s);
        const QStringList input = f.receivedInput();
        QCOMPARE(input.count(kicked), 1);
        QVERIFY(!input.contains(spared));
        QCOMPARE(f.tableColumn(PlayerRecord::Name).count(QStringLiteral("--- AUTOKICKED!")), 1);
    }

    void consoleFieldMapAndBots() {
        Fixture f;
        QVERIFY(f.launchAndWait());
        f.advance(2s);
        auto& man = f.management;
        // With the slash the text goes out as a command, without it as a "say" line. The empty
        // text sends nothing, and the line break in the last one becomes a space, since a line
        // break would end the console line and start another. Four texts therefore make three
        // lines.
        const QStringList typed{QStringLiteral("/status"), QStringLiteral("hello all"), QString(),
                                QStringLiteral("one\ntwo")};
        // Return in the field and a click on Send each send the line once.
        for (qsizetype i = 0; i < typed.size(); ++i) {
            child<QLineEdit>(man, "consoleField")->setText(typed.at(i));
            if (i == 0)
                QTest::keyClick(child<QLineEdit>(man, "consoleField"), Qt::Key_Return);
            else if (i == 1)
                QTest::mouseClick(child<QPushButton>(man, "consoleSendButton"), Qt::LeftButton);
            else
                f.admin.sendConsoleField();
        }
        QCOMPARE(child<QLabel>(man, "manServerStatus")->text(),
                 QStringLiteral("A message was sent by the admin."));
        f.advance(2s);
        const QList<QByteArray> lines = f.recordedLines();
        // The empty field sent nothing.
        QCOMPARE(lines.mid(0, 3), (QList<QByteArray>{"status", "say \"hello all\"", "say \"one two\""}));

        QVERIFY(!child<QPushButton>(man, "mapSelectorButton")->isEnabled());
        // Entry 0 is the prompt to select a map, so the button and the menu item open only from
        // entry 1 on and close again when the selector goes back.
        child<QComboBox>(man, "mapSelector")->setCurrentIndex(1);
        QVERIFY(child<QPushButton>(man, "mapSelectorButton")->isEnabled());
        QVERIFY(child<QAction>(f.main, "mapMenuItem")->isEnabled());
        const QString map = child<QComboBox>(man, "mapSelector")->currentText();
        f.admin.changeMap();
        child<QComboBox>(man, "mapSelector")->setCurrentIndex(0);
        QVERIFY(!child<QPushButton>(man, "mapSelectorButton")->isEnabled());
        QVERIFY(!child<QAction>(f.main, "mapMenuItem")->isEnabled());

        child<QLineEdit>(man, "manSetBotsLabel")->setText(QStringLiteral("16"));
        // 16 bots exceed the Fixture's limit of 8 players, so the change raises the question; the
        // answer sets both the settings window's field and this one to 0.
        f.dialogs.setNextAnswer(QStringLiteral("Zero bots"));
        f.admin.changeBotsAmount();
        QCOMPARE(child<QLineEdit>(f.main, "botsLabel")->text(), QStringLiteral("0"));
        QCOMPARE(child<QLineEdit>(man, "manSetBotsLabel")->text(), QStringLiteral("0"));
        f.advance(2s);
        // The first three lines belong to the console field. Both changes are announced to the
        // players before the command that makes them.
        QCOMPARE(f.recordedLines().mid(3),
                 (QList<QByteArray>{"say \"---- The admin is changing the current map...\"",
                                    "map " + map.toLatin1(),
                                    "say \"---- The admin has changed the number of bots to 0...\"",
                                    "set bot_minplayers 0"}));
    }

    void advertisementFollowsItsBox_data() {
        QTest::addColumn<bool>("advertise");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void advertisementFollowsItsBox() {
        QFETCH(bool, advertise);
        Fixture f;
        f.settings.enableServMess = true;
        f.settings.servMessTime = QStringLiteral("0");
        f.settings.servMessWait = QStringLiteral("1");
        f.settings.servMessText = QStringLiteral("Welcome\n");
        child<QCheckBox>(f.main, "advertise")->setChecked(advertise);
        QVERIFY(f.launchAndWait());
        f.advance(10s);
        const QList<QByteArray> lines = f.recordedLines();
        // Shows that timed messages are going out at all; without this, a missing advertisement
        // would prove nothing in the "off" row.
        QVERIFY(lines.contains("say \"Welcome\""));
        // Only the fixed beginning is compared, so the test does not depend on what follows the
        // parenthesis.
        const auto advertisement = [](const QByteArray& line) {
            return line.startsWith("say \"*** this server is run by MORV for Linux! (");
        };
        QCOMPARE(std::any_of(lines.begin(), lines.end(), advertisement), advertise);
    }

    // A text longer than one console line, with commands after the 255th byte: from the console
    // field, a timed message of a document, or a player's name in the leaders' announcement, it
    // reaches the players as say lines, and the server runs nothing else.
    void longTextsRunNoCommand_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("console field") << "field";
        QTest::newRow("timed message from a document") << "document";
        QTest::newRow("leader with a long name") << "leader";
    }
    void longTextsRunNoCommand() {
        QFETCH(QString, source);
        // With the five characters of the opening say and its quote, the 251 letters reach 256, so
        // the words after them begin past the 255th byte. If the line went out whole and the
        // server cut it there, the rest would be read as commands of its own.
        const QString attack = QString(251, u'A') + QStringLiteral(" echo X;set sv_hostname PWNED");
        Fixture f;
        if (source == QLatin1String("document")) {
            ServerSettings saved = f.settings;
            saved.enableServMess = true;
            saved.servMessTime = QStringLiteral("0");
            saved.servMessWait = QStringLiteral("1");
            saved.servMessText = attack + u'\n';
            // The text takes the way of a saved document, written to disk and read back. The
            // comparison after applyDocument() shows that it survives whole, so it is the sending
            // that has to divide it.
            const QString path = f.game.filePath(QStringLiteral("long.mrvsrv"));
            QVERIFY(bool(writeConfigDocument(path, saved, QStringLiteral(MORVANE_VERSION))));
            const std::optional<LoadedDocument> document = readConfigDocumentFile(path);
            QVERIFY(document);
            applyDocument(*document, f.settings, gameTypeCount());
            QCOMPARE(f.settings.servMessText, attack + u'\n');
        } else if (source == QLatin1String("leader")) {
            // The OpenMoHAA server shows a long name whole in its status answer.
            QVERIFY(f.useOpenMohaa());
            // The name is in quotes because it holds spaces. A score of 20 against 3 makes this
            // player the leader, whose name the announcement has to carry.
            writeFile(f.gameFile("simserver-players.txt"),
                      "\"" + attack.toLatin1() +
                          "\" 20 95 198.51.100.7:1024\nMedic 3 40 198.51.100.8:1024\n");
            f.settings.leadMessEnabled = true;
        }
        QVERIFY(f.launchAndWait());
        f.advance(2s);
        if (source == QLatin1String("field")) {
            child<QLineEdit>(f.management, "consoleField")->setText(attack);
            QTest::keyClick(child<QLineEdit>(f.management, "consoleField"), Qt::Key_Return);
            QVERIFY(f.dialogs.alerts.isEmpty());
        }
        // Long enough for the first poll, which the leaders' announcement depends on.
        f.advance(35s);

        const QStringList input = f.receivedInput();
        // What the server may receive here: a "say" whose text holds no further quote, a "status"
        // or a "clientkick" with a number. Anything else would be a command made from the text.
        static const QRegularExpression harmless(QStringLiteral("^(say \"[^\"]*\"|status|clientkick \\d+)$"));
        QVERIFY(!input.isEmpty());
        for (const QString& line : input) {
            QVERIFY2(harmless.match(line).hasMatch(), qPrintable(line));
            // The newline that ends the line counts towards the limit of 255, hence the one added.
            QVERIFY2(line.size() + 1 <= 255, qPrintable(line));
        }
        const QStringList said = readLines(f.gameFile("simserver-said.log"));
        // The end of the text must have been spoken, so a program that simply dropped the part
        // beyond the limit would fail here.
        QVERIFY2(std::any_of(
                     said.begin(), said.end(),
                     [](const QString& line) { return line.contains(QLatin1String("sv_hostname PWNED")); }),
                 qPrintable(said.join(u'\n')));
        QVERIFY(!f.run().console().snapshot().contains(QStringLiteral("Unknown command")));
    }

    // A command longer than the server reads in one line is refused with an alert; nothing is
    // sent, and the field keeps the text to be shortened.
    void longCommandRefusedInTheWindow() {
        Fixture f;
        QVERIFY(f.launchAndWait());
        f.advance(2s);
        QLineEdit* field = child<QLineEdit>(f.management, "consoleField");
        // The slash and "say " make 5 characters, the letters 251 and the rest 22, which is 278.
        // Without the slash, which is not sent, that leaves the 277 named in the alert.
        const QString command =
            QStringLiteral("/say ") + QString(251, u'A') + QStringLiteral(";set sv_hostname PWNED");
        field->setText(command);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("Command too long")});
        QCOMPARE(f.dialogs.alerts.constFirst().message, ConsoleCommands::consoleFieldCheck(command).message);
        QVERIFY(f.dialogs.alerts.constFirst().message.startsWith(
            QStringLiteral("The command is 277 characters long")));
        QCOMPARE(f.dialogs.beeps, 1);
        QCOMPARE(field->text(), command);
        f.advance(2s);
        // The slash is taken off for the comparison, since a command would go out without it.
        QVERIFY(!f.recordedLines().contains(command.mid(1).toLatin1()));
        for (const QString& line : f.receivedInput())
            QVERIFY2(!line.contains(QLatin1String("PWNED")), qPrintable(line));
    }

    // While a crashed server waits to be started again nobody reads the console field's line: it
    // is refused with a beep and the status says so; the field keeps it to be sent later.
    void lineTypedWhileTheServerIsDownIsNotSent() {
        Fixture f;
        writeFile(f.gameFile("simserver-mode.txt"), "crash-after 0.3\n");
        QVERIFY(f.launchAndWait());
        // Each turn gives the process 20 real milliseconds to reach its crash and the run one
        // virtual second to notice it. The loop stops as soon as the run sees the end, and after
        // 50 turns at the latest.
        for (int step = 0; step < 50 && f.run().isRunning(); ++step) {
            QTest::qWait(20);
            f.advance(1s);
        }
        QVERIFY(!f.run().isRunning());
        QLineEdit* field = child<QLineEdit>(f.management, "consoleField");
        field->setText(QStringLiteral("anyone there?"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(child<QLabel>(f.management, "manServerStatus")->text(),
                 AdminController::lineNotSentStatus().text);
        QCOMPARE(f.dialogs.beeps, 1);
        QCOMPARE(field->text(), QStringLiteral("anyone there?"));
        QVERIFY(!f.recordedLines().contains("say \"anyone there?\""));
        // A refused line is not remembered either: the history holds what was sent, and this one
        // is still in the field.
        QVERIFY(f.admin.consoleHistory().lines().isEmpty());
    }

    void consoleFieldClearsAndRemembers() {
        Fixture f;
        QVERIFY(f.launchAndWait());
        f.advance(2s);
        QLineEdit* field = child<QLineEdit>(f.management, "consoleField");
        // Types and sends as the administrator does, with the Return key, since clearing the field
        // and remembering the line belong to that way of sending.
        const auto send = [field](const QString& text) {
            field->setText(text);
            QTest::keyClick(field, Qt::Key_Return);
        };
        send(QStringLiteral("Hello all, the map changes at 22:00 CET"));
        // Each line starts in an empty field: the next one is not appended to the last.
        QCOMPARE(field->text(), QString());
        send(QStringLiteral("/status"));
        QCOMPARE(field->text(), QString());
        send(QStringLiteral("/status"));        // twice in a row is remembered once
        QTest::keyClick(field, Qt::Key_Return); // an empty field sends nothing
        f.advance(2s);
        QCOMPARE(f.recordedLines().mid(0, 3),
                 (QList<QByteArray>{"say \"Hello all, the map changes at 22:00 CET\"", "status", "status"}));
        // Both come from the field. Only a few virtual seconds have passed, so no poll has yet
        // added a "status" of its own; the count of 3 at the end relies on this too.
        QCOMPARE(f.recordedLines().count("status"), 2);

        // Up steps back through the lines sent, keeping what was being typed for Down to bring back.
        field->setText(QStringLiteral("half typed"));
        const auto press = [field](Qt::Key key) {
            QTest::keyClick(field, key);
            return field->text();
        };
        QCOMPARE(press(Qt::Key_Up), QStringLiteral("/status"));
        // The repeated "/status" was stored once, so the second Up already reaches the line before
        // it. At the oldest line another Up stays where it is, and Down past the newest brings
        // back the half-typed text.
        QCOMPARE(press(Qt::Key_Up), QStringLiteral("Hello all, the map changes at 22:00 CET"));
        QCOMPARE(press(Qt::Key_Up), QStringLiteral("Hello all, the map changes at 22:00 CET"));
        QCOMPARE(press(Qt::Key_Down), QStringLiteral("/status"));
        QCOMPARE(press(Qt::Key_Down), QStringLiteral("half typed"));
        QCOMPARE(press(Qt::Key_Down), QStringLiteral("half typed"));
        // A line brought back is sent like a typed one.
        press(Qt::Key_Up);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), QString());
        f.advance(2s);
        QCOMPARE(f.recordedLines().count("status"), 3);
    }

    void consoleFollowsTheEndOnlyAtTheEnd() {
        Fixture f;
        QVERIFY(f.launchAndWait());
        // The window gets a fixed size and is shown so that the view has a real height and 200
        // lines overflow it.
        f.management.resize(900, 700);
        f.management.show();
        QPlainTextEdit* view = child<QPlainTextEdit>(f.management, "consoleOutput");
        QScrollBar* bar = view->verticalScrollBar();
        // Writes straight into the run's console, then waits for the view to show it, because the
        // view repaints with a delay. Without the wait the scroll bar would be compared before it
        // had moved.
        const auto output = [&f](int from, int count) {
            QString text;
            for (int line = from; line < from + count; ++line)
                text += QStringLiteral("output line %1\n").arg(line);
            f.run().console().append(text);
            QTRY_VERIFY(child<QPlainTextEdit>(f.management, "consoleOutput")->toPlainText().contains(text));
        };
        output(0, 200);
        // At the end, the view follows new output.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        output(200, 50);
        QCOMPARE(bar->value(), bar->maximum());

        // Scrolled up to read, the place stays while output arrives.
        bar->setValue(bar->maximum() / 3);
        // The place is noted after it was set and compared as a plain number: new lines are added
        // below it, so the value stays while the maximum grows.
        const int reading = bar->value();
        output(250, 50);
        QCOMPARE(bar->value(), reading);
        QVERIFY(bar->value() < bar->maximum());

        // Back at the end, it follows again.
        bar->setValue(bar->maximum());
        output(300, 50);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void botsOfAnOpenMohaaServer() {
        Fixture f;
        QVERIFY(f.useOpenMohaa());
        QVERIFY(f.launchAndWait());
        f.advance(2s);
        // Three bots stay below the limit of 8 players, so no question interrupts the change.
        child<QLineEdit>(f.management, "manSetBotsLabel")->setText(QStringLiteral("3"));
        f.admin.changeBotsAmount();
        f.advance(2s);
        // The engine's own setting: bots fill up to this many players.
        QCOMPARE(f.recordedLines().value(1), QByteArray("set sv_minPlayers 3"));
        QVERIFY(f.receivedInput().contains(QStringLiteral("set sv_minPlayers 3")));
    }

    void botsCheck_data() {
        QTest::addColumn<QString>("bots");
        QTest::addColumn<int>("maxPlayers");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<QString>("after");
        // Equality already counts as too many, because 16 bots among 16 places leave none for a
        // player; 15 leave one and pass without a question. An empty field is read as no bots and
        // gets its 0 without an alert.
        QTest::newRow("16 of 16") << "16" << 16 << true << "0";
        QTest::newRow("15 of 16") << "15" << 16 << false << "15";
        QTest::newRow("empty") << "" << 16 << false << "0";
    }
    void botsCheck() {
        QFETCH(QString, bots);
        QFETCH(int, maxPlayers);
        QFETCH(bool, alert);
        QFETCH(QString, after);
        Fixture f;
        f.setBots(bots, maxPlayers);
        f.dialogs.setNextAnswer(QStringLiteral("Zero bots"));
        // Calls the check itself, with no server running, so the field of the settings window is
        // all it has to correct.
        f.admin.checkBotsValueAction();
        QCOMPARE(f.dialogs.alerts.size(), alert ? 1 : 0);
        QCOMPARE(f.dialogs.beeps, alert ? 1 : 0);
        if (alert) {
            QCOMPARE(f.dialogs.alerts.at(0).title, QStringLiteral("More bots than players"));
            QCOMPARE(
                f.dialogs.alerts.at(0).message,
                QStringLiteral("The amount of bots (16) is equal to, or bigger than the maximum amount of "
                               "players (16). Your server will be FULL with bots and no additional players "
                               "will be able to join."));
        }
        QCOMPARE(child<QLineEdit>(f.main, "botsLabel")->text(), after);
    }

    void zeroBotsDuringLaunchReachesTheScript() {
        Fixture f;
        f.setBots(QStringLiteral("16"), 16);
        // The question comes up in the middle of the launch, after the field already holds 16. The
        // script must be built from the form as it is after the answer; settings read before the
        // question would still write 16 into it.
        f.dialogs.setNextAnswer(QStringLiteral("Zero bots"));
        f.launch();
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("More bots than players")});
        QCOMPARE(child<QLineEdit>(f.management, "manSetBotsLabel")->text(), QStringLiteral("0"));
        QFile script(ServerScript::path(f.game.path()));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY(script.readAll().contains("set bot_minplayers 0\n"));
    }

    // A value far longer than any field takes, with commands after it: were the script line cut
    // by the engine inside the value, the commands would run as lines of their own.
    void longValuesRunNoCommand_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("fromDocument");
        // The text fields of the form that end up in a start-up script line. Each goes in by way
        // of a document, where the value is cut as it is applied.
        const QString fields[] = {"serverName",    "serverLocation", "serverHours",
                                  "adminName",     "adminEmail",     "setRconPass",
                                  "onlineServer1", "onlineServer2",  "onlineServer3"};
        for (const QString& key : fields)
            QTest::newRow(qPrintable(key)) << key << true;
        QTest::newRow("selectedMaps") << QStringLiteral("selectedMaps") << true;
        // The script itself holds, whatever it is given.
        QTest::newRow("server name past the form") << QStringLiteral("serverName") << false;
    }
    void longValuesRunNoCommand() {
        QFETCH(QString, key);
        QFETCH(bool, fromDocument);
        Fixture f;
        // Has the simulated server run the lines of its script, so a command that slipped out of a
        // value would leave its words in the log of what was said.
        writeFile(f.gameFile("simserver-mode.txt"), "run-script\n");
        // 8100 letters and then 40 times a command of 13 characters, 8620 in all. Repeating it
        // means that, wherever beyond the letters a cut falls, a whole command is likely to follow
        // it.
        const QString injected = QString(8100, u'A') + QStringLiteral(";say INJECTED").repeated(40);
        QStringList expectedLines;
        if (key == QLatin1String("selectedMaps")) {
            LoadedDocument document;
            // 40 map names of 304 characters each, made from the end of the text, where the
            // commands are. It is the sum that is too long here, so entries are left out at the
            // end rather than one value being cut.
            document.setStringArray(key, QStringList(40, QStringLiteral("obj/") + injected.right(300)));
            (void)applyDocument(document, f.settings, gameTypeCount());
            f.rotation.setRotation(f.settings.selectedMapArray);
            expectedLines << QStringLiteral(
                "The setting sv_maplist was too long for the start-up script: its "
                "last entries have been left out.");
        } else if (fromDocument) {
            LoadedDocument document;
            document.setString(key, injected);
            // Applying the document gives one line for each value it had to cut. The controller
            // gets them as notes, and the next launch writes them into its console.
            const QStringList cutLines = applyDocument(document, f.settings, gameTypeCount());
            QCOMPARE(cutLines.size(), 1);
            f.controller->setDocumentNotes(cutLines);
            expectedLines << cutLines;
        } else {
            // Goes around the document and its cutting, so the script's own limit has to deal with
            // the value.
            f.settings.serverName = injected;
            expectedLines << QStringLiteral(
                "The setting sv_hostname was too long for the start-up script and has been cut.");
        }
        QVERIFY(f.launchAndWait());
        f.advance(3s);
        QVERIFY(f.controller->isRunning());

        QVERIFY(
            !readLines(f.gameFile("simserver-said.log")).join(u'\n').contains(QStringLiteral("INJECTED")));
        QFile script(f.gameFile("simserver-script.txt"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = script.readAll().split('\n');
        // Makes sure that the script was written in full; an almost empty file would pass the
        // length check below without showing anything.
        QVERIFY(lines.size() > 40);
        // Like the console's limit, this one includes the newline, so a line may have at most 1022
        // characters before it.
        for (const QByteArray& line : lines)
            QVERIFY2(line.size() + 1 <= 1023, line.left(40).constData());
        const QString console = f.run().console().snapshot();
        for (const QString& line : std::as_const(expectedLines))
            QVERIFY2(console.contains(line + u'\n'), qPrintable(line));
        // The number of notices equals the number expected: the cut is reported once and not a
        // second time by the script, and no other setting was shortened along the way.
        QCOMPARE(console.count(QStringLiteral(" cut")) + console.count(QStringLiteral("left out")),
                 expectedLines.size());
    }

    void runEndings_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("quits");
        QTest::addColumn<QString>("statusLine");
        QTest::newRow("crash") << QByteArray("crash-after 0.2\n") << false << 0
                               << "The server ended unexpectedly (killed by signal SIGKILL)";
        QTest::newRow("exit at once")
            << QByteArray("exit-at-once\n") << false << 0 << "The server ended unexpectedly (exit status 1)";
        // The server ignores three requests and obeys the fourth, so "quit" must have been sent
        // four times; a program that asked once would leave it running.
        QTest::newRow("ignores quit") << QByteArray("ignore-quit 3\n") << true << 4 << QString();
    }
    void runEndings() {
        QFETCH(QByteArray, mode);
        QFETCH(bool, stop);
        QFETCH(int, quits);
        QFETCH(QString, statusLine);
        Fixture f;
        writeFile(f.gameFile("simserver-mode.txt"), mode);
        f.launch();
        f.advance(1s);
        if (stop) {
            // The stop is for a server that has come up and reads its console: on a loaded machine
            // the process takes a while to start, while the virtual clock would rush the stop's
            // escalation past it.
            QTRY_VERIFY_WITH_TIMEOUT(
                f.run().console().snapshot().contains(QStringLiteral("Server spawned map")), 20000);
            f.controller->quitGame();
        } else {
            // Real time for the process to start and crash at 0.2 seconds, before the virtual
            // clock goes looking for its end.
            QTest::qWait(400);
        }
        QVERIFY(f.runUntilIdle());
        verifyIdle(f, statusLine.isEmpty() ? QStringLiteral("The server is not running.") : statusLine);
        QCOMPARE(f.input().count(QStringLiteral("quit")), quits);
        const QString console = f.run().console().snapshot();
        if (statusLine.isEmpty()) {
            QVERIFY(f.dialogs.alerts.isEmpty());
            QVERIFY(!console.contains(QStringLiteral("unexpectedly")));
            return;
        }
        // An end nobody asked for is said in red on the settings window, in the console and,
        // right after the start, in an alert with the console's last lines.
        QCOMPARE(child<QLabel>(f.main, "statusMessage")->property("statusColour").value<QColor>(),
                 QColor(Qt::red));
        QVERIFY(console.contains(QLatin1Char('\n') + statusLine + QLatin1Char('\n')));
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("The server stopped at start-up")});
        const QString message = f.dialogs.alerts.at(0).message;
        QVERIFY(message.startsWith(statusLine + QStringLiteral(".\n\nThe last lines of its console:\n\n")));
        // The opening sentence and the heading contribute two line breaks each, which makes 4; at
        // most 20 lines of console may follow, so the alert stays small enough for a screen.
        QVERIFY(message.count(QLatin1Char('\n')) <= 4 + 20);
        QVERIFY(message.contains(statusLine));
        // The log of the run keeps the same console.
        QFile log(f.run().logFilePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains(statusLine.toUtf8()));
    }

    void crashedServerIsStartedAgainWithinItsGuard() {
        Fixture f;
        f.restartCrashed = true;
        QVERIFY(f.launchAndWait());
        QSignalSpy again(&f.run(), &ServerRun::restarted);
        f.advance(20s);
        // A crash (not a signal that the sanitizers catch in the simulated server), then the new
        // process 5 s later; the schedule goes on meanwhile.
        QCOMPARE(::kill(f.run().pid(), SIGABRT), 0);
        QVERIFY(waitForEnd(f.run().pid()));
        // The end is noticed within one second and the new process follows five seconds after
        // that. Four seconds are too few even if it was noticed at once; the three added below
        // make 7, more than the 6 it can take.
        f.advance(4s);
        QCOMPARE(again.size(), 0);
        // The end is seen at the next one-second tick, the new process comes five seconds later.
        f.advance(3s);
        QCOMPARE(again.size(), 1);
        QVERIFY(f.controller->isRunning());
        const QString console = f.run().console().snapshot();
        QVERIFY(console.contains(QStringLiteral("The server ended unexpectedly (killed by signal SIGABRT)")));
        QVERIFY(console.contains(QStringLiteral("The server will be started again in 5 seconds.")));
        QVERIFY(console.contains(QStringLiteral("---------- The server was started again at ")));
        QTRY_VERIFY(QFile::exists(f.gameFile("simserver-args.txt")));
        f.advance(10s);
        QVERIFY(f.recordedLines().contains("status"));
        for (int crash = 2; crash <= 4; ++crash) {
            // The pid must be that of the new, living process before it gets a signal. The check
            // for a positive number matters: kill() takes 0 for the caller's whole process group
            // and -1 for every process it may signal. Signal 0 itself only asks whether the
            // process exists.
            QTRY_VERIFY(f.run().pid() > 0 && ::kill(f.run().pid(), 0) == 0);
            QTest::qWait(100);
            QCOMPARE(::kill(f.run().pid(), SIGABRT), 0);
            QVERIFY(waitForEnd(f.run().pid()));
            f.advance(20s);
        }
        // Started again three times; the fourth crash within ten minutes ends the run.
        QVERIFY(f.runUntilIdle());
        // The four crashes fall within about a hundred virtual seconds, far inside the guard's ten
        // minutes, so the fourth one is not followed by another start.
        QCOMPARE(again.size(), 3);
        verifyIdle(f, QStringLiteral("The server ended unexpectedly (killed by signal SIGABRT)"));
        QVERIFY(f.run().console().snapshot().contains(RestartGuard::gaveUpLine()));
        // The last process had run longer than the start-up: no alert.
        QVERIFY(f.dialogs.alerts.isEmpty());
    }

    void hungServerIsTerminatedThenKilled() {
        Fixture f;
        // Neither "quit" nor SIGTERM ends this server, so the stop has to go through all its steps
        // to SIGKILL, which a process cannot ignore.
        writeFile(f.gameFile("simserver-mode.txt"), "ignore-quit\nignore-term\n");
        QVERIFY(f.launchAndWait());
        f.advance(2s);
        f.controller->quitGame();
        QVERIFY(child<QPushButton>(f.management, "forceStopButton")->isVisible());
        const double asked = f.clock.secondsSinceOrigin();
        // Taken from the signal at the moment the run notices the end, since the run goes on with
        // its closing work afterwards and runUntilIdle() returns later.
        double gone = 0;
        connect(&f.run(), &ServerRun::supervisionEnding, &f.run(),
                [&] { gone = f.clock.secondsSinceOrigin(); });
        QVERIFY(f.runUntilIdle());
        verifyIdle(f);
        // Ten seconds of "quit", SIGTERM, and SIGKILL five seconds later.
        QVERIFY2(gone - asked >= 15 && gone - asked <= 18, qPrintable(QString::number(gone - asked)));
        const QString console = f.run().console().snapshot();
        const qsizetype term = console.indexOf(StopEscalation::lineFor(StopEscalation::Step::Terminate));
        const qsizetype kill = console.indexOf(StopEscalation::lineFor(StopEscalation::Step::Kill));
        QVERIFY(term > 0);
        QVERIFY(kill > term);
        // The request is repeated for the whole ten seconds and not sent just once, in case a busy
        // server reads its console late.
        QVERIFY2(f.recordedLines().count("quit") >= 8,
                 qPrintable(QString::number(f.recordedLines().count("quit"))));
        QVERIFY(!child<QPushButton>(f.management, "forceStopButton")->isVisible());
    }

    void forceStopEndsTheServerAtOnce() {
        Fixture f;
        writeFile(f.gameFile("simserver-mode.txt"), "ignore-quit\n");
        QVERIFY(f.launchAndWait());
        f.advance(2s);
        f.controller->quitGame();
        f.advance(2s);
        // Cancel has to leave the patient stop running: the server, which ignores "quit", is still
        // there two seconds later.
        f.dialogs.setNextAnswer(QStringLiteral("Cancel"));
        child<QPushButton>(f.management, "forceStopButton")->click();
        f.advance(2s);
        QVERIFY(f.controller->isRunning());
        f.dialogs.setNextAnswer(QStringLiteral("Force stop"));
        child<QPushButton>(f.management, "forceStopButton")->click();
        QVERIFY(f.runUntilIdle());
        verifyIdle(f);
        QVERIFY(f.run().console().snapshot().contains(StopEscalation::forceStopLine()));
        // Only about six seconds have passed since the stop began, short of the ten after which
        // SIGTERM would be sent, so it was the button that ended the server.
        QVERIFY(
            !f.run().console().snapshot().contains(StopEscalation::lineFor(StopEscalation::Step::Terminate)));
    }

    // The server goes by itself while the Force stop question is open: the question closes
    // with the run, and nothing is forced.
    void forceStopQuestionClosesWhenTheRunEnds() {
        Fixture f;
        writeFile(f.gameFile("simserver-mode.txt"), "ignore-quit 2\n");
        QVERIFY(f.launchAndWait());
        f.advance(2s);
        f.controller->quitGame();
        f.advance(1s);
        bool endedWhileOpen = false;
        // Runs the whole end of the server while the question is open, inside the click below. The
        // answer "Force stop" is already waiting, so the test also shows that it is not acted on
        // once the run has closed the question.
        f.dialogs.runWhileNextAlertIsOpen([&] { endedWhileOpen = f.runUntilIdle(); });
        f.dialogs.setNextAnswer(QStringLiteral("Force stop"));
        child<QPushButton>(f.management, "forceStopButton")->click();
        QVERIFY(endedWhileOpen);
        QCOMPARE(f.dialogs.alertTitles().last(), QStringLiteral("Force the server to stop?"));
        QCOMPARE(f.dialogs.closedAlerts, 1);
        verifyIdle(f);
        QVERIFY(!f.run().console().snapshot().contains(StopEscalation::forceStopLine()));
    }

    void stopDuringTheLaunchWaitStartsNothing() {
        Fixture f;
        // Calls the controller itself instead of launch(), which would process events and so carry
        // the launch past its wait before the stop could come.
        f.controller->launchGameInit();
        // The stop comes before the launch's one-second wait is over.
        f.controller->stopWithoutQuestion();
        QVERIFY(f.runUntilIdle());
        QVERIFY(!QFile::exists(f.gameFile("simserver-args.txt")));
        verifyIdle(f);
    }

    // The first message keeps %1 as a place for the game folder, which is known only once the
    // Fixture exists and is filled in at the comparison. The other two already hold the system's
    // own words for the error, in the language of the machine.
    void launchFailures_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("topic");
        QTest::newRow("script cannot be written") << "script"
                                                  << "%1/main is not a folder: the server's start-up script "
                                                     "goes into the folder main of the game folder."
                                                  << int(HelpTopic::SavingFiles);
        QTest::newRow("not executable") << "mode"
                                        << QStringLiteral("The dedicated server could not be started: %1.")
                                               .arg(QString::fromLocal8Bit(std::strerror(EACCES)))
                                        << int(HelpTopic::ServerDoesNotStart);
        QTest::newRow("missing") << "missing"
                                 << QStringLiteral("The dedicated server could not be started: %1.")
                                        .arg(QString::fromLocal8Bit(std::strerror(ENOENT)))
                                 << int(HelpTopic::ServerDoesNotStart);
    }
    void launchFailures() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(int, topic);
        Fixture f;
        if (failure == QLatin1String("script")) {
            // A file where the main folder should be: no script can be written there.
            QVERIFY(QDir(f.game.path()).rmdir(QStringLiteral("main")));
            writeFile(f.gameFile("main"), "not a folder");
        } else if (failure == QLatin1String("mode")) {
            // Without any execute permission the start fails with EACCES, and on Linux that holds
            // for root too, so the row works whoever runs the tests.
            QVERIFY(QFile::setPermissions(f.serverPath(), QFile::ReadOwner | QFile::WriteOwner));
        } else {
            QVERIFY(QFile::remove(f.serverPath()));
        }
        f.dialogs.setNextAnswer(QStringLiteral("Online help"));
        f.launch();
        QVERIFY(f.runUntilIdle());
        QCOMPARE(f.dialogs.alerts.size(), 1);
        QCOMPARE(f.dialogs.alerts.at(0).title, QStringLiteral("Cannot launch the server"));
        // Only the script's row still has a %1 to replace; in the others the text stays as it is.
        QCOMPARE(f.dialogs.alerts.at(0).message, message.replace(QStringLiteral("%1"), f.game.path()));
        QCOMPARE(f.dialogs.alerts.at(0).buttons,
                 (QStringList{QStringLiteral("OK"), QStringLiteral("Online help")}));
        QCOMPARE(f.dialogs.openedUrls, QList<QUrl>{helpPageUrl(static_cast<HelpTopic>(topic))});
        verifyIdle(f);
        QVERIFY(!QFile::exists(f.gameFile("simserver-args.txt")));

        // The program goes on: a repaired folder launches.
        if (failure == QLatin1String("script")) {
            QVERIFY(QFile::remove(f.gameFile("main")));
            QVERIFY(QDir(f.game.path()).mkdir(QStringLiteral("main")));
        } else {
            QVERIFY(copyServer(f.serverPath()));
        }
        f.launch();
        f.advance(2s);
        QVERIFY(f.controller->isRunning());
    }

    // A rotation without any map would start the server on a map of no name, which never runs.
    void emptyRotationCannotLaunch() {
        Fixture f;
        f.rotation.setRotation({});
        QVERIFY(f.rotation.mapRotation().isEmpty());
        // Starts from another tab, so that the check below sees the launch itself bring the maps
        // to the front.
        child<QTabWidget>(f.main, "settingsTabs")->setCurrentIndex(0);
        f.launch();
        QCOMPARE(f.dialogs.alerts.size(), 1);
        QCOMPARE(f.dialogs.alerts.at(0).title, QStringLiteral("Cannot launch the server"));
        QCOMPARE(f.dialogs.alerts.at(0).message, QStringLiteral("The map rotation is empty"));
        QCOMPARE(f.dialogs.beeps, 1);
        QVERIFY(child<QTabWidget>(f.main, "settingsTabs")
                    ->currentWidget()
                    ->isAncestorOf(child<QWidget>(f.main, "mapsTab")));
        // Refused before a run was created, unlike the failures above, which end a run. This is
        // why the status line is still empty in the check that follows.
        QVERIFY(!f.controller->currentRun());
        f.advance(2s);
        verifyIdle(f, QString());
        QVERIFY(!QFile::exists(f.gameFile("simserver-args.txt")));

        // With a map the same launch goes ahead.
        f.rotation.setDefaultRotation();
        QVERIFY(!f.rotation.mapRotation().isEmpty());
        f.launch();
        f.advance(2s);
        QVERIFY(f.controller->isRunning());
    }

    // A server that runs the program from this game folder, started by anyone, blocks the launch;
    // the same program run from another folder does not.
    void secondLaunchWhileAServerProcessRuns_data() {
        QTest::addColumn<bool>("openMohaa");
        QTest::addColumn<bool>("sameFolder");
        QTest::newRow("this folder") << false << true;
        QTest::newRow("another folder") << false << false;
        QTest::newRow("OpenMoHAA, this folder") << true << true;
        QTest::newRow("OpenMoHAA, another folder") << true << false;
    }
    void secondLaunchWhileAServerProcessRuns() {
        QFETCH(bool, openMohaa);
        QFETCH(bool, sameFolder);
        Fixture f;
        if (openMohaa)
            QVERIFY(f.useOpenMohaa());
        // Declared here so that the other folder lasts until the process started from it has been
        // dealt with at the end of the test.
        QTemporaryDir otherGame;
        const QString blocker = sameFolder ? f.serverPath() : otherGame.filePath(f.program.fileName);
        // In the same folder the Fixture's own server serves as the blocker, so a copy is needed
        // only for the other one.
        QVERIFY(sameFolder || copyServer(blocker));
        const QString blockerFolder = QFileInfo(blocker).path();
        ChildProcess process(blocker, {}, blockerFolder);
        QCOMPARE(process.start(), QString());
        // A started process may take a moment to appear under its program's name and folder;
        // launching earlier could find nothing and pass or fail by chance.
        QTRY_VERIFY(ProcessList::gameProcessRuns(f.program.fileName, blockerFolder));
        if (!sameFolder) {
            QVERIFY(f.launchAndWait());
            QVERIFY(f.dialogs.alerts.isEmpty());
            QVERIFY(f.controller->runInProgress());
            return;
        }
        f.dialogs.setNextAnswer(QStringLiteral("Online help"));
        f.launch();
        QCOMPARE(f.dialogs.alerts.size(), 1);
        QCOMPARE(f.dialogs.alerts.at(0).title, QStringLiteral("Cannot launch the server"));
        QCOMPARE(f.dialogs.alerts.at(0).message,
                 QStringLiteral("The dedicated server process is already running. Please quit the process."));
        QCOMPARE(f.dialogs.openedUrls, QList<QUrl>{helpPageUrl(HelpTopic::QuitServerProcess)});
        QCOMPARE(f.dialogs.beeps, 1);
        QVERIFY(!f.controller->runInProgress());
        // Refused before anything was written: no script with its password is left behind for the
        // server that is already running.
        QVERIFY(!QFile::exists(ServerScript::path(f.game.path())));
        QVERIFY(child<QPushButton>(f.main, "launchButton")->isEnabled());
    }

    void closingTheManagementWindowStops() {
        Fixture f;
        QVERIFY(f.launchAndWait());
        f.advance(2s);
        // Closing the window is taken as a wish to stop the server. The window itself stays until
        // the run is over, so the administrator can follow the stop.
        f.management.close();
        QVERIFY(f.management.isVisible());
        QVERIFY(f.runUntilIdle());
        QCOMPARE(f.recordedLines().value(0), quittingLine.toLatin1());
        verifyIdle(f);
    }

    void chattyServerKeepsTheConsoleShort() {
        Fixture f;
        writeFile(f.gameFile("simserver-mode.txt"), "flood 4\n");
        // Not launchAndWait(), which waits on the flooded console; the arguments file is enough
        // here.
        f.launch();
        f.advance(3s);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(f.gameFile("simserver-args.txt")), 5000);
        // Let the flood drain through the event loop, as the program would.
        QElapsedTimer timer;
        timer.start();
        // The longest time between two turns of the event loop, in real milliseconds: this is how
        // long the window would have stood still under the flood.
        qint64 longestGap = 0;
        qint64 last = 0;
        while (timer.elapsed() < 3000) {
            QCoreApplication::processEvents();
            const qint64 now = timer.elapsed();
            longestGap = std::max(longestGap, now - last);
            last = now;
        }
        QVERIFY2(longestGap < 500, qPrintable(QString::number(longestGap)));
        QTest::qWait(100);
        QCOMPARE(child<QPlainTextEdit>(f.management, "consoleOutput")->toPlainText(),
                 f.run().console().snapshot());
        // 16384 + 131072 + 1024 = 148480 characters. However much the server prints, the console
        // drops old text instead of growing with it.
        QVERIFY(f.run().console().length() < 16384 + 2 * 65536 + 1024);
    }

    // Another user who may write the game folder plants links where the program writes and
    // deletes: at the launch's wait, before the end's deletion, main itself, main swapped during
    // the run. The links are replaced or left alone; the files they point at are never touched.
    void plantedLinksAreNotFollowed_data() {
        QTest::addColumn<QString>("plant");
        QTest::newRow("script link during the launch wait") << "launch";
        QTest::newRow("script link before the end's deletion") << "end";
        QTest::newRow("main a link") << "main";
        QTest::newRow("main swapped for a link during the run") << "main during run";
    }
    void plantedLinksAreNotFollowed() {
        // Only root may hand a link over to another user, and a link owned by the test's own user
        // would not be the case described.
        if (::geteuid() != 0)
            QSKIP("Needs root: the links are planted as another user (nobody) in a game folder shared with "
                  "them.");
        QFETCH(QString, plant);
        Fixture f;
        // The administrator's own files: a stand-in for ~/.bashrc, and a script of another folder.
        QTemporaryDir home;
        const QString bashrc = home.filePath(QStringLiteral(".bashrc"));
        const QString otherScript = home.filePath(QStringLiteral("mrvsrv.cfg"));
        writeFile(bashrc, "export PATH\n");
        writeFile(otherScript, "kept\n");
        const QString main = f.gameFile("main");
        const QString script = ServerScript::path(f.game.path());
        // main is shared with the other user, who owns what they plant there.
        QCOMPARE(::chmod(QFile::encodeName(main).constData(), 0777), 0);
        // lchown() changes the owner of the link itself; chown() would follow it and give the
        // administrator's file away. 65534 is the user and group nobody.
        const auto plantAsNobody = [](const QString& target, const QString& link) {
            return QFile::link(target, link) &&
                   ::lchown(QFile::encodeName(link).constData(), 65534, 65534) == 0;
        };

        // The link is in place before the launch, so the launch must refuse it: going through it
        // would write the script, password included, into the folder it points at.
        if (plant == QLatin1String("main")) {
            QVERIFY(QDir(f.game.path()).rmdir(QStringLiteral("main")));
            QVERIFY(plantAsNobody(home.path(), main));
            f.dialogs.setNextAnswer(QStringLiteral("OK"));
            f.launch();
            QVERIFY(f.runUntilIdle());
            QCOMPARE(f.dialogs.alerts.size(), 1);
            QCOMPARE(f.dialogs.alerts.at(0).message,
                     QStringLiteral(
                         "%1 is a symbolic link: the start-up script, which holds the rcon password, is "
                         "written only into a real folder main inside the game folder.")
                         .arg(main));
            QVERIFY(!QFile::exists(f.gameFile("simserver-args.txt")));
        } else {
            if (plant == QLatin1String("launch")) {
                // Stops short of launch() so that the link can be planted during the one-second
                // wait; processing events afterwards lets the launch go on and write its script.
                f.controller->launchGameInit();
                QVERIFY(plantAsNobody(bashrc, script));
                QCoreApplication::processEvents();
                QVERIFY(
                    QTest::qWaitFor([&f] { return QFile::exists(f.gameFile("simserver-args.txt")); }, 5000));
                // The script took the link's place.
                QVERIFY(!QFileInfo(script).isSymLink());
                QVERIFY(readLines(script).value(0).startsWith(QStringLiteral("// Created by Morvane")));
                // Neither the group nor others may read the script, although the folder around it
                // is open to them.
                QCOMPARE(QFileInfo(script).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                         QFile::Permissions());
            } else {
                QVERIFY(f.launchAndWait());
                f.advance(2s);
                if (plant == QLatin1String("end")) {
                    // The script's place is taken by a link to .bashrc. The deletion at the end
                    // may remove the link but must not reach the file behind it.
                    QVERIFY(QFile::remove(script));
                    QVERIFY(plantAsNobody(bashrc, script));
                } else {
                    // The folder is moved away and main now leads to home, which holds a
                    // mrvsrv.cfg of its own. A deletion that simply followed the script's path
                    // again would remove that other file.
                    QVERIFY(QFile::rename(main, f.gameFile("main-moved")));
                    QVERIFY(plantAsNobody(home.path(), main));
                }
            }
            f.controller->stopWithoutQuestion();
            QVERIFY(f.runUntilIdle());
        }
        // Checked for each row, whichever way the run went: the contents are unchanged and, below,
        // both files still exist.
        QCOMPARE(readFileText(bashrc), QStringLiteral("export PATH\n"));
        QCOMPARE(readFileText(otherScript), QStringLiteral("kept\n"));
        QVERIFY(QFileInfo::exists(bashrc) && QFileInfo::exists(otherScript));
    }

    // A game folder or main that others may write is said at every launch, in one line.
    void folderOthersMayWriteIsWarned_data() {
        // The path to open up, relative to the game folder: "." is the folder itself, and an empty
        // value leaves the permissions alone and expects no warning.
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("named");
        QTest::newRow("private") << ""
                                 << "";
        QTest::newRow("main") << "main"
                              << "the folder %1/main";
        QTest::newRow("game folder") << "."
                                     << "the game folder %1";
    }
    void folderOthersMayWriteIsWarned() {
        QFETCH(QString, open);
        QFETCH(QString, named);
        Fixture f;
        if (!open.isEmpty())
            QCOMPARE(::chmod(QFile::encodeName(f.game.filePath(open)).constData(), 0777), 0);
        // Two launches of the same program, because the warning belongs to each run's own console
        // and must not be given just the first time. The count of 1 also shows that the second run
        // starts with a fresh console.
        for (int launch = 0; launch < 2; ++launch) {
            QVERIFY(f.launchAndWait());
            const QString console = f.run().console().snapshot();
            QCOMPARE(console.count(QStringLiteral("can be written by other users")), named.isEmpty() ? 0 : 1);
            if (!named.isEmpty())
                QVERIFY(console.contains(QStringLiteral("Warning: ") + named.arg(f.game.path()) +
                                         QStringLiteral(" can be written by other users; ")));
            f.controller->stopWithoutQuestion();
            QVERIFY(f.runUntilIdle());
        }
    }

    // A flood stops growing the run's log at its limit, with one closing line; the next run
    // starts a log of its own.
    void floodStopsTheLogAtItsLimit() {
        Fixture f;
        // The limit is given in mebibytes: 1 stands for the 1024 * 1024 bytes used below.
        f.controller->setConsoleLogLimit([] { return 1; });
        writeFile(f.gameFile("simserver-mode.txt"), "flood 3\n");
        QVERIFY(f.launchAndWait());
        const QString log = f.run().logFilePath();
        QVERIFY(!log.isEmpty());
        const QByteArray closing = ConsoleLog::limitLine(1024 * 1024).toUtf8();
        QVERIFY(QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                return readFileBytes(log).endsWith(closing);
            },
            20000));
        f.controller->stopWithoutQuestion();
        QVERIFY(f.runUntilIdle());
        const QByteArray logged = readFileBytes(log);
        // The closing line may go past the limit, so its length is allowed on top. The lower
        // bound, 4096 bytes below the limit, makes sure the log was not closed long before it was
        // full.
        QVERIFY(logged.size() <= 1024 * 1024 + closing.size());
        QVERIFY(logged.size() > 1024 * 1024 - 4096);
        QVERIFY(logged.endsWith('\n' + closing) || logged == closing);
        QCOMPARE(logged.count(closing), 1);

        // An empty file takes the flood away for the second run, whose log can then be shown to
        // start with the banner and to hold no closing line.
        writeFile(f.gameFile("simserver-mode.txt"), "");
        QVERIFY(f.launchAndWait());
        const QString next = f.run().logFilePath();
        QVERIFY(!next.isEmpty() && next != log);
        f.controller->stopWithoutQuestion();
        QVERIFY(f.runUntilIdle());
        QVERIFY(readFileBytes(next).startsWith(LaunchController::banner().toUtf8()));
        QVERIFY(!readFileBytes(next).contains(closing));
    }

    // A log on a full disk is said once in the console; the run goes on.
    void logThatCannotBeWrittenIsSaidOnce() {
        QTemporaryDir state;
        const QByteArray mount = QFile::encodeName(state.path());
        if (::geteuid() != 0 ||
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=64k"), QStringLiteral("tmpfs"), state.path()}) != 0)
            QSKIP("Needs root to mount a small tmpfs that fills up.");
        // Guards and local objects are undone in reverse order: first the Fixture, which ends its
        // run, then the environment variable, then the mount, and the folder last. Unmounting
        // sooner would fail while the log is still open on it.
        const auto unmount =
            qScopeGuard([&state] { QProcess::execute(QStringLiteral("umount"), {state.path()}); });
        const QByteArray savedState = qgetenv("XDG_STATE_HOME");
        // Puts the program's state folder, and the console log with it, on the small file system,
        // so that 64 KiB of output fill it. It has to be set before the run opens its log.
        qputenv("XDG_STATE_HOME", mount);
        const auto restore = qScopeGuard([&savedState] { qputenv("XDG_STATE_HOME", savedState); });
        Fixture f;
        writeFile(f.gameFile("simserver-mode.txt"), "flood 1\n");
        f.launch();
        // The spy needs a run to listen to, so it comes right after launch() and before the flood
        // has had time to fill the disk.
        QSignalSpy said(&f.run(), &ServerRun::programText);
        const QString failure = QStringLiteral("The console log could not be written: ");
        // Counts the occurrences in the text and not the signals, so a single signal that carried
        // the message twice would be noticed too.
        const auto failures = [&said, &failure] {
            int count = 0;
            for (const QList<QVariant>& line : said)
                count += line.at(0).toString().count(failure);
            return count;
        };
        QVERIFY(QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                return failures() > 0;
            },
            20000));
        QVERIFY(f.controller->isRunning());
        f.controller->stopWithoutQuestion();
        QVERIFY(f.runUntilIdle());
        // Counted again after the run has ended: later writes, and the closing of the log, fail as
        // well but must not repeat the message.
        QCOMPARE(failures(), 1);
        bool named = false;
        for (const QList<QVariant>& line : said)
            named = named || line.at(0).toString().contains(QString::fromLocal8Bit(std::strerror(ENOSPC)));
        QVERIFY(named);
    }
};

QTEST_MAIN(TestLaunch)
#include "test_launch.moc"
