/*
 * Runs the simulated game server as a child process and checks that it answers as the real engines
 * do. The helper class installs it in a temporary game folder, writes commands to its standard
 * input and gathers its standard error in one growing console text. Tests compare that text, or
 * the files the program leaves in its folder, with expected bytes. start() has to succeed before
 * anything is sent, and the tests that compare the input and chat logs call quitQuietly() first,
 * so that the program has finished writing.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "AdminTests.h"
#include "TestFiles.h"
#include "admin/SayLine.h"
#include "admin/StatusParser.h"

namespace {

// Every word is an argument of its own; the "one argument per command" row below shows that the
// same words joined leave the server not running.
const QStringList openMohaaArguments{"+set", "com_target_game", "1", "+exec", "mrvsrv.cfg"};

// The simulated server in a game folder of its own, its console read from standard error.
class SimulatedServer {
public:
    bool start(const QString& executableName, const QStringList& arguments, const QByteArray& mode = {},
               const QByteArray& players = {}) {
        // The installation comes first because the script is written into its "main" folder, and
        // all files must be there before the process starts. Mode and players are written only
        // when given. The map named in the script is the one later seen in the status answer.
        // False means that a step of the setup or the start failed.
        const QString executable = game.filePath(executableName);
        if (!game.isValid() || !installSimulatedServer(game.path(), {.program = executableName}) ||
            !write(QStringLiteral("main/mrvsrv.cfg"), "seta sv_hostname \"Test\"\nmap \"obj/obj_team1\"\n") ||
            (!mode.isEmpty() && !write(QStringLiteral("simserver-mode.txt"), mode)) ||
            (!players.isEmpty() && !write(QStringLiteral("simserver-players.txt"), players)))
            return false;
        process.setWorkingDirectory(game.path());
        // waitForReadyRead() watches the current read channel, so without this it would wait for
        // standard output, which is expected to stay empty.
        process.setReadChannel(QProcess::StandardError);
        process.start(executable, arguments);
        return process.waitForStarted(10000);
    }
    ~SimulatedServer() {
        if (process.state() != QProcess::NotRunning) {
            // Closing the input lets the server end by itself; after ten seconds it is killed. The
            // last wait collects a killed process before the temporary folder is removed, and
            // returns at once if it has already ended.
            process.closeWriteChannel();
            if (!process.waitForFinished(10000))
                process.kill();
            process.waitForFinished(10000);
        }
    }

    void send(const QString& line) { process.write(line.toLatin1() + '\n'); }

    // Reads the console until it holds text after from, for at most ten seconds.
    bool waitFor(const QString& text, qsizetype from = 0) {
        // Text already gathered is searched first, so an answer that came with an earlier read is
        // found without waiting. Searching from an offset keeps an older, equal answer from
        // counting.
        for (int i = 0; i < 100 && console.indexOf(text, from) < 0; ++i) {
            process.waitForReadyRead(100);
            console += QString::fromLatin1(process.readAllStandardError());
        }
        return console.indexOf(text, from) >= 0;
    }
    // The answer to one more "status": the console text from the command on.
    QString status() {
        const qsizetype from = console.size();
        send(QStringLiteral("status"));
        // The answer is complete at the blank line that follows "map: ", so the second search
        // starts at that place. A part that does not come in time gives an empty string.
        if (!waitFor(QStringLiteral("map: "), from) ||
            !waitFor(QStringLiteral("\n\n"), console.indexOf("map: ", from)))
            return {};
        return console.mid(from);
    }
    // Quits, and tells whether the server ended with nothing on its standard output.
    bool quitQuietly() {
        send(QStringLiteral("quit"));
        process.closeWriteChannel();
        return process.waitForFinished(10000) && process.readAllStandardOutput().isEmpty();
    }

    // A missing file reads as empty, which is what the row without settings expects.
    QByteArray file(const QString& name) const {
        QFile f(game.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& name) const { return QFile::exists(game.filePath(name)); }

    QString console;

private:
    bool write(const QString& name, const QByteArray& content) {
        QFile f(game.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }

    QTemporaryDir game;
    QProcess process;
};

} // namespace

class TestSimulatedServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The simulated OpenMoHAA prints the engine's rows byte for byte, and the parse reads them.
    void openMohaaStatus_data() {
        // Each player line gives name, score, ping, address and, where needed, a state; its
        // position is the client number. The parsed records come highest score first, and equal
        // scores come with the higher client number first: 3, 1, 0. The leaving client is neither
        // listed nor counted.
        QTest::addColumn<QByteArray>("players");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("countText");
        QTest::newRow("IPv4: a long name, a bot, connecting and leaving clients")
            << QByteArray("A_Very_Long_PlayerName_XYZ 0 0 127.0.0.1:33660 CNCT\n"
                          "Sniper 0 0 127.0.0.1:53730 CNCT\n"
                          "Bot_One 3 0 bot\n"
                          "\"Two Words\" 0 0 127.0.0.1:49214 CNCT\n"
                          "\"\" 0 0 127.0.0.1:35102 ZMBI\n")
            << QStringList{"num score ping name            lastmsg address               qport rate  ",
                           "--- ----- ---- --------------- ------- --------------------- ----- ----- ",
                           "  1     0 CNCT Sniper              800 127.0.0.1:53730        1001 99999",
                           "  2     3    0 Bot_One              50 bot                       0  5000",
                           "  3     0 CNCT Two Words           800 127.0.0.1:49214        1003 99999"}
            << QStringList{"|  2|bot|    3|Bot_One        |IP Error|",
                           "|  3|CNCT|    0|Two Words      |127.0.0.1|",
                           "|  1|CNCT|    0|Sniper         |127.0.0.1|",
                           "|  0|CNCT|    0|A_Very_Long_PlayerName_XYZ|127.0.0.1|"}
            << "3 player(s) and 1 bot(s)";
        // The longer address column applies to IPv4 rows too, so the header and Sniper's row are
        // compared at the new width. In the record the IPv6 address loses its brackets and port.
        QTest::newRow("one IPv6 client widens every row")
            << QByteArray("Medic 20 95 198.51.100.7:1024\n"
                          "Sniper 0 0 127.0.0.1:53730 CNCT\n"
                          "SixGuy 0 0 [::1]:56986 CNCT\n"
                          "Bot_Two 1 0 bot\n")
            << QStringList{"num score ping name            lastmsg address                                "
                           "qport rate  ",
                           "--- ----- ---- --------------- ------- -------------------------------------- "
                           "----- ----- ",
                           "  1     0 CNCT Sniper              800 127.0.0.1:53730                         "
                           "1001 99999"}
            << QStringList{"|  0|  95|   20|Medic          |198.51.100.7|",
                           "|  3|bot|    1|Bot_Two        |IP Error|", "|  2|CNCT|    0|SixGuy         |::1|",
                           "|  1|CNCT|    0|Sniper         |127.0.0.1|"}
            << "3 player(s) and 1 bot(s)";
    }
    void openMohaaStatus() {
        QFETCH(QByteArray, players);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, records);
        QFETCH(QString, countText);
        SimulatedServer server;
        QVERIFY(server.start(QStringLiteral("omohaaded"), openMohaaArguments, {}, players));
        const QString answer = server.status();
        QVERIFY2(!answer.isEmpty(), qPrintable(server.console));
        const QStringList lines = answer.split(u'\n');
        for (const QString& line : printed)
            QVERIFY2(lines.contains(line), qPrintable(line));
        // The parser gets the whole console, start-up output included, and has to find the status
        // block in it.
        const StatusParseResult result = StatusParser::parse(server.console);
        QVERIFY(result.blockFound);
        QCOMPARE(result.map, QStringLiteral("obj/obj_team1"));
        QCOMPARE(rendered(result.records), records);
        QCOMPARE(result.countText(), countText);
        QVERIFY(server.quitQuietly());
    }

    // The engine quotes an argument that holds a space, which drops the command; so does the
    // simulated OpenMoHAA, known by its file name or by its mode.
    void openMohaaArgumentsReadAsTheEngineDoes_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("each word its own argument")
            << "omohaaded" << QByteArray() << (openMohaaArguments + QStringList{"+set", "net_port", "12300"})
            << true << QByteArray("com_target_game 1\nnet_port 12300\n");
        QTest::newRow("one argument per command")
            << "omohaaded" << QByteArray()
            << QStringList{"+set com_target_game 1", "+exec mrvsrv.cfg", "+set net_port 12300"} << false
            << QByteArray();
        // Here "+exec mrvsrv.cfg" is one argument and is dropped, while "+set", "dedicated", "2"
        // are three and take effect: one setting is recorded, but no map runs.
        QTest::newRow("chosen by the mode file") << "mohaas_server" << QByteArray("openmohaa\n")
                                                 << QStringList{"+exec mrvsrv.cfg", "+set", "dedicated", "2"}
                                                 << false << QByteArray("dedicated 2\n");
    }
    void openMohaaArgumentsReadAsTheEngineDoes() {
        QFETCH(QString, executable);
        QFETCH(QByteArray, mode);
        QFETCH(QStringList, arguments);
        QFETCH(bool, running);
        QFETCH(QByteArray, settings);
        SimulatedServer server;
        QVERIFY(server.start(executable, arguments, mode));
        server.send(QStringLiteral("status"));
        QVERIFY(server.waitFor(running ? QStringLiteral("map: obj/obj_team1\n")
                                       : QStringLiteral("Server is not running.\n")));
        QCOMPARE(server.exists(QStringLiteral("simserver-script.txt")), running);
        QCOMPARE(server.file(QStringLiteral("simserver-set.txt")), settings);
        QVERIFY(server.quitQuietly());
    }

    // Our say lines reach the say command whole; a bare say loses the text after "//" or ";".
    void sayReadAsTheEngineDoes_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("said");
        const QString advertisement = QStringLiteral("*** run by MORV (http://www.example.org) ***");
        QTest::newRow("say line, web address") << sayLine(advertisement) << advertisement.toLatin1();
        QTest::newRow("say line, semicolon") << sayLine(u"Hi all; echo X") << QByteArray("Hi all; echo X");
        QTest::newRow("say line, quotes") << sayLine(u"a \"quoted\" word") << QByteArray("a quoted word");
        QTest::newRow("say line, padded name")
            << sayLine(u"---- Sniper          is last") << QByteArray("---- Sniper          is last");
        QTest::newRow("bare say, web address")
            << "say " + advertisement << QByteArray("*** run by MORV (http:");
        QTest::newRow("bare say, semicolon") << "say Hi all; say X" << QByteArray("Hi all\nX");
    }
    void sayReadAsTheEngineDoes() {
        QFETCH(QString, line);
        QFETCH(QByteArray, said);
        SimulatedServer server;
        QVERIFY(server.start(QStringLiteral("omohaaded"), openMohaaArguments));
        server.send(line);
        QVERIFY(server.quitQuietly());
        QCOMPARE(server.file(QStringLiteral("simserver-input.log")), line.toLatin1() + "\nquit\n");
        QCOMPARE(server.file(QStringLiteral("simserver-said.log")), said + '\n');
    }

    // One read of at most 256 bytes is the input, its last byte dropped: the bytes of a longer line
    // after its 255th arrive as a command of their own, outside the quotes.
    void longLineReadAsTheEngineDoes() {
        SimulatedServer server;
        QVERIFY(server.start(QStringLiteral("mohaas_server"), {}));
        const QByteArray letters(250, 'A');
        // The five bytes of "say" with its blank and quote plus 250 letters fill 255 bytes. The
        // blank before echo is the 256th and is lost, so the next read starts with "echo X" and
        // the log shows a line break there.
        server.send(QString::fromLatin1("say \"" + letters + " echo X;set sv_hostname PWNED\""));
        QVERIFY(server.waitFor(QStringLiteral("Unknown command \"echo\"")));
        QVERIFY(server.quitQuietly());
        QCOMPARE(server.file(QStringLiteral("simserver-input.log")),
                 "say \"" + letters + "\necho X;set sv_hostname PWNED\"\nquit\n");
        QCOMPARE(server.file(QStringLiteral("simserver-said.log")), letters + '\n');
    }

    // A late status answer comes after the answers to later commands.
    void statusDelay() {
        SimulatedServer server;
        QVERIFY(server.start(QStringLiteral("mohaas_server"), {}, "status-delay 0.2\n"));
        server.send(QStringLiteral("status"));
        server.send(sayLine(u"after"));
        // "num" begins the player table, so this text marks the status answer itself and not
        // another mention of the map.
        QVERIFY(server.waitFor(QStringLiteral("map: obj/obj_team1\nnum")));
        const qsizetype said = server.console.indexOf(QStringLiteral("console: after\n"));
        QVERIFY(said >= 0);
        QVERIFY(said < server.console.indexOf(QStringLiteral("map: obj/obj_team1\nnum")));
        QVERIFY(server.quitQuietly());
    }
};

int runSimulatedServerTests(int argc, char** argv) {
    TestSimulatedServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_simulated_server.moc"
