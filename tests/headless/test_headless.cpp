#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <plist/plist.h>
#include <sys/stat.h>

#include "TestHttpServer.h"
#include "app/CommandLine.h"
#include "app/LaunchConfig.h"
#include "app/Preferences.h"
#include "app/StatusFile.h"
#include "server/RestartGuard.h"
#include "settings/ConfigDocument.h"
#include "settings/DocumentBanList.h"
#include "settings/SettingsDefaults.h"
#include "settings/SliderRanges.h"
#include "ui/MainWindow.h"

namespace {

// A port nobody listens on: any server-list exchange a test does not expect fails at once.
const QByteArray closedListService = "http://127.0.0.1:9/";

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The same property list in Apple's binary format.
QByteArray binaryPropertyList(const QByteArray& xml) {
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    const QByteArray bytes(data, qsizetype(length));
    plist_to_bin_free(data);
    plist_free(root);
    return bytes;
}

int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// A configuration for the tests: the objective type with a rotation of two maps, no server-list
// entry, and the given ban list.
ServerSettings testSettings(const QStringList& banList = {}) {
    ServerSettings settings = newConfiguration(QStringLiteral("installation-password"));
    settings.serverName = QStringLiteral("Headless test");
    settings.setRconPass = QStringLiteral("document-password");
    settings.showInMRVServerList = false;
    settings.gameType = 3;
    settings.selectedMapArray = {QStringLiteral("obj/obj_team1"), QStringLiteral("obj/obj_team2")};
    settings.banListArray = banList;
    settings.enableAutoKick = true;
    return settings;
}

// A game folder holding the simulated server as mohaas_server, a configuration document, the
// preferences of a user of its own, and the real program started on them without any display.
class Headless {
public:
    Headless() {
        QDir(dir.path()).mkpath(QStringLiteral("game/main"));
        QDir(dir.path()).mkpath(QStringLiteral("config/MORV"));
        QFile::copy(QStringLiteral(MORVANE_SIMSERVER), gameFile("mohaas_server"));
        QFile::setPermissions(gameFile("mohaas_server"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        preferences().setValue(QString::fromLatin1(Preferences::gameAppPathKey), gameFolder());
        environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("MORVANE_SERVER_LIST_URL"), QString::fromLatin1(closedListService));
    }
    ~Headless() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString gameFolder() const { return dir.filePath(QStringLiteral("game")); }
    QString gameFile(const char* name) const { return gameFolder() + u'/' + QString::fromLatin1(name); }
    QString document() const { return dir.filePath(QStringLiteral("server.mrvsrv")); }
    QString statusFile() const { return dir.filePath(QStringLiteral("status.json")); }
    QString scriptPath() const { return gameFile("main/mrvsrv.cfg"); }
    Preferences preferences() const {
        return Preferences(dir.filePath(QStringLiteral("config/MORV/Morvane.conf")));
    }
    QStringList serverInput() const { return readLines(gameFile("simserver-input.log")); }

    bool writeDocument(const ServerSettings& settings) {
        return bool(writeConfigDocument(document(), settings, QStringLiteral(MORVANE_VERSION)));
    }

    void start(const QStringList& arguments) {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(MORVANE_EXECUTABLE), arguments);
    }
    // The usual run: the document, a status file and a poll every second.
    void startRun() {
        start({QStringLiteral("--headless"), QStringLiteral("--status-file"), statusFile(),
               QStringLiteral("--poll-interval"), QStringLiteral("1000"), document()});
    }

    QString standardOutput() {
        out += process.readAllStandardOutput();
        return QString::fromLocal8Bit(out);
    }
    QString standardError() {
        err += process.readAllStandardError();
        return QString::fromLocal8Bit(err);
    }
    bool waitForError(const QString& text, int timeout = 20000) {
        return QTest::qWaitFor([&] { return standardError().contains(text); }, timeout);
    }
    bool waitForOutput(const QString& text, int timeout = 20000) {
        return QTest::qWaitFor([&] { return standardOutput().contains(text); }, timeout);
    }
    bool waitForServerLine(const std::function<bool(const QString&)>& matches, int timeout = 20000) {
        return QTest::qWaitFor(
            [&] {
                const QStringList lines = serverInput();
                return std::any_of(lines.begin(), lines.end(), matches);
            },
            timeout);
    }
    qsizetype statusLines() {
        static const QRegularExpression line(
            QStringLiteral(
                "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  \\S+  \\d+ player\\(s\\) and \\d+ bot\\(s\\)$"),
            QRegularExpression::MultilineOption);
        qsizetype count = 0;
        for (auto match = line.globalMatch(standardError()); match.hasNext(); match.next())
            ++count;
        return count;
    }
    bool waitForStatusLines(qsizetype count, int timeout = 20000) {
        return QTest::qWaitFor([&] { return statusLines() >= count; }, timeout);
    }
    // Sends the signal and waits for the program to end; its exit status, or -1.
    int endWith(int signalNumber, int timeout = 30000) {
        ::kill(pid_t(process.processId()), signalNumber);
        if (!process.waitForFinished(timeout) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        standardOutput();
        standardError();
        return process.exitCode();
    }

    QTemporaryDir dir;
    QProcessEnvironment environment;
    QProcess process;

private:
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestHeadless : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- a whole run

    void runsAServerWithoutADisplay() {
        Headless h;
        QVERIFY(h.writeDocument(testSettings({QStringLiteral("198.51.100.7")})));
        h.startRun();

        QVERIFY2(h.waitForStatusLines(1), qPrintable(h.standardError()));
        QVERIFY(h.standardError().contains(QStringLiteral("  obj/obj_team1  3 player(s) and 1 bot(s)\n")));
        // The start-up script and the launch as the window makes them.
        const QString script = QString::fromLatin1(readBytes(h.gameFile("simserver-script.txt")));
        QVERIFY(script.contains(QStringLiteral("set sv_hostname \"Headless test\"\n")));
        QVERIFY(script.contains(QStringLiteral("set rconPassword \"document-password\"\n")));
        QVERIFY(script.contains(QStringLiteral("set g_gametype 4\n")));
        QVERIFY(script.contains(QStringLiteral("seta sv_maplist \"obj/obj_team1 obj/obj_team2\"\n")));
        QCOMPARE(readLines(h.gameFile("simserver-args.txt")),
                 (QStringList{"+exec", "mrvsrv.cfg", "+set", "net_port", "12203", "+set", "dedicated", "2"}));
        QVERIFY(h.waitForOutput(QStringLiteral("Server spawned map obj/obj_team1")));
        QVERIFY(h.standardOutput().startsWith(QStringLiteral("MoH:Spearhead server run by Morvane")));

        // The status file of the poll.
        const QJsonObject status = QJsonDocument::fromJson(readBytes(h.statusFile())).object();
        QCOMPARE(status.value(QStringLiteral("map")).toString(), QStringLiteral("obj/obj_team1"));
        QCOMPARE(status.value(QStringLiteral("players")).toInt(-1), 3);
        QCOMPARE(status.value(QStringLiteral("bots")).toInt(-1), 1);
        const QJsonArray clients = status.value(QStringLiteral("clients")).toArray();
        QCOMPARE(clients.size(), 4);
        QCOMPARE(clients.at(0).toObject(),
                 (QJsonObject{{QStringLiteral("number"), 1},
                              {QStringLiteral("name"), QStringLiteral("Medic")},
                              {QStringLiteral("score"), 20},
                              {QStringLiteral("ping"), 95},
                              {QStringLiteral("address"), QStringLiteral("198.51.100.7")},
                              {QStringLiteral("bot"), false}}));
        QCOMPARE(clients.at(3).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Bot_Alpha"));
        QVERIFY(clients.at(3).toObject().value(QStringLiteral("ping")).isNull());
        QVERIFY(clients.at(3).toObject().value(QStringLiteral("bot")).toBool());

        // The document's ban list kicks Medic (client 1) after the poll.
        QVERIFY(
            h.waitForServerLine([](const QString& line) { return line == QLatin1String("clientkick 1"); }));

        // A line typed on standard input is said to all players; the end of the input ends nothing.
        h.process.write("Hello from the terminal\n");
        QVERIFY(h.waitForServerLine([](const QString& line) {
            return line.startsWith(QLatin1String("say")) &&
                   line.contains(QLatin1String("Hello from the terminal"));
        }));
        h.process.closeWriteChannel();
        const qsizetype polled = h.statusLines();
        QVERIFY(h.waitForStatusLines(polled + 1));
        QVERIFY(h.standardError().contains(QStringLiteral("  obj/obj_team1  2 player(s) and 1 bot(s)\n")));
        QCOMPARE(h.process.state(), QProcess::Running);

        QCOMPARE(h.endWith(SIGTERM), 0);
        QCOMPARE(h.serverInput().constLast(), QStringLiteral("quit"));
        QVERIFY(!QFile::exists(h.scriptPath()));
        QVERIFY(!QFile::exists(h.statusFile()));
        // No ban was made by hand, so the document is as it was.
        QCOMPARE(readConfigDocumentFile(h.document())->stringArray(QStringLiteral("banList")),
                 QStringList{QStringLiteral("198.51.100.7")});
    }

    // A poll without players to show says why, in the status line and the status file, and
    // nothing of an older poll stays there as if it were now.
    void pollWithoutAnAnswerSaysWhy_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QString>("status");
        QTest::newRow("silent server") << QByteArray("status-delay 60\n") << QByteArray()
                                       << "No answer from the server since \\d\\d:\\d\\d:\\d\\d";
        QTest::newRow("engine without a map")
            << QByteArray() << QByteArray("/killserver\n") << "Server is not running\\.";
    }
    void pollWithoutAnAnswerSaysWhy() {
        QFETCH(QByteArray, mode);
        QFETCH(QByteArray, typed);
        QFETCH(QString, status);
        Headless h;
        writeBytes(h.gameFile("simserver-mode.txt"), mode);
        QVERIFY(h.writeDocument(testSettings({})));
        h.startRun();
        if (!typed.isEmpty()) {
            QVERIFY2(h.waitForStatusLines(1), qPrintable(h.standardError()));
            h.process.write(typed);
        }
        const QRegularExpression line(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  (%1)$").arg(status),
            QRegularExpression::MultilineOption);
        QVERIFY2(QTest::qWaitFor([&] { return line.match(h.standardError()).hasMatch(); }, 20000),
                 qPrintable(h.standardError()));
        const QString said = line.match(h.standardError()).captured(1);
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QJsonObject file = QJsonDocument::fromJson(readBytes(h.statusFile())).object();
                return file.value(QStringLiteral("status")).toString() == said;
            },
            5000));
        const QJsonObject file = QJsonDocument::fromJson(readBytes(h.statusFile())).object();
        QCOMPARE(file.value(QStringLiteral("clients")).toArray().size(), 0);
        QCOMPARE(file.value(QStringLiteral("players")).toInt(-1), 0);
        QCOMPARE(h.endWith(SIGTERM), 0);
    }

    // The status file gives each client as the server showed it: the name as sent (leading
    // blanks kept, the column's padding gone) and the server's word for a client connecting.
    void statusFileKeepsWhatTheServerShowed() {
        const QList<PlayerRecord> records{{"  0", "CNCT", "    0", " Sniper  x      ", "192.0.2.10"},
                                          {"  1", "  48", "   12", "Medic           ", "198.51.100.7"},
                                          {"  2", "ZMBI", "    3", "Gone            ", "192.0.2.20"}};
        const ServerRun::Players players{QStringLiteral("dm/mohdm1"),
                                         QStringLiteral("3 player(s) and 0 bot(s)"), 3, records};
        const QJsonObject status =
            QJsonDocument::fromJson(StatusFile::json(players, QDateTime::currentDateTime())).object();
        QCOMPARE(status.value(QStringLiteral("status")).toString(), QStringLiteral("The server is running."));
        const QJsonArray clients = status.value(QStringLiteral("clients")).toArray();
        QCOMPARE(clients.size(), 3);
        QCOMPARE(clients.at(0).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral(" Sniper  x"));
        QCOMPARE(clients.at(0).toObject().value(QStringLiteral("ping")).toString(), QStringLiteral("CNCT"));
        QCOMPARE(clients.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Medic"));
        QCOMPARE(clients.at(1).toObject().value(QStringLiteral("ping")).toInt(-1), 48);
        QCOMPARE(clients.at(2).toObject().value(QStringLiteral("ping")).toString(), QStringLiteral("ZMBI"));
    }

    void signalsStopTheServer_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalsStopTheServer() {
        QFETCH(int, signalNumber);
        Headless h;
        QVERIFY(h.writeDocument(testSettings()));
        h.startRun();
        QVERIFY2(h.waitForError(QStringLiteral("The server is running.")), qPrintable(h.standardError()));
        QVERIFY(QTest::qWaitFor(
            [&] { return !h.serverInput().isEmpty() || QFile::exists(h.gameFile("simserver-input.log")); },
            10000));

        QCOMPARE(h.endWith(signalNumber), 0);
        const QStringList input = h.serverInput();
        QVERIFY(input.size() >= 2);
        QCOMPARE(input.at(input.size() - 2),
                 QStringLiteral("say \"---- The admin is quitting the server...\""));
        QCOMPARE(input.constLast(), QStringLiteral("quit"));
        QVERIFY(!QFile::exists(h.scriptPath()));
        QVERIFY(h.standardError().contains(QStringLiteral("The server is not running.")));
    }

    void banFromStandardInputIsSavedIntoTheDocument() {
        Headless h;
        QVERIFY(h.writeDocument(testSettings({QStringLiteral("203.0.113.5")})));
        // Whatever else the document holds stays, an entry of another program included.
        QByteArray bytes = readBytes(h.document());
        bytes.replace("<dict>", "<dict>\n\t<key>note</key>\n\t<string>kept as it is</string>");
        QVERIFY(writeBytes(h.document(), bytes));
        QVERIFY(QFile::setPermissions(h.document(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const LoadedDocument before = *readConfigDocumentFile(h.document());
        h.startRun();
        QVERIFY2(h.waitForStatusLines(1), qPrintable(h.standardError()));

        h.process.write("!ban 9\n!ban 3\n!ban 0\n");
        QVERIFY(h.waitForError(QStringLiteral("BANNED: Sniper")));
        QVERIFY(h.standardError().contains(
            QStringLiteral("morvane: there is no client 9 in the last status.\n")));
        QVERIFY(h.standardError().contains(QStringLiteral("morvane: client 3 has no address to ban.\n")));
        QVERIFY(h.waitForServerLine([](const QString& line) {
            return line.contains(QLatin1String("Sniper")) && line.contains(QLatin1String("BANNED"));
        }));
        // The next poll's auto-kick takes the new address.
        QVERIFY(
            h.waitForServerLine([](const QString& line) { return line == QLatin1String("clientkick 0"); }));
        QVERIFY(!h.serverInput().contains(QStringLiteral("!ban 0")));
        // Saved at once, not only at the end: a run killed now keeps the ban.
        QTRY_COMPARE(readConfigDocumentFile(h.document())->stringArray(QStringLiteral("banList")),
                     (QStringList{QStringLiteral("203.0.113.5"), QStringLiteral("192.0.2.10")}));

        QCOMPARE(h.endWith(SIGINT), 0);
        QCOMPARE(h.standardError().count(QStringLiteral("The ban list was saved into")), 1);
        const std::optional<LoadedDocument> after = readConfigDocumentFile(h.document());
        QVERIFY(after);
        QCOMPARE(after->stringArray(QStringLiteral("banList")),
                 (QStringList{QStringLiteral("203.0.113.5"), QStringLiteral("192.0.2.10")}));
        for (const QString& key : documentKeys()) {
            if (key != QLatin1String("banList")) {
                QCOMPARE(after->string(key), before.string(key));
                QCOMPARE(after->stringArray(key), before.stringArray(key));
            }
        }
        QVERIFY(readBytes(h.document()).contains("<key>note</key>"));
        QCOMPARE(modeOf(h.document()), 0640);
    }

    void serverListIdIsKept() {
        TestHttpServer web;
        TestHttpServer::Reply accepted;
        accepted.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        "<key>success</key><string>yes</string><key>id</key><string>srv-9</string>"
                        "</dict></plist>\n";
        web.setStandingReply(accepted);
        Headless h;
        h.environment.insert(QStringLiteral("MORVANE_SERVER_LIST_URL"), QString::fromLatin1(web.baseUrl()));
        h.preferences().setServerID(QStringLiteral("old"));
        ServerSettings settings = testSettings();
        settings.showInMRVServerList = true;
        QVERIFY(h.writeDocument(settings));
        h.startRun();
        QVERIFY2(h.waitForError(QStringLiteral("The server is running.")), qPrintable(h.standardError()));
        QCOMPARE(h.endWith(SIGTERM), 0);

        QCOMPARE(h.preferences().serverID(), QStringLiteral("srv-9"));
        const QList<QByteArray> targets = web.requestTargets();
        QCOMPARE(targets.size(), 2);
        QVERIFY(targets.at(0).contains("mode=signon&id=old&"));
        QVERIFY(targets.at(1).contains("mode=signoff&id=srv-9&"));
    }

    // ---- starts that are refused

    void refusedStart_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString doc = QStringLiteral("DOC");
        const QString headless = QStringLiteral("--headless");
        QTest::newRow("unknown option") << QStringList{headless, QStringLiteral("--fast"), doc} << "" << 2
                                        << "morvane: Unknown option 'fast'.";
        QTest::newRow("option without its value")
            << QStringList{headless, doc, QStringLiteral("--status-file")} << "" << 2
            << "morvane: Missing value after '--status-file'.";
        QTest::newRow("no document") << QStringList{headless} << "" << 2
                                     << "morvane: --headless runs the server of one configuration document "
                                        "(FILE.mrvsrv).";
        QTest::newRow("two documents") << QStringList{headless, doc, doc} << "" << 2
                                       << "morvane: --headless runs the server of one configuration document "
                                          "(FILE.mrvsrv).";
        QTest::newRow("a headless option for the windows")
            << QStringList{QStringLiteral("--game-folder"), QStringLiteral("/tmp"), doc} << "" << 2
            << "morvane: --game-folder and --status-file go with --headless.";
        QTest::newRow("the windows without a display")
            << QStringList{doc} << "" << 2
            << "morvane: no display to show the windows on; to run a server without a desktop, use "
               "morvane --headless FILE.mrvsrv (see morvane --help)";
        QTest::newRow("missing document") << QStringList{headless, doc} << "none" << 2
                                          << "morvane: cannot read DOC: there is no such document.";
        QTest::newRow("damaged document") << QStringList{headless, doc} << "damaged" << 2
                                          << "morvane: cannot read DOC: the document is damaged.";
        QTest::newRow("folder for a document") << QStringList{headless, doc} << "folder" << 2
                                               << "morvane: cannot read DOC: there is no such document.";
        QTest::newRow("game folder without a server")
            << QStringList{headless, QStringLiteral("--game-folder"), QStringLiteral("GAME/main"), doc} << ""
            << 1
            << "morvane: the dedicated server executable \"mohaas_server\" is not in the game folder "
               "GAME/main.";
        QTest::newRow("server not executable")
            << QStringList{headless, doc} << "mode 0644" << 1
            << "morvane: GAME/mohaas_server is not executable: its mode must "
               "be 0755.";
    }
    void refusedStart() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, prepare);
        QFETCH(int, status);
        QFETCH(QString, message);
        Headless h;
        if (prepare == QLatin1String("damaged"))
            QVERIFY(writeBytes(h.document(), "<?xml version=\"1.0\"?><plist><array>"));
        else if (prepare == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(h.document()));
        else if (prepare != QLatin1String("none"))
            QVERIFY(h.writeDocument(testSettings()));
        if (prepare == QLatin1String("mode 0644"))
            QVERIFY(QFile::setPermissions(h.gameFile("mohaas_server"), QFile::ReadOwner | QFile::WriteOwner |
                                                                           QFile::ReadGroup |
                                                                           QFile::ReadOther));
        for (QString& argument : arguments)
            argument.replace(QLatin1String("DOC"), h.document())
                .replace(QLatin1String("GAME"), h.gameFolder());
        message.replace(QLatin1String("DOC"), h.document()).replace(QLatin1String("GAME"), h.gameFolder());

        h.start(arguments);
        QVERIFY(h.process.waitForFinished(20000));
        QCOMPARE(h.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(h.process.exitCode(), status);
        QCOMPARE(h.standardError(), message + u'\n');
        QCOMPARE(h.standardOutput(), QString());
        QVERIFY(!QFile::exists(h.gameFile("simserver-args.txt")));
        QVERIFY(!QFile::exists(h.scriptPath()));
    }

    void serverThatCannotRunEndsWithStatusOne() {
        Headless h;
        QVERIFY(h.writeDocument(testSettings()));
        QVERIFY(writeBytes(h.gameFile("mohaas_server"), "not a program\n"));
        h.startRun();
        QVERIFY(h.process.waitForFinished(30000));
        QCOMPARE(h.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(h.process.exitCode(), 1);
        QVERIFY2(h.standardError().contains(
                     QStringLiteral("morvane: The dedicated server could not be started: ")),
                 qPrintable(h.standardError()));
        QVERIFY(!QFile::exists(h.scriptPath()));
    }

    void serverThatKeepsCrashingEndsWithStatusOne() {
        Headless h;
        QVERIFY(h.writeDocument(testSettings()));
        QVERIFY(writeBytes(h.gameFile("simserver-mode.txt"), "exit-at-once\n"));
        h.startRun();
        // Started three times, five seconds apart; then the guard gives up.
        QVERIFY(h.process.waitForFinished(60000));
        QCOMPARE(h.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(h.process.exitCode(), 1);
        const QString output = h.standardOutput();
        QCOMPARE(output.count(QStringLiteral("The server ended unexpectedly (exit status 1)")), 3);
        QCOMPARE(output.count(QStringLiteral("---------- The server was started again at ")), 2);
        QVERIFY(output.contains(RestartGuard::gaveUpLine()));
        QVERIFY(!QFile::exists(h.scriptPath()));
    }

    void helpListsTheOptions() {
        Headless h;
        h.start({QStringLiteral("--help")});
        QVERIFY(h.process.waitForFinished(20000));
        QCOMPARE(h.process.exitCode(), 0);
        const QString help = h.standardOutput();
        for (const char* option : {"--headless", "--game-folder <DIR>", "--status-file <PATH>",
                                   "--history <QUERY>", "--help", "--version"})
            QVERIFY2(help.contains(QString::fromLatin1(option)), option);
        // Neither the test's short poll nor the toolkit's options are offered.
        QVERIFY(!help.contains(QStringLiteral("--poll-interval")));
        QVERIFY(!help.contains(QStringLiteral("platform")));
    }

    // ---- the pieces

    void commandLineModes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("documents");
        using M = CommandLine::Mode;
        const QString doc = QStringLiteral("a.mrvsrv");
        QTest::newRow("nothing") << QStringList{} << int(M::Windows) << QStringList{};
        QTest::newRow("documents") << QStringList{doc, QStringLiteral("b.mrvsrv")} << int(M::Windows)
                                   << QStringList{doc, QStringLiteral("b.mrvsrv")};
        QTest::newRow("the toolkit's options")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("-reverse"),
                           doc}
            << int(M::Windows) << QStringList{doc};
        QTest::newRow("headless") << QStringList{QStringLiteral("--headless"), doc} << int(M::Headless)
                                  << QStringList{doc};
        QTest::newRow("headless, one dash")
            << QStringList{QStringLiteral("-headless"), doc} << int(M::Headless) << QStringList{doc};
        QTest::newRow("a document named like an option")
            << QStringList{QStringLiteral("--headless"), QStringLiteral("--"), QStringLiteral("--x.mrvsrv")}
            << int(M::Headless) << QStringList{QStringLiteral("--x.mrvsrv")};
        QTest::newRow("help") << QStringList{QStringLiteral("-h")} << int(M::Help) << QStringList{};
        QTest::newRow("help over headless")
            << QStringList{QStringLiteral("--headless"), QStringLiteral("--help")} << int(M::Help)
            << QStringList{};
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << int(M::Version)
                                 << QStringList{};
        QTest::newRow("history") << QStringList{QStringLiteral("--history"), QStringLiteral("Sniper")}
                                 << int(M::History) << QStringList{};
        QTest::newRow("history takes no document")
            << QStringList{QStringLiteral("--history"), QStringLiteral("Sniper"), doc} << int(M::Error)
            << QStringList{doc};
        QTest::newRow("no poll interval")
            << QStringList{QStringLiteral("--headless"), QStringLiteral("--poll-interval"),
                           QStringLiteral("0"), doc}
            << int(M::Error) << QStringList{doc};
    }
    void commandLineModes() {
        QFETCH(QStringList, arguments);
        QFETCH(int, mode);
        QFETCH(QStringList, documents);
        const CommandLine commandLine(QStringList{QStringLiteral("morvane")} + arguments);
        QCOMPARE(int(commandLine.mode()), mode);
        QCOMPARE(commandLine.documents(), documents);
    }

    void banListReplacementKeepsTheRest_data() {
        QTest::addColumn<bool>("binary");
        QTest::newRow("XML") << false;
        QTest::newRow("binary") << true;
    }
    void banListReplacementKeepsTheRest() {
        QFETCH(bool, binary);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("server.mrvsrv"));
        const ServerSettings settings = testSettings({QStringLiteral("203.0.113.5")});
        QByteArray bytes = configDocumentBytes(settings, QStringLiteral("0.9"));
        if (binary) {
            bytes = binaryPropertyList(bytes);
            QVERIFY(bytes.startsWith("bplist00"));
        }
        QVERIFY(writeBytes(path, bytes));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

        const QStringList banList{QStringLiteral("203.0.113.5"), QStringLiteral("192.0.2.10")};
        QCOMPARE(replaceDocumentBanList(path, banList), QString());
        QCOMPARE(readBytes(path).startsWith("bplist00"), binary);
        QCOMPARE(modeOf(path), 0640);
        ServerSettings expected = settings;
        expected.banListArray = banList;
        ServerSettings read = newConfiguration(QStringLiteral("installation-password"));
        applyDocument(*readConfigDocumentFile(path), read, 6);
        QCOMPARE(read, expected);
        QCOMPARE(readConfigDocumentFile(path)->version(), QStringLiteral("0.9"));

        // A document that has become damaged is left as it is.
        QVERIFY(writeBytes(path, "damaged"));
        QVERIFY(!replaceDocumentBanList(path, banList).isEmpty());
        QCOMPARE(readBytes(path), QByteArray("damaged"));
    }

    void launchSettingsKeepSlidersInRange() {
        LoadedDocument document;
        document.setString(QStringLiteral("netPortLabel"), QStringLiteral("80"));
        document.setString(QStringLiteral("maxPlayersLabel"), QStringLiteral("500"));
        document.setString(QStringLiteral("fragLimitLabel"), QStringLiteral("-3"));
        const ServerSettings settings = launchSettingsOf(document, QStringLiteral("installation-password"));
        QCOMPARE(settings.setNetPort, 1024);
        QCOMPARE(settings.setMaxPlayers, 64);
        QCOMPARE(settings.setFragLimit, 0);
        // The fields keep the document's texts, as the window's do.
        QCOMPARE(settings.netPortLabel, QStringLiteral("80"));
        QCOMPARE(settings.setRconPass, QStringLiteral("installation-password"));
    }

    void sliderRangesAreTheWindowsOwn() {
        MainWindow window;
        const QList<QSlider*> sliders = window.findChildren<QSlider*>();
        QCOMPARE(qsizetype(sliderRanges().size()), sliders.size());
        for (const SliderRange& range : sliderRanges()) {
            const QSlider* slider = window.findChild<QSlider*>(QString::fromLatin1(range.slider));
            QVERIFY2(slider, range.slider);
            QCOMPARE(slider->minimum(), range.minimum);
            QCOMPARE(slider->maximum(), range.maximum);
        }
    }

    void serviceUnitPassesTheInitSystemsCheck() {
        const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
        if (analyze.isEmpty())
            QSKIP("systemd-analyze is not installed");
        QString unit = QString::fromUtf8(readBytes(QStringLiteral(MORVANE_SERVICE_TEMPLATE)));
        QVERIFY(unit.contains(QStringLiteral(
            "ExecStart=@MORVANE_BINDIR@/morvane --headless --game-folder /srv/morvane/%i --status-file "
            "%t/morvane/%i/status.json /etc/morvane/%i.mrvsrv\n")));
        unit.replace(QStringLiteral("@MORVANE_BINDIR@"),
                     QFileInfo(QStringLiteral(MORVANE_EXECUTABLE)).absolutePath());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("morvane@eu1.service"));
        QVERIFY(writeBytes(path, unit.toUtf8()));

        QProcess verify;
        verify.start(analyze, {QStringLiteral("verify"), path});
        QVERIFY(verify.waitForFinished(60000));
        const QString complaints = QString::fromLocal8Bit(verify.readAllStandardError());
        QVERIFY2(verify.exitCode() == 0, qPrintable(complaints));
        // A setting the init system cannot parse is only warned about.
        QVERIFY2(!complaints.contains(QStringLiteral("morvane@")), qPrintable(complaints));
    }
};

QTEST_MAIN(TestHeadless)
#include "test_headless.moc"
