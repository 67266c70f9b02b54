#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "admin/PlayerRecord.h"
#include "app/BanListEditor.h"
#include "app/ConsoleView.h"
#include "app/LaunchController.h"
#include "app/RotationEditor.h"
#include "bans/BanListString.h"
#include "server/ChildProcess.h"
#include "server/ProcessList.h"
#include "server/ServerProgram.h"
#include "server/ServerScript.h"
#include "server/VirtualClock.h"
#include "settings/IntegerReading.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/Spinner.h"
#include "ui/TestDialogs.h"

using namespace std::chrono_literals;

namespace {

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

bool copyServer(const QString& target, QFile::Permissions permissions) {
    QFile::remove(target);
    return QFile::copy(QStringLiteral(MORVANE_SIMSERVER), target) &&
           QFile::setPermissions(target, permissions);
}

const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// The windows, the editors and the controller of one program, over a temporary game folder that
// holds the simulated server under the dedicated server's name.
struct Fixture {
    Fixture()
        : rotation(RotationEditor::Widgets{main.ui.availableMaps, main.ui.selectedMaps, main.ui.addButton,
                                           main.ui.removeButton, main.ui.upButton, main.ui.downButton,
                                           main.ui.defaultButton, main.ui.refreshButton, main.ui.gameType},
                   dialogs, [this] { return game.path(); }),
          banEditor(BanListEditor::Widgets{main.ui.bannedList, main.ui.addIPButton, main.ui.removeIPButton,
                                           main.ui.ipAddress1, main.ui.ipAddress2, main.ui.ipAddress3,
                                           main.ui.ipAddress4},
                    dialogs, bans) {
        QDir(game.path()).mkdir(QStringLiteral("main"));
        copyServer(serverPath(), executable);
        management.useActions(main.serverActions(), main.helpActions());
        rotation.getMapsFromDisk();
        rotation.setDefaultRotation();
        settings.showInMRVServerList = false;
        setBots(QStringLiteral("0"), 8);
        main.ui.serverName->setText(settings.serverName);
        main.show();
        controller = std::make_unique<LaunchController>(LaunchController::Dependencies{
            main,
            management,
            dialogs,
            clock,
            rotation,
            banEditor,
            bans,
            [this] { return currentSettings(); },
            [this] { ++servMessChecks; },
            [this] { return game.path(); },
            [this] { return serverId; },
            [this](const QString& id) { serverId = id; },
            [this](int count) { badges.append(count); },
            [this] { ++edits; },
            // The real test: servers of other tests run from other folders and do not count.
            {},
            [this] { return program; },
        });
    }
    ~Fixture() {
        if (controller->runInProgress()) {
            controller->stopWithoutQuestion();
            // A run that does not end in time must not keep its thread asleep on the clock.
            if (!runUntilIdle())
                clock.release();
        }
    }

    QString serverPath() const { return game.filePath(program.fileName); }
    // The folder's server program becomes an OpenMoHAA server.
    bool useOpenMohaa() {
        QFile::remove(serverPath());
        program = ServerProgram{QStringLiteral("omohaaded"), ServerEngine::OpenMoHAA};
        return copyServer(serverPath(), executable);
    }
    QString gameFile(const char* name) const { return game.filePath(QString::fromLatin1(name)); }
    QStringList input() const { return readLines(gameFile("simserver-input.log")); }
    // The server's log of the lines received, once it has read every line sent so far.
    QStringList receivedInput() const {
        const qsizetype sent = controller->commandChannel().recordedLines().size();
        (void)QTest::qWaitFor([&] { return input().size() >= sent; }, 2000);
        return input();
    }

    void setBots(const QString& bots, int maxPlayers) {
        main.ui.botsLabel->setText(bots);
        main.ui.setMaxPlayers->setValue(maxPlayers);
    }
    ServerSettings currentSettings() const {
        ServerSettings current = settings;
        current.botsLabel = main.ui.botsLabel->text();
        current.setMaxPlayers = main.ui.setMaxPlayers->value();
        current.maxPlayersLabel = QString::number(current.setMaxPlayers);
        return current;
    }

    // Between two steps of the clock: wait until the server has read every line sent so far,
    // then give its answer the moment it needs to arrive in the console.
    void pump() {
        QCoreApplication::processEvents();
        const qsizetype sent = controller->commandChannel().recordedLines().size();
        if (sent > 0 && QFile::exists(gameFile("simserver-args.txt"))) {
            (void)QTest::qWaitFor([&] { return input().size() >= sent || !controller->isRunning(); }, 500);
            QTest::qWait(5);
        }
        QCoreApplication::processEvents();
    }
    void launch() {
        controller->commandChannel().setRecording(true);
        controller->launchGameInit();
    }
    // Launches and waits until the simulated server has started and printed its banner.
    bool launchAndWait() {
        launch();
        const bool started = QTest::qWaitFor(
            [this] {
                QCoreApplication::processEvents();
                return QFile::exists(gameFile("simserver-args.txt")) &&
                       controller->console().length() > LaunchController::banner().size() + 100;
            },
            5000);
        QTest::qWait(20);
        return started;
    }
    void advance(Clock::Duration duration) {
        clock.advanceBy(duration, [this] { pump(); });
    }
    // The limit is generous in virtual time: each step also gives the real server real time to
    // answer, so a loaded machine needs more steps, and a run that ends early returns at once.
    bool runUntilIdle(Clock::Duration limit = 30min) {
        const bool ended =
            clock.advanceUntil([this] { return !controller->runInProgress(); }, limit, [this] { pump(); });
        QCoreApplication::processEvents();
        return ended;
    }
    // Selects the table row that shows the player of the given number.
    void selectPlayer(int number) {
        QTableView* table = management.ui.playerTable;
        table->clearSelection();
        QAbstractItemModel* model = table->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (readInteger(model->index(row, PlayerRecord::Number).data().toString()) == number)
                table->selectRow(row);
        }
    }
    // A mouse click on a column's header, as the administrator sorts the table.
    void clickHeader(int column) {
        QHeaderView* header = management.ui.playerTable->horizontalHeader();
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    }
    QStringList tableColumn(int column) const {
        QStringList texts;
        QAbstractItemModel* model = management.ui.playerTable->model();
        for (int row = 0; row < model->rowCount(); ++row)
            texts.append(model->index(row, column).data().toString());
        return texts;
    }

    QTemporaryDir game;
    VirtualClock clock;
    TestDialogs dialogs;
    BanListString bans;
    MainWindow main;
    ManagementWindow management;
    RotationEditor rotation;
    BanListEditor banEditor;
    ServerSettings settings;
    ServerProgram program;
    QString serverId;
    QList<int> badges;
    int servMessChecks = 0;
    int edits = 0;
    std::unique_ptr<LaunchController> controller;
};

void verifyIdle(Fixture& f) {
    auto& ui = f.main.ui;
    QVERIFY(!f.controller->runInProgress());
    QVERIFY(!f.controller->isRunning());
    QVERIFY(f.main.isVisible());
    QVERIFY(!f.management.isVisible());
    QVERIFY(ui.launchButton->isEnabled());
    QVERIFY(ui.launchMenuItem->isEnabled());
    QVERIFY(!ui.stopMenuItem->isEnabled());
    QVERIFY(ui.fileNewMenuItem->isEnabled());
    QVERIFY(ui.fileOpenMenuItem->isEnabled());
    QVERIFY(ui.fileRecentMenuItem->isEnabled());
    QVERIFY(!ui.mapMenuItem->isEnabled());
    QVERIFY(!ui.talkMenuItem->isEnabled());
    QVERIFY(!ui.kickMenuItem->isEnabled());
    QVERIFY(!ui.banMenuItem->isEnabled());
    QVERIFY(ui.quitMenuItem->isEnabled());
    QVERIFY(ui.prefsMenuItem->isEnabled());
    QVERIFY(ui.checkUpdateMenuItem->isEnabled());
    QVERIFY(!ui.spinner->isSpinning());
    QCOMPARE(ui.statusMessage->text(), QStringLiteral("The server is not running."));
    QVERIFY(!QFile::exists(ServerScript::path(f.game.path())));
    QCOMPARE(f.management.ui.noOfPlayers->text(), QStringLiteral("Please wait while the game starts..."));
}

// A name as the status answer's name column holds it.
QString padded(const char* name) {
    return QString::fromLatin1(name).leftJustified(16);
}

const QString quittingLine = QStringLiteral("say ---- The admin is quitting the server...");

} // namespace

class TestLaunch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Any server-list exchange goes to a closed local port.
        qputenv("MORVANE_SERVER_LIST_URL", "http://127.0.0.1:1/");
    }

    void launchAndStopWithoutPlayers_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("openMohaa");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("offline") << false << false
                                 << QStringList{"+exec", "mrvsrv.cfg", "+set", "net_port", "12203"};
        QTest::newRow("online") << true << false
                                << QStringList{"+exec", "mrvsrv.cfg", "+set",      "net_port",
                                               "12203", "+set",       "dedicated", "2"};
        QTest::newRow("OpenMoHAA, offline")
            << false << true << QStringList{"+set", "com_target_game", "1",    "+exec", "mrvsrv.cfg",
                                            "+set", "net_port",        "12203"};
        QTest::newRow("OpenMoHAA, online")
            << true << true
            << QStringList{"+set",     "com_target_game", "1",    "+exec",     "mrvsrv.cfg", "+set",
                           "net_port", "12203",           "+set", "dedicated", "2"};
    }
    void launchAndStopWithoutPlayers() {
        QFETCH(bool, online);
        QFETCH(bool, openMohaa);
        QFETCH(QStringList, arguments);
        Fixture f;
        f.settings.isOnlineServer = online;
        if (openMohaa)
            QVERIFY(f.useOpenMohaa());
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
        QCOMPARE(f.management.ui.manServerName->text(), f.settings.serverName);
        QCOMPARE(f.management.ui.manServerStatus->text(), QStringLiteral("Launching the server..."));
        QVERIFY(!f.main.ui.launchButton->isEnabled());
        QVERIFY(f.main.ui.stopMenuItem->isEnabled());
        QVERIFY(f.main.ui.kickMenuItem->isEnabled());
        QVERIFY(!f.main.ui.fileOpenMenuItem->isEnabled());
        QVERIFY(!f.main.ui.quitMenuItem->isEnabled());
        QCOMPARE(f.management.ui.mapSelector->itemText(0), QStringLiteral("select a map..."));
        QCOMPARE(f.management.ui.mapSelector->count(),
                 1 + f.rotation.availableMapList().split(QLatin1Char(' '), Qt::SkipEmptyParts).size());

        f.advance(3s);
        QVERIFY(f.controller->isRunning());
        QCOMPARE(f.main.ui.statusMessage->text(), QStringLiteral("The server is running."));
        QCOMPARE(f.management.ui.currentServMess->text(), QStringLiteral("[Waiting to send first message.]"));
        QCOMPARE(readLines(f.gameFile("simserver-args.txt")), arguments);
        QCOMPARE(readLines(f.gameFile("simserver-cwd.txt")).value(0), QDir(f.game.path()).canonicalPath());
        QFile script(f.gameFile("simserver-script.txt"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QCOMPARE(script.readAll(),
                 ServerScript::bytes(f.program.engine, f.currentSettings(), f.rotation.currentGameTypeTag(),
                                     f.rotation.mapRotation()));
        QVERIFY(QFile::exists(ServerScript::path(f.game.path())));

        QTest::qWait(2 * ConsoleView::repaintInterval);
        const QString console = f.management.ui.theText->toPlainText();
        QVERIFY(console.startsWith(LaunchController::banner()));
        QVERIFY(console.size() > LaunchController::banner().size());
        QCOMPARE(console, f.controller->console().snapshot());

        f.controller->quitGame();
        QVERIFY(f.dialogs.alerts.isEmpty());
        QVERIFY(!f.management.ui.manQuitButton->isEnabled());
        QCOMPARE(f.management.ui.manServerStatus->text(),
                 QStringLiteral("Please wait, server is going down..."));
        QVERIFY(f.runUntilIdle());
        const QStringList input = f.input();
        QCOMPARE(input.value(0), quittingLine);
        QCOMPARE(input.value(1), QStringLiteral("quit"));
        QCOMPARE(ended.size(), 1);
        verifyIdle(f);
        QCOMPARE(f.badges.value(f.badges.size() - 1, -1), 0);
        QVERIFY(f.controller->console().snapshot().endsWith(
            QStringLiteral("\nPlease wait, server is going down...\n")));
        QVERIFY(f.dialogs.alerts.isEmpty());
    }

    void pollFillsTableAndStopAsksWithPlayers() {
        Fixture f;
        QVERIFY(f.launchAndWait());
        f.advance(29s);
        QVERIFY(!f.controller->commandChannel().recordedLines().contains("status"));
        f.advance(3s);
        QCOMPARE(f.controller->commandChannel().recordedLines().value(0), QByteArray("status"));
        QCOMPARE(f.management.ui.noOfPlayers->text(), QStringLiteral("3 player(s) and 1 bot(s)"));
        QCOMPARE(f.management.ui.manServerStatus->text(), QStringLiteral("The server is running."));
        QVERIFY(!f.management.ui.manSpinner->isSpinning());
        QVERIFY(!f.management.ui.manCurrentMap->text().isEmpty());
        QVERIFY(!f.management.ui.manCurrentMap->text().startsWith(QStringLiteral("Please wait")));
        QCOMPARE(f.badges.value(f.badges.size() - 1), 4);
        QCOMPARE(f.tableColumn(PlayerRecord::Name).size(), 4);
        QVERIFY(f.tableColumn(PlayerRecord::Name).value(0).startsWith(QStringLiteral("Medic")));
        QCOMPARE(f.controller->playerArray().size(), 4);
        // The leaders, then the last one, right after the status command.
        const QStringList input = f.input();
        const qsizetype status = input.indexOf(QStringLiteral("status"));
        QVERIFY(status >= 0);
        QCOMPARE(input.value(status + 1),
                 QStringLiteral("say ---- %1 is in the lead with 20 kills!!").arg(padded("Medic")));
        QCOMPARE(input.value(status + 2),
                 QStringLiteral("say ---- %1 is last with 5 kills...").arg(padded("Bot_Alpha")));

        f.dialogs.setNextAnswer(QStringLiteral("Cancel"));
        f.controller->quitGame();
        QCOMPARE(f.dialogs.alerts.size(), 1);
        QCOMPARE(f.dialogs.alerts.at(0).title, QStringLiteral("There are players connected"));
        QCOMPARE(f.dialogs.alerts.at(0).message, QStringLiteral("Are you sure you want to kill the server?"));
        QCOMPARE(f.dialogs.alerts.at(0).buttons,
                 (QStringList{QStringLiteral("Cancel"), QStringLiteral("OK")}));
        QVERIFY(f.management.ui.manQuitButton->isEnabled());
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
        writeFile(f.gameFile("simserver-players.txt"), "Medic 20 95 198.51.100.7:1024\n"
                                                       "Rookie 12 60 203.0.113.99:12203\n"
                                                       "Alpha 1 30 192.0.2.1:12203\n"
                                                       "Sniper 12 48 192.0.2.10:12203\n");
        QVERIFY(f.launchAndWait());
        f.advance(32s);
        QCOMPARE(f.controller->playerArray().size(), 4);

        // Sorting the view by score does not reorder the list; the kick still finds the player.
        const QList<PlayerRecord> before = f.controller->playerArray().copy();
        f.clickHeader(PlayerRecord::Score);
        QVERIFY(f.tableColumn(PlayerRecord::Name).value(0).startsWith(QStringLiteral("Alpha")));
        QCOMPARE(f.controller->playerArray().copy(), before);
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
        QCOMPARE(f.controller->playerArray().copy(), before);

        f.selectPlayer(3);
        f.clock.clearOwnerSleeps();
        f.controller->manKickPlayer();
        // A quarter of a second after each line, then half a second before the table is reloaded.
        QCOMPARE(f.clock.ownerSleeps(),
                 (std::vector<Clock::Duration>{Clock::Duration(250ms), Clock::Duration(250ms),
                                               Clock::Duration(500ms)}));
        QStringList input = f.receivedInput();
        QVERIFY(input.contains(QStringLiteral("say ---- The admin is kicking %1...").arg(padded("Sniper"))));
        QCOMPARE(input.last(), QStringLiteral("clientkick 3"));
        QCOMPARE(f.management.ui.manServerStatus->text(), QStringLiteral("Kicked: %1").arg(padded("Sniper")));
        QVERIFY(f.tableColumn(PlayerRecord::Name).contains(QStringLiteral("------- KICKED!")));

        // Two rows selected: nothing happens.
        f.management.ui.playerTable->selectAll();
        const qsizetype sent = f.controller->commandChannel().recordedLines().size();
        f.controller->manKickPlayer();
        f.controller->manBanPlayer();
        QCOMPARE(f.controller->commandChannel().recordedLines().size(), sent);

        // The same address banned twice: the string holds it twice.
        for (int i = 0; i < 2; ++i) {
            f.selectPlayer(0);
            f.dialogs.setNextAnswer(QStringLiteral("OK"));
            f.controller->manBanPlayer();
        }
        QCOMPARE(f.dialogs.alerts.size(), 2);
        QCOMPARE(f.dialogs.alerts.at(0).title, QStringLiteral("This IP (198.51.100.7) will be banned"));
        QCOMPARE(f.dialogs.alerts.at(0).message,
                 QStringLiteral("The player is named: %1\nClick OK to ban this player immediately.")
                     .arg(padded("Medic")));
        QCOMPARE(f.bans.get(), QStringLiteral("198.51.100.7 198.51.100.7"));
        QVERIFY(f.controller->runFlags().banListChanged);
        QVERIFY(!f.receivedInput().contains(QStringLiteral("clientkick 0")));

        f.selectPlayer(2);
        f.dialogs.setNextAnswer(QStringLiteral("Cancel"));
        f.controller->manBanPlayer();
        QCOMPARE(f.bans.get(), QStringLiteral("198.51.100.7 198.51.100.7"));

        // The next poll's auto-kick kicks that player twice, the second time under the marker.
        f.advance(35s);
        input = f.receivedInput();
        QCOMPARE(input.count(QStringLiteral("clientkick 0")), 2);
        QVERIFY(input.contains(
            QStringLiteral("say ---- %1 is AUTO-KICKED because 198.51.100.7 is a banned IP address.")
                .arg(padded("Medic"))));
        QVERIFY(input.contains(QStringLiteral(
            "say ---- --- AUTOKICKED! is AUTO-KICKED because 198.51.100.7 is a banned IP address.")));
        QVERIFY(!input.contains(QStringLiteral("clientkick 2")));

        f.controller->stopWithoutQuestion();
        QVERIFY(f.runUntilIdle());
        QCOMPARE(f.banEditor.banList(),
                 (QStringList{QStringLiteral("198.51.100.7"), QStringLiteral("198.51.100.7")}));
        QVERIFY(f.edits >= 1);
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
        auto& man = f.management.ui;
        const QStringList typed{QStringLiteral("/status"), QStringLiteral("hello all"), QString(),
                                QStringLiteral("one\ntwo")};
        // Return in the field and a click on Send each send the line once.
        for (qsizetype i = 0; i < typed.size(); ++i) {
            man.rconCommandText->setText(typed.at(i));
            if (i == 0)
                QTest::keyClick(man.rconCommandText, Qt::Key_Return);
            else if (i == 1)
                QTest::mouseClick(man.rconSendButton, Qt::LeftButton);
            else
                f.controller->rconCommand();
        }
        QCOMPARE(man.manServerStatus->text(), QStringLiteral("A message was sent by the admin."));
        const QList<QByteArray> lines = f.controller->commandChannel().recordedLines();
        QCOMPARE(lines.mid(0, 4), (QList<QByteArray>{"status", "say hello all", "say ", "say one two"}));

        QVERIFY(!man.mapSelectorButton->isEnabled());
        man.mapSelector->setCurrentIndex(1);
        QVERIFY(man.mapSelectorButton->isEnabled());
        QVERIFY(f.main.ui.mapMenuItem->isEnabled());
        const QString map = man.mapSelector->currentText();
        f.controller->changeMap();
        man.mapSelector->setCurrentIndex(0);
        QVERIFY(!man.mapSelectorButton->isEnabled());
        QVERIFY(!f.main.ui.mapMenuItem->isEnabled());

        man.manSetBotsLabel->setText(QStringLiteral("16"));
        f.dialogs.setNextAnswer(QStringLiteral("Zero bots"));
        f.controller->changeBotsAmount();
        QCOMPARE(f.main.ui.botsLabel->text(), QStringLiteral("0"));
        QCOMPARE(man.manSetBotsLabel->text(), QStringLiteral("0"));
        QCOMPARE(f.controller->commandChannel().recordedLines().mid(4),
                 (QList<QByteArray>{
                     "say ---- The admin is changing the current map...", "map " + map.toLatin1(),
                     "say ---- The admin has changed the number of bots to 0...", "set bot_minplayers 0"}));
    }

    void botsCheck_data() {
        QTest::addColumn<QString>("bots");
        QTest::addColumn<int>("maxPlayers");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<QString>("after");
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
        f.controller->checkBotsValueAction();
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
        QCOMPARE(f.main.ui.botsLabel->text(), after);
    }

    void zeroBotsDuringLaunchReachesTheScript() {
        Fixture f;
        f.setBots(QStringLiteral("16"), 16);
        f.dialogs.setNextAnswer(QStringLiteral("Zero bots"));
        f.launch();
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("More bots than players")});
        QCOMPARE(f.management.ui.manSetBotsLabel->text(), QStringLiteral("0"));
        QFile script(ServerScript::path(f.game.path()));
        QVERIFY(script.open(QIODevice::ReadOnly));
        QVERIFY(script.readAll().contains("set bot_minplayers 0\n"));
    }

    void runEndings_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("quits");
        QTest::newRow("crash") << QByteArray("crash-after 0.2\n") << false << 0;
        QTest::newRow("exit at once") << QByteArray("exit-at-once\n") << false << 0;
        QTest::newRow("ignores quit") << QByteArray("ignore-quit 3\n") << true << 4;
    }
    void runEndings() {
        QFETCH(QByteArray, mode);
        QFETCH(bool, stop);
        QFETCH(int, quits);
        Fixture f;
        writeFile(f.gameFile("simserver-mode.txt"), mode);
        f.launch();
        f.advance(1s);
        if (stop)
            f.controller->quitGame();
        else
            QTest::qWait(400);
        QVERIFY(f.runUntilIdle());
        verifyIdle(f);
        QCOMPARE(f.input().count(QStringLiteral("quit")), quits);
        QVERIFY(f.dialogs.alerts.isEmpty());
    }

    void launchFailures_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("topic");
        QTest::newRow("script cannot be written")
            << "script"
            << "The server configuration file could not be saved." << int(HelpTopic::SavingFiles);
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
            QVERIFY(QFile::setPermissions(f.serverPath(), QFile::ReadOwner | QFile::WriteOwner));
        } else {
            QVERIFY(QFile::remove(f.serverPath()));
        }
        f.dialogs.setNextAnswer(QStringLiteral("Online help"));
        f.launch();
        QVERIFY(f.runUntilIdle());
        QCOMPARE(f.dialogs.alerts.size(), 1);
        QCOMPARE(f.dialogs.alerts.at(0).title, QStringLiteral("Cannot launch the server"));
        QCOMPARE(f.dialogs.alerts.at(0).message, message);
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
            QVERIFY(copyServer(f.serverPath(), executable));
        }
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
        QTemporaryDir otherGame;
        const QString blocker = sameFolder ? f.serverPath() : otherGame.filePath(f.program.fileName);
        QVERIFY(sameFolder || copyServer(blocker, executable));
        const QString blockerFolder = QFileInfo(blocker).path();
        ChildProcess process(blocker, {}, blockerFolder);
        QCOMPARE(process.start(), QString());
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
        QVERIFY(!QFile::exists(ServerScript::path(f.game.path())));
        QVERIFY(f.main.ui.launchButton->isEnabled());
    }

    void closingTheManagementWindowStops() {
        Fixture f;
        QVERIFY(f.launchAndWait());
        f.advance(2s);
        f.management.close();
        QVERIFY(f.management.isVisible());
        QCOMPARE(f.controller->commandChannel().recordedLines().value(0), quittingLine.toLatin1());
        QVERIFY(f.runUntilIdle());
        verifyIdle(f);
    }

    void chattyServerKeepsTheConsoleShort() {
        Fixture f;
        writeFile(f.gameFile("simserver-mode.txt"), "flood 4\n");
        f.launch();
        f.advance(3s);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(f.gameFile("simserver-args.txt")), 5000);
        // Let the flood drain through the event loop, as the program would.
        QElapsedTimer timer;
        timer.start();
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
        QCOMPARE(f.management.ui.theText->toPlainText(), f.controller->console().snapshot());
        QVERIFY(f.controller->console().length() < 16384 + 2 * 65536 + 1024);
    }
};

QTEST_MAIN(TestLaunch)
#include "test_launch.moc"
