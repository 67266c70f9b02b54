/*
 * Runs the built desktop and server programs as child processes in a temporary folder, with a
 * simulated game server beside them and no display, and judges them from outside by their output,
 * status file, document, console log and the lines the server received. A Headless object holds
 * the folder, the environment and the process of one run. A test first writes the document, the
 * simulated server's mode files and any extra variables, then starts the program, waits for text
 * or polls to appear, ends the run with a signal and reads what is left. The environment is handed
 * over at the start, so later changes to it do not reach the program. The last group of tests
 * calls the program's own functions directly, without a child process.
 */
#include <QDir>
#include <QElapsedTimer>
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

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "RemoteConsoleServer.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "admin/ConsoleCommands.h"
#include "admin/TerminalText.h"
#include "app/LaunchController.h"
#include "front/CommandLine.h"
#include "front/LaunchConfig.h"
#include "front/NonBlockingOutput.h"
#include "front/Preferences.h"
#include "front/StatusFile.h"
#include "server/RestartGuard.h"
#include "server/StopEscalation.h"
#include "settings/ConfigDocument.h"
#include "settings/DocumentBanList.h"
#include "settings/SettingsDefaults.h"
#include "settings/SliderRanges.h"
#include "ui/MainWindow.h"

namespace {

// A port nobody listens on: any server-list exchange a test does not expect fails at once.
const QByteArray closedListService = "http://127.0.0.1:9/";

// Decodes as Latin-1, so one byte becomes one character and no byte can make the decoding fail. A
// missing file gives the same empty list as an empty one; a test that must tell them apart asks
// for the file's existence as well.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    // Text that ends in a line feed leaves an empty piece after the split: "a\nb\n" gives "a", "b"
    // and "". Dropping it makes the last entry the last real line, which the checks for a final
    // "quit" rely on.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// An unreadable file gives empty bytes, not an error. Loops that wait for the status file use
// this: parsing empty bytes gives an empty JSON object, whose values match nothing yet, so they go
// on waiting.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content but keeps the mode of a file that exists already. The file is closed
// on return, so the bytes are in place before the caller starts a program on them.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The same property list in Apple's binary format.
QByteArray binaryPropertyList(const QByteArray& xml) {
    // The tree and the output buffer both belong to libplist and are released through its own
    // functions once the bytes have been copied.
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    // The explicit length matters because the binary format contains zero bytes. This constructor
    // copies, so the buffer can be freed right after.
    const QByteArray bytes(data, qsizetype(length));
    plist_to_bin_free(data);
    plist_free(root);
    return bytes;
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
// regular file's 0100640 becomes 0640. A file that cannot be examined gives -1, which equals no
// mode a test expects.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The highest N of the "heartbeat N" lines in the text, 0 without any.
int lastHeartbeat(const QString& text) {
    // With the multiline option the anchors match at every line, and "$" also at the end of the
    // text. A last line still being written can therefore match with a shorter number: "heartbeat
    // 1" of "heartbeat 12" counts as 1, which the maximum below ignores after 11.
    static const QRegularExpression beat(QStringLiteral("^heartbeat (\\d+)$"),
                                         QRegularExpression::MultilineOption);
    int last = 0;
    for (auto match = beat.globalMatch(text); match.hasNext();)
        last = std::max(last, match.next().captured(1).toInt());
    return last;
}

// The libraries an ELF program names as its own needs (DT_NEEDED), read from its dynamic section;
// empty when the file is no 64-bit ELF program of this machine's byte order.
QStringList neededLibraries(const QString& path) {
    const QByteArray file = readBytes(path);
    // Tells whether a range lies within the file. It compares against the remaining size instead
    // of adding offset and size, as a sum from a damaged header could wrap around 64 bits: 2^64 -
    // 8 plus 16 would give 8. The first comparison must stay first, or the subtraction itself
    // could wrap.
    const auto fits = [&file](quint64 offset, quint64 size) {
        return offset <= quint64(file.size()) && size <= quint64(file.size()) - offset;
    };
    // Copies a structure out of the bytes, since an offset in a file need not be aligned for a
    // direct cast. The size comes from the type of the target. Nothing is checked here, so the
    // range has to have passed fits() before.
    const auto read = [&file](auto& into, quint64 offset) {
        std::memcpy(&into, file.constData() + offset, sizeof into);
    };
    Elf64_Ehdr header{};
    if (!fits(0, sizeof header))
        return {};
    read(header, 0);
    // Checking the whole section table once lets section() read any index below e_shnum without a
    // check of its own. The entry size must equal the structure's, because section() steps through
    // the table by sizeof. The product cannot overflow: e_shnum has 16 bits.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) ||
        !fits(header.e_shoff, quint64(header.e_shnum) * sizeof(Elf64_Shdr)))
        return {};
    const auto section = [&](quint64 index) {
        Elf64_Shdr entry{};
        read(entry, header.e_shoff + index * sizeof entry);
        return entry;
    };
    QStringList needed;
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        // The sh_link of a dynamic section is the index of the string table that holds its names,
        // so it has to be a valid index before it is followed. A section that fails a check is
        // passed over, and the others are still read.
        if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= header.e_shnum ||
            !fits(dynamic.sh_offset, dynamic.sh_size))
            continue;
        const Elf64_Shdr strings = section(dynamic.sh_link);
        // The condition takes whole entries only. With entries of 16 bytes, a section of 40 bytes
        // is read at 0 and 16; at 32 the entry would end at 48, so the loop stops.
        for (quint64 at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry{};
            read(entry, dynamic.sh_offset + at);
            // DT_NULL marks the end of the dynamic entries. The section may be longer than that,
            // and what follows is padding, not entries.
            if (entry.d_tag == DT_NULL)
                break;
            // For DT_NEEDED the value is an offset into the string table, so a table at file
            // offset 0x400 and a value of 0x10 put the name at 0x410. The name runs from there to
            // its zero byte, which ends the conversion.
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.sh_size &&
                fits(strings.sh_offset, strings.sh_size))
                needed.append(QString::fromLatin1(file.constData() + strings.sh_offset + entry.d_un.d_val));
        }
    }
    return needed;
}

// The environment of the running process started from the program file, one variable an entry;
// empty when none runs.
QStringList environmentOfProgram(const QString& program) {
    // Both sides of the comparison are canonical paths, so symbolic links on the way do not
    // matter. The entries of /proc that are no processes have no "exe" and so do not match. The
    // first process found is taken; each test's server lies in a temporary folder of its own,
    // which keeps the path unique.
    const QString target = QFileInfo(program).canonicalFilePath();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != target)
            continue;
        // The environ file holds the variables as the process received them when it was started,
        // each ended by a zero byte. The split therefore leaves an empty last piece, which is
        // skipped.
        QStringList variables;
        for (const QByteArray& entry : readBytes(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0'))
            if (!entry.isEmpty())
                variables.append(QString::fromLocal8Bit(entry));
        return variables;
    }
    return {};
}

// A named pipe to stand for the program's standard output: the test decides when it is read.
class OutputPipe {
public:
    // Opening a pipe for reading would normally wait for a writer; O_NONBLOCK returns at once. The
    // reading end has to be open before the program starts, since opening the writing end waits
    // for a reader. When either call fails, fd stays -1 and isOpen() says so.
    explicit OutputPipe(QString path) : pipePath(std::move(path)) {
        if (::mkfifo(QFile::encodeName(pipePath).constData(), 0600) == 0)
            fd = ::open(QFile::encodeName(pipePath).constData(), O_RDONLY | O_NONBLOCK);
    }
    // Only the descriptor is closed here. The pipe's file stays on disk until the folder that
    // holds it is removed.
    ~OutputPipe() {
        if (fd >= 0)
            ::close(fd);
    }
    bool isOpen() const { return fd >= 0; }
    QString path() const { return pipePath; }
    // Everything there is to read now.
    QByteArray readAvailable() {
        // Returns without waiting: read() gives -1 when the pipe is empty at the moment and 0 when
        // no writer has it open, and both end the loop. A caller that needs more calls again and
        // appends, as the pipe hands out each byte once.
        QByteArray bytes;
        char buffer[65536];
        for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, count);
        return bytes;
    }

private:
    QString pipePath;
    int fd = -1;
};

// A configuration for the tests: the objective type with a rotation of two maps, no server-list
// entry, and the given ban list.
ServerSettings testSettings(const QStringList& banList = {}) {
    // The document's password differs from the installation's, so a test of the start-up script
    // can tell which one was used. The server list is off to keep runs from signing on, and
    // auto-kick is on so that an address in the ban list has a visible effect. Game type 3 is
    // expected in the script as "g_gametype 4".
    ServerSettings settings = newConfiguration(QStringLiteral("installation-password"));
    settings.serverName = QStringLiteral("Headless test");
    settings.setRconPass = QStringLiteral("document-password");
    settings.showInMRVServerList = false;
    settings.gameType = 3;
    settings.selectedMapArray = {QStringLiteral("obj/obj_team1"), QStringLiteral("obj/obj_team2")};
    settings.banEntries = BanEntries::fromPlainAddresses(banList, QDateTime(), QString());
    settings.enableAutoKick = true;
    return settings;
}

// A game folder holding the simulated server as mohaas_server, a configuration document, the
// preferences of a user of its own, and the real program started on them without any display.
class Headless {
public:
    // Prepares everything the program looks up at its start, but starts nothing: a test can still
    // change files and variables. The folder config/MORV has to fit XDG_CONFIG_HOME below, as it
    // is there that the program finds the preferences written here.
    Headless() {
        QDir(dir.path()).mkpath(QStringLiteral("game/main"));
        QDir(dir.path()).mkpath(QStringLiteral("config/MORV"));
        installSimulatedServer(gameFolder());
        preferences().setValue(QString::fromLatin1(Preferences::gameAppPathKey), gameFolder());
        environment = QProcessEnvironment::systemEnvironment();
        // The test itself may run on a desktop or with a platform chosen for it. Passing these on
        // would give the program a display, and the row that expects the windows to be refused
        // without one would fail.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // The configuration and state folders move into the temporary folder, so a run neither
        // reads nor changes the files of the user who runs the tests. The data folder, where the
        // player history goes, is set by the tests that look something up in it.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        // A test that expects an exchange with the server list replaces this address with that of
        // its own TestHttpServer before the start.
        environment.insert(QStringLiteral("MORVANE_SERVER_LIST_URL"), QString::fromLatin1(closedListService));
    }
    // Reached with a running process when a check failed half-way, since a failed QVERIFY returns
    // from the test at once. The wait lets the process end before the members, and with them the
    // temporary folder, are destroyed.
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
    // Opens the same file the program uses, anew at each call, so a value read after the run is
    // the one the program left there.
    Preferences preferences() const {
        return Preferences(dir.filePath(QStringLiteral("config/MORV/Morvane.conf")));
    }
    // What the simulated server has received on its console so far, in order. The file is read
    // anew at each call and lies in the game folder, so it also serves a server that the test
    // started itself in that folder.
    QStringList serverInput() const { return readLines(gameFile("simserver-input.log")); }
    // The run's console log, as the program has written it so far.
    QString consoleLog() const {
        // The last file by name is taken for the run's log. Without a log yet the text is empty,
        // in which lastHeartbeat() finds 0.
        const QDir logs(dir.filePath(QStringLiteral("state/morvane/logs")));
        const QStringList names = logs.entryList(QDir::Files, QDir::Name);
        return names.isEmpty() ? QString() : QString::fromLatin1(readBytes(logs.filePath(names.constLast())));
    }

    bool writeDocument(const ServerSettings& settings) {
        return bool(writeConfigDocument(document(), settings, QStringLiteral(MORVANE_VERSION)));
    }

    // Hands over the environment as it stands now; a variable inserted afterwards has no effect on
    // this run. It does not wait for the program, so a start that fails shows in the caller's next
    // wait. The arguments go to the program as they are, without a shell.
    void start(const QStringList& arguments, const QString& program = QStringLiteral(MORVANE_EXECUTABLE)) {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(program, arguments);
    }
    // The usual run: the document, a status file and a poll every second; by the desktop program
    // with --headless, or by the server program, which needs no option to run it.
    void startRun(const QString& program = QStringLiteral(MORVANE_EXECUTABLE)) {
        // The document comes last, as the one argument that is no option. The short poll interval
        // keeps the tests quick: a check that needs two polls waits about two seconds.
        QStringList arguments{QStringLiteral("--status-file"), statusFile(),
                              QStringLiteral("--poll-interval"), QStringLiteral("1000"), document()};
        if (program == QLatin1String(MORVANE_EXECUTABLE))
            arguments.prepend(QStringLiteral("--headless"));
        start(arguments, program);
    }

    // Reading empties the buffer of QProcess, so the bytes are collected in a member and each call
    // returns the whole output since the start. That allows any number of checks on the same text.
    // Decoding the collected bytes as a whole also keeps a character intact that arrived in two
    // parts.
    QString standardOutput() {
        out += process.readAllStandardOutput();
        return QString::fromLocal8Bit(out);
    }
    // Collects like standardOutput(). The two streams are kept apart because the program puts the
    // server's console on one and its own status lines and complaints on the other.
    QString standardError() {
        err += process.readAllStandardError();
        return QString::fromLocal8Bit(err);
    }
    // The wait runs the event loop between its tries, and it is the event loop that takes new
    // output from the process. The text may have been there before the call; then it returns at
    // once. A timeout gives false, which the caller turns into a failure.
    bool waitForError(const QString& text, int timeout = 20000) {
        return QTest::qWaitFor([&] { return standardError().contains(text); }, timeout);
    }
    bool waitForOutput(const QString& text, int timeout = 20000) {
        return QTest::qWaitFor([&] { return standardOutput().contains(text); }, timeout);
    }
    // The condition is tried on all lines since the server's start, not just on new ones. To wait
    // for a second occurrence, a caller has to look for something that sets it apart.
    bool waitForServerLine(const std::function<bool(const QString&)>& matches, int timeout = 20000) {
        return QTest::qWaitFor(
            [&] {
                const QStringList lines = serverInput();
                return std::any_of(lines.begin(), lines.end(), matches);
            },
            timeout);
    }
    // Counts the polls that were answered: date and time, the map, then the numbers of players and
    // bots, with two blanks between the parts. A line that says why there are no players does not
    // fit the pattern and is not counted.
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
    // The count is a total since the start, not a number of further lines. To wait for the next
    // poll, pass the present count plus one.
    bool waitForStatusLines(qsizetype count, int timeout = 20000) {
        return QTest::qWaitFor([&] { return statusLines() >= count; }, timeout);
    }
    // Sends the signal and waits for the program to end; its exit status, or -1.
    int endWith(int signalNumber, int timeout = 30000) {
        ::kill(pid_t(process.processId()), signalNumber);
        // The process must still run when this method is called: a finished one has the id 0, and
        // a signal to 0 goes to the test's own process group. A program ended by the signal itself
        // counts as a crash and gives -1, so an exit status of 0 shows that it caught the signal
        // and ended by its own will.
        if (!process.waitForFinished(timeout) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        // Collects the last output, so that checks after the end see everything the program wrote.
        standardOutput();
        standardError();
        return process.exitCode();
    }

    // Members are destroyed in reverse order: the process goes before the folder it works in. The
    // three are public because tests add files, variables and input of their own.
    QTemporaryDir dir;
    QProcessEnvironment environment;
    QProcess process;

private:
    // Everything read from the process so far; standardOutput() and standardError() append to
    // these and never clear them.
    QByteArray out;
    QByteArray err;
};

} // namespace

// Each private slot is one test, and a slot with the ending _data supplies the rows its namesake
// runs once for each. A test that runs the program builds its own Headless, so no folder,
// preference or process passes from one test to the next and their order does not matter.
class TestHeadless : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- a whole run

    void runsAServerWithoutADisplay_data() {
        // Both programs go through the same checks, so a difference in how either one runs a
        // server shows as a failure in one row alone.
        QTest::addColumn<QString>("program");
        QTest::newRow("morvane --headless") << QStringLiteral(MORVANE_EXECUTABLE);
        QTest::newRow("morvane-server") << QStringLiteral(MORVANE_SERVER_EXECUTABLE);
    }
    void runsAServerWithoutADisplay() {
        QFETCH(QString, program);
        Headless h;
        // The player history goes into the data folder. It has to lie in the temporary folder for
        // the look-up at the end of the test, which runs with the same environment, to find this
        // run's players and no others.
        h.environment.insert(QStringLiteral("XDG_DATA_HOME"), h.dir.filePath(QStringLiteral("data")));
        // The banned address is that of Medic in the simulated server's player list, which gives
        // the auto-kick a target.
        QVERIFY(h.writeDocument(testSettings({QStringLiteral("198.51.100.7")})));
        h.startRun(program);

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
        // A missing value would read as 0 with the usual conversion; the default of -1 in the
        // checks of the numbers below keeps an absent key from passing for a count.
        QCOMPARE(status.value(QStringLiteral("map")).toString(), QStringLiteral("obj/obj_team1"));
        QCOMPARE(status.value(QStringLiteral("players")).toInt(-1), 3);
        QCOMPARE(status.value(QStringLiteral("bots")).toInt(-1), 1);
        const QJsonArray clients = status.value(QStringLiteral("clients")).toArray();
        QCOMPARE(clients.size(), 4);
        // Medic has the client number 1 but comes first in the list: the status reading orders the
        // players by falling score, and 20 is the highest here. The object is compared as a whole,
        // so an additional key would fail as well.
        QCOMPARE(clients.at(0).toObject(),
                 (QJsonObject{{QStringLiteral("number"), 1},
                              {QStringLiteral("name"), QStringLiteral("Medic")},
                              {QStringLiteral("score"), 20},
                              {QStringLiteral("ping"), 95},
                              {QStringLiteral("address"), QStringLiteral("198.51.100.7")},
                              {QStringLiteral("bot"), false}}));
        QCOMPARE(clients.at(3).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Bot_Alpha"));
        // A bot has no ping, and the file says so with a null. A key that is missing altogether
        // would be undefined, which isNull() does not accept.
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
        // Taken after the input was closed, so the poll waited for next shows that the run goes on
        // without it. By then Medic has been kicked, and the 3 players have become 2.
        const qsizetype polled = h.statusLines();
        QVERIFY(h.waitForStatusLines(polled + 1));
        QVERIFY(h.standardError().contains(QStringLiteral("  obj/obj_team1  2 player(s) and 1 bot(s)\n")));
        QCOMPARE(h.process.state(), QProcess::Running);

        QCOMPARE(h.endWith(SIGTERM), 0);
        // "quit" as the last line shows that the server was asked to end through its own console.
        // The start-up script, which holds the rcon password, and the status file have to be gone
        // after the run.
        QCOMPARE(h.serverInput().constLast(), QStringLiteral("quit"));
        QVERIFY(!QFile::exists(h.scriptPath()));
        QVERIFY(!QFile::exists(h.statusFile()));
        // No ban was made by hand, so the document is as it was.
        QCOMPARE(readConfigDocumentFile(h.document())->stringArray(QStringLiteral("banList")),
                 QStringList{QStringLiteral("198.51.100.7")});

        // The same program looks the run's players up in the history.
        QProcess lookUp;
        // A second process with the same environment finds the same data folder. It is started
        // after the run has ended, so everything the run recorded has been written.
        lookUp.setProcessEnvironment(h.environment);
        lookUp.start(program, {QStringLiteral("--history"), QStringLiteral("198.51.100.7")});
        QVERIFY(lookUp.waitForFinished(20000));
        QCOMPARE(lookUp.exitCode(), 0);
        QVERIFY(lookUp.readAllStandardOutput().contains("Medic"));
    }

    // ---- a server elsewhere, through its remote console

    void attachedRunSupervisesAndLeavesTheServerRunning() {
        Headless h;
        h.environment.insert(QStringLiteral("XDG_DATA_HOME"), h.dir.filePath(QStringLiteral("data")));
        // Here the test starts the server, not the program. It works in the same game folder, so
        // serverInput() shows what reaches it through the remote console.
        RemoteConsoleServer server(h.gameFolder(), {});
        QVERIFY(server.start());
        QVERIFY(h.writeDocument(testSettings({QStringLiteral("198.51.100.7")})));
        const QString passwordFile = h.dir.filePath(QStringLiteral("rcon-password"));
        QVERIFY(writeBytes(passwordFile, QByteArray(RemoteConsoleServer::password) + '\n'));
        // The file has to be readable by its owner alone, or the program refuses it, as
        // passwordFileReadableByOthersIsRefused() checks. The line feed written after the password
        // is not part of it.
        QVERIFY(QFile::setPermissions(passwordFile, QFile::ReadOwner | QFile::WriteOwner));
        h.start({QStringLiteral("--attach"), server.addressText(), QStringLiteral("--password-file"),
                 passwordFile, QStringLiteral("--status-file"), h.statusFile(),
                 QStringLiteral("--poll-interval"), QStringLiteral("1000"), h.document()},
                QStringLiteral(MORVANE_SERVER_EXECUTABLE));

        QVERIFY2(h.waitForStatusLines(1), qPrintable(h.standardError()));
        // The map is the one the remote server is playing, obj/obj_team2, and not the first of the
        // document's rotation, obj/obj_team1: attaching does not start the document's rotation.
        QVERIFY(h.standardError().contains(QStringLiteral("  obj/obj_team2  3 player(s) and 1 bot(s)\n")));
        QCOMPARE(QJsonDocument::fromJson(readBytes(h.statusFile()))
                     .object()
                     .value(QStringLiteral("players"))
                     .toInt(),
                 3);
        // The document's ban list kicks Medic (client 1) after the poll, as for a server of ours.
        QVERIFY(
            h.waitForServerLine([](const QString& line) { return line == QLatin1String("clientkick 1"); }));
        h.process.write("Hello from afar\n");
        QVERIFY(h.waitForServerLine([](const QString& line) {
            return line.startsWith(QLatin1String("say")) && line.contains(QLatin1String("Hello from afar"));
        }));
        // A command sent to the server appears in the console after "] ", the kick that the
        // program sent by itself included.
        QVERIFY(h.waitForOutput(QStringLiteral("] clientkick 1\n")));

        // The password is in no argument, no output, log, status file or document of the run.
        const QByteArray arguments = readBytes(QStringLiteral("/proc/%1/cmdline").arg(h.process.processId()));
        // Without this check an unreadable argument list would pass the search for the password
        // below without proving anything. The list is read before the signal, as it is gone once
        // the process has ended.
        QVERIFY(!arguments.isEmpty());
        QCOMPARE(h.endWith(SIGTERM), 0);
        // Ending an attached run must not end the server: it still runs and was sent no "quit".
        // This is the opposite of a run that started its server itself.
        QVERIFY(server.isRunning());
        QVERIFY(!h.serverInput().contains(QStringLiteral("quit")));
        QVERIFY(h.standardOutput().contains(
            QStringLiteral("Disconnected from %1; the server runs on.").arg(server.addressText())));
        const QByteArray secret = RemoteConsoleServer::password;
        for (const QByteArray& seen : {arguments, h.standardOutput().toLatin1(), h.standardError().toLatin1(),
                                       h.consoleLog().toLatin1(), readBytes(h.document())})
            QVERIFY(!seen.contains(secret));
        QVERIFY(h.consoleLog().contains(QStringLiteral("] clientkick 1\n")));
        QVERIFY(!QFile::exists(h.statusFile()));

        // The players of the remote server went into the history.
        QProcess lookUp;
        lookUp.setProcessEnvironment(h.environment);
        // This time the history is asked for a name and answers with the address;
        // runsAServerWithoutADisplay() asks for an address and looks for the name.
        lookUp.start(QStringLiteral(MORVANE_SERVER_EXECUTABLE),
                     {QStringLiteral("--history"), QStringLiteral("Medic")});
        QVERIFY(lookUp.waitForFinished(20000));
        QVERIFY(lookUp.readAllStandardOutput().contains("198.51.100.7"));
    }

    void oneRemoteCommand_data() {
        QTest::addColumn<QStringList>(
            "arguments"); // "ADDRESS" stands for the server's, "SILENT" for a silent port
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("standardError");
        // The exit status tells two kinds of failure apart: 1 when the command was refused or not
        // answered, 2 when the call itself was incomplete. An empty password in a row means that
        // none is given at all.
        QTest::newRow("answered") << QStringList{"--rcon", "ADDRESS", "status"}
                                  << QByteArray(RemoteConsoleServer::password) << 0 << QString();
        QTest::newRow("refused") << QStringList{"--rcon", "ADDRESS", "status"} << QByteArray("wrong") << 1
                                 << "morvane: ADDRESS refused the command: Bad rconpassword.\n";
        QTest::newRow("no answer") << QStringList{"--rcon", "SILENT", "status"}
                                   << QByteArray(RemoteConsoleServer::password) << 1
                                   << "morvane: No answer from SILENT.\n";
        QTest::newRow("no command") << QStringList{"--rcon", "ADDRESS"} << QByteArray("x") << 2
                                    << "morvane: --rcon needs a command to send after the address.\n"
                                       "Try 'morvane-server --help' for more information.\n";
        QTest::newRow("no password") << QStringList{"--rcon", "ADDRESS", "status"} << QByteArray() << 2
                                     << "morvane: no rcon password: give --password-file FILE or set "
                                        "MORVANE_RCON_PASSWORD.\n";
    }
    void oneRemoteCommand() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, password);
        QFETCH(int, status);
        QFETCH(QString, standardError);
        Headless h;
        // Small datagrams spread the answer over several packets. The checks on a successful
        // answer look at its first line and at a bot further down, so a reply that ended with the
        // first packet would fail.
        RemoteConsoleServer server(h.gameFolder(), {QStringLiteral("rcon-small-datagrams 100")});
        QVERIFY(server.start());
        // Nothing listens on this port, so a command sent to it gets no reply and the program has
        // to give up by itself.
        const QString silent = QStringLiteral("127.0.0.1:%1").arg(RemoteConsoleServer::freeUdpPort());
        // The ports are known only now, while the rows were written before any server ran. The
        // expected message gets the same replacement below, so it can be compared as a whole.
        for (QString& argument : arguments)
            argument.replace(QStringLiteral("ADDRESS"), server.addressText())
                .replace(QStringLiteral("SILENT"), silent);
        standardError.replace(QStringLiteral("ADDRESS"), server.addressText())
            .replace(QStringLiteral("SILENT"), silent);
        // The environment started as a copy of the test's own, which may hold the variable.
        // Removing it makes the row without a password independent of where the tests run.
        if (password.isEmpty())
            h.environment.remove(QStringLiteral("MORVANE_RCON_PASSWORD"));
        else
            h.environment.insert(QStringLiteral("MORVANE_RCON_PASSWORD"), QString::fromLatin1(password));
        h.start(arguments, QStringLiteral(MORVANE_SERVER_EXECUTABLE));
        QVERIFY(h.process.waitForFinished(20000));
        QCOMPARE(h.process.exitCode(), status);
        QCOMPARE(h.standardError(), standardError);
        if (status == 0) {
            // The whole answer, however many datagrams it took.
            QVERIFY(h.standardOutput().startsWith(QStringLiteral("map: obj/obj_team2\n")));
            QVERIFY(h.standardOutput().contains(QStringLiteral("Bot_Alpha")));
        }
    }

    void passwordFileReadableByOthersIsRefused() {
        Headless h;
        const QString passwordFile = h.dir.filePath(QStringLiteral("rcon-password"));
        QVERIFY(writeBytes(passwordFile, "secret\n"));
        // One bit too many, the right of others to read, is enough for the refusal. The status 2
        // puts it with the wrong calls, not with the failed exchanges that end with 1.
        QVERIFY(QFile::setPermissions(passwordFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        h.start({QStringLiteral("--rcon"), QStringLiteral("127.0.0.1:9"), QStringLiteral("--password-file"),
                 passwordFile, QStringLiteral("status")},
                QStringLiteral(MORVANE_SERVER_EXECUTABLE));
        QVERIFY(h.process.waitForFinished(20000));
        QCOMPARE(h.process.exitCode(), 2);
        QVERIFY(h.standardError().contains(QStringLiteral("may be read by others")));
    }

    // The server program needs neither a display nor the libraries of one: no widgets, no
    // graphics, no desktop bus, nothing of X11, Wayland or OpenGL.
    void serverProgramLinksNoDesktopLibrary() {
        // The desktop program serves as a check of the reading itself: neededLibraries() returns
        // an empty list when it fails, and an empty list would satisfy the search below. Qt's core
        // library in the server program's list has the same purpose.
        const QStringList desktop = neededLibraries(QStringLiteral(MORVANE_EXECUTABLE));
        QVERIFY2(desktop.contains(QStringLiteral("libQt6Widgets.so.6")), qPrintable(desktop.join(u' ')));
        const QStringList needed = neededLibraries(QStringLiteral(MORVANE_SERVER_EXECUTABLE));
        QVERIFY2(needed.contains(QStringLiteral("libQt6Core.so.6")), qPrintable(needed.join(u' ')));
        // The pattern is not anchored, so "libX" also finds libX11.so.6, and "Qt6(Gui)" finds
        // libQt6Gui.so.6. It is applied to what the program itself names as needed, not to what
        // those libraries need in turn.
        static const QRegularExpression display(QStringLiteral(
            "Qt6(Widgets|Gui|DBus|OpenGL|XcbQpa|WaylandClient)|libX|libxcb|libxkb|libGL|libEGL|"
            "libwayland|libfontconfig|libfreetype|libdbus"));
        for (const QString& library : needed)
            QVERIFY2(!display.match(library).hasMatch(), qPrintable(library));
    }

    // The server program picks its own event loop through the environment, but the server it
    // starts gets the environment as it was: without that choice, or with the user's own.
    void serverKeepsTheEnvironment_data() {
        // A null text means that the variable is not set, which differs from set to an empty
        // value; the test therefore asks isNull().
        QTest::addColumn<QString>("ownChoice");
        QTest::newRow("not set") << QString();
        QTest::newRow("set by the user") << QStringLiteral("0");
    }
    void serverKeepsTheEnvironment() {
        QFETCH(QString, ownChoice);
        Headless h;
        if (!ownChoice.isNull())
            h.environment.insert(QStringLiteral("QT_NO_GLIB"), ownChoice);
        QVERIFY(h.writeDocument(testSettings()));
        h.startRun(QStringLiteral(MORVANE_SERVER_EXECUTABLE));
        QVERIFY2(h.waitForStatusLines(1), qPrintable(h.standardError()));

        // Read while the server runs, as its entry in /proc goes with it. The check for the state
        // folder shows that the right process was found and that its variables could be read;
        // without it an empty list would pass the first row.
        const QStringList environment = environmentOfProgram(h.gameFile("mohaas_server"));
        QVERIFY(environment.contains(QStringLiteral("XDG_STATE_HOME=") +
                                     h.dir.filePath(QStringLiteral("state"))));
        // The filter keeps all entries for the variable. Comparing the whole list thus also
        // catches one that is there twice, or one the program's own choice was added to.
        const QStringList choices = environment.filter(QRegularExpression(QStringLiteral("^QT_NO_GLIB=")));
        QCOMPARE(choices,
                 ownChoice.isNull() ? QStringList() : QStringList{QStringLiteral("QT_NO_GLIB=") + ownChoice});
        QCOMPARE(h.endWith(SIGTERM), 0);
    }

    // What the server program says of its own command line, and how it ends.
    void serverProgramCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        const QString hint = QStringLiteral("\nTry 'morvane-server --help' for more information.\n");
        QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0
                                 << QStringLiteral("Morvane " MORVANE_VERSION "\n") << QString();
        QTest::newRow("no document")
            << QStringList{} << 2 << QString()
            << "morvane: give the one configuration document (FILE.mrvsrv) whose server is run." + hint;
        // The desktop program leaves "-platform" to the toolkit. The server program has no such
        // toolkit to take it, so the option is as unknown as any other and ends the start with 2.
        QTest::newRow("no toolkit options")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("a.mrvsrv")}
            << 2 << QString() << "morvane: Unknown option 'platform'." + hint;
        QTest::newRow("history takes no document")
            << QStringList{QStringLiteral("--history"), QStringLiteral("Sniper"), QStringLiteral("a.mrvsrv")}
            << 2 << QString() << "morvane: --history takes its query alone." + hint;
    }
    // Both streams are compared as a whole: a version asked for must leave standard error empty,
    // and a complaint must leave standard output empty, so scripts can rely on either.
    void serverProgramCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, error);
        Headless h;
        h.start(arguments, QStringLiteral(MORVANE_SERVER_EXECUTABLE));
        QVERIFY(h.process.waitForFinished(20000));
        QCOMPARE(h.process.exitCode(), status);
        QCOMPARE(h.standardOutput(), output);
        QCOMPARE(h.standardError(), error);
    }

    void serverProgramHelpListsItsOptions() {
        Headless h;
        h.start({QStringLiteral("--help")}, QStringLiteral(MORVANE_SERVER_EXECUTABLE));
        QVERIFY(h.process.waitForFinished(20000));
        QCOMPARE(h.process.exitCode(), 0);
        // An option missing from the help may still be accepted: startRun() passes --poll-interval
        // to this very program.
        const QString help = h.standardOutput();
        for (const char* option : {"FILE.mrvsrv", "--game-folder <DIR>", "--status-file <PATH>",
                                   "--history <QUERY>", "--help", "--version"})
            QVERIFY2(help.contains(QString::fromLatin1(option)), option);
        // The run needs no option, and there is no window to take the toolkit's.
        for (const char* option : {"--headless", "--poll-interval", "platform"})
            QVERIFY2(!help.contains(QString::fromLatin1(option)), option);
    }

    // A long line typed on standard input is said in several say lines, and the server runs nothing
    // else; a command too long for one console line is refused on standard error, unsent.
    void longLinesFromStandardInput() {
        Headless h;
        QVERIFY(h.writeDocument(testSettings()));
        h.startRun();
        QVERIFY2(h.waitForStatusLines(1), qPrintable(h.standardError()));

        // 251 letters go just past what fits into one say line. The server reads 254 characters;
        // the word say, a blank and two quotation marks take 6, which leaves 248 for the text. The
        // second line is therefore said as 248 letters, then as the remaining 3 with the rest.
        const QByteArray letters(251, 'A');
        h.process.write("/say " + letters + ";set sv_hostname REFUSED\n");
        h.process.write(letters + " echo X;set sv_hostname PWNED\n");
        // The slash is taken off before the count: "say " and 251 letters are 255, and ";set
        // sv_hostname REFUSED" adds 24, which makes 279. A command cannot be divided like a chat
        // text, so it is refused whole.
        QVERIFY(h.waitForError(
            QStringLiteral("morvane: the command is 279 characters long, more than the 254 the "
                           "server reads in one line; it was not sent.\n")));
        QVERIFY(h.waitForServerLine([](const QString& line) {
            return line == QLatin1String("say \"AAA echo X;set sv_hostname PWNED\"");
        }));
        QCOMPARE(h.endWith(SIGTERM), 0);

        // Each line the server received must be a say with one closed quotation, a poll or the
        // quit. The semicolon of the typed text stays within the quotation, where it is spoken and
        // starts no command of its own.
        static const QRegularExpression harmless(QStringLiteral("^(say \"[^\"]*\"|status|quit)$"));
        const QStringList input = h.serverInput();
        QVERIFY(input.contains(QStringLiteral("say \"") + QString(248, u'A') + u'"'));
        for (const QString& line : input) {
            QVERIFY2(harmless.match(line).hasMatch(), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("REFUSED")), qPrintable(line));
        }
        QVERIFY(!h.standardOutput().contains(QStringLiteral("Unknown command")));
    }

    // A document's value longer than its field takes is cut, and the console says so right after
    // the banner; the script then holds no command after it.
    void longDocumentValueIsCutWithItsLine() {
        Headless h;
        ServerSettings settings = testSettings({});
        // The quotation mark after the letters would end the value in the script, and the text
        // after the semicolon would then be a command. The cut at 64 characters comes long before
        // it, at 400.
        settings.adminName = QString(400, u'a') + QStringLiteral("\";say INJECTED");
        QVERIFY(h.writeDocument(settings));
        // The mode file has to be there before the start. In this mode a command from the script
        // leaves a trace in the simulated server's log, where the last check looks for it.
        QVERIFY(writeBytes(h.gameFile("simserver-mode.txt"), "run-script\n"));
        h.startRun();
        QVERIFY(h.waitForOutput(QStringLiteral("Server spawned map")));
        const QString cutLine = QStringLiteral(
            "The admin name in the document was longer than 64 characters: it has been cut to 64.\n");
        QVERIFY(h.standardOutput().startsWith(LaunchController::banner() + cutLine));
        // Exactly once: the line must not come again with a later poll or at the end of the run.
        QCOMPARE(h.standardOutput().count(cutLine), 1);
        const QString script = QString::fromLatin1(readBytes(h.gameFile("simserver-script.txt")));
        QVERIFY(script.contains(QStringLiteral("sets \"Admin\" \"%1\"\n").arg(QString(64, u'a'))));
        QVERIFY(!QString::fromLatin1(readBytes(h.gameFile("simserver-said.log")))
                     .contains(QStringLiteral("INJECTED")));
        QCOMPARE(h.endWith(SIGTERM), 0);
    }

    // A poll without players to show says why, in the status line and the status file, and
    // nothing of an older poll stays there as if it were now.
    void pollWithoutAnAnswerSaysWhy_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QString>("status");
        // The two rows reach the same state in different ways: one server does not answer from the
        // beginning, the other has answered a poll before the typed command ends its map.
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
        // The first answered poll has put players into the status file. Only then can the test
        // show that they are removed when the next poll has none.
        if (!typed.isEmpty()) {
            QVERIFY2(h.waitForStatusLines(1), qPrintable(h.standardError()));
            h.process.write(typed);
        }
        // The row's text is a pattern, because one of the messages contains a time. The group
        // around it catches the message alone, without the date in front.
        const QRegularExpression line(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  (%1)$").arg(status),
            QRegularExpression::MultilineOption);
        QVERIFY2(QTest::qWaitFor([&] { return line.match(h.standardError()).hasMatch(); }, 20000),
                 qPrintable(h.standardError()));
        const QString said = line.match(h.standardError()).captured(1);
        // The file has to carry the very text of the status line, the time in it included. It may
        // be written a moment after the line appears, so the comparison is tried for up to five
        // seconds.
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
        // The names have the 16 characters of the server's column. The blanks at the end are
        // padding and go; the one before Sniper and the two inside belong to the name and stay.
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
        // The ping is a text where the server shows a word and a number where it shows one. The
        // types are part of the check: toInt(-1) on a text would give -1, not 48.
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
        // The log exists as soon as the simulated server handles its console. Waiting for it keeps
        // the signal from arriving before there is a server to read the farewell and the quit.
        QVERIFY(QTest::qWaitFor(
            [&] { return !h.serverInput().isEmpty() || QFile::exists(h.gameFile("simserver-input.log")); },
            10000));

        QCOMPARE(h.endWith(signalNumber), 0);
        const QStringList input = h.serverInput();
        // Needed before the index below: with fewer than two lines, size() - 2 would be negative.
        // The order of the two lines matters too, as a farewell after the quit would reach nobody.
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
        // Works on the XML text: the key goes in right behind the opening of the dictionary. The
        // program knows no key of this name, so it survives only if saving changes the stored list
        // and does not write the document anew from the settings.
        bytes.replace("<dict>", "<dict>\n\t<key>note</key>\n\t<string>kept as it is</string>");
        QVERIFY(writeBytes(h.document(), bytes));
        // A mode other than the usual one for a private file: 0640 at the end shows that saving
        // carried the old mode over to the new content.
        QVERIFY(QFile::setPermissions(h.document(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const LoadedDocument before = *readConfigDocumentFile(h.document());
        h.startRun();
        QVERIFY2(h.waitForStatusLines(1), qPrintable(h.standardError()));

        // In the simulated status there is no client 9, client 3 is a bot without an address, and
        // client 0 is Sniper at 192.0.2.10. The one that succeeds comes last: when its message is
        // there, both refusals have been written, so they need no wait of their own.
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
        // The exclamation mark makes it a command for the program, so it must not reach the game
        // server as chat.
        QVERIFY(!h.serverInput().contains(QStringLiteral("!ban 0")));
        // Saved at once, not only at the end: a run killed now keeps the ban.
        QTRY_COMPARE(readConfigDocumentFile(h.document())->stringArray(QStringLiteral("banList")),
                     (QStringList{QStringLiteral("203.0.113.5"), QStringLiteral("192.0.2.10")}));

        QCOMPARE(h.endWith(SIGINT), 0);
        // The ban was saved when it was made. A second message would mean that the end of the run
        // writes the document again without a change.
        QCOMPARE(h.standardError().count(QStringLiteral("The ban list was saved into")), 1);
        const std::optional<LoadedDocument> after = readConfigDocumentFile(h.document());
        QVERIFY(after);
        QCOMPARE(after->stringArray(QStringLiteral("banList")),
                 (QStringList{QStringLiteral("203.0.113.5"), QStringLiteral("192.0.2.10")}));
        // A key holds either a text or a list, and the reading for the other kind gives the same
        // on both sides. Comparing both covers each key without knowing its kind.
        for (const QString& key : documentKeys()) {
            if (key != QLatin1String("banList")) {
                QCOMPARE(after->string(key), before.string(key));
                QCOMPARE(after->stringArray(key), before.stringArray(key));
            }
        }
        QVERIFY(readBytes(h.document()).contains("<key>note</key>"));
        QCOMPARE(modeOf(h.document()), 0640);
    }

    // "!ban N [length] [reason]" and "!unban ADDRESS": each change is in the document at once,
    // with its reason and end; what cannot be done is said, and nothing changes for it.
    void banWithLengthAndReasonAndUnban() {
        Headless h;
        QVERIFY(h.writeDocument(testSettings({QStringLiteral("203.0.113.5")})));
        h.startRun();
        QVERIFY2(h.waitForStatusLines(1), qPrintable(h.standardError()));

        // In the first command 1 is the client, 1d the length and everything after it the reason,
        // its semicolon and double blank included. The other three lift a ban that exists, name a
        // range with too many bits, and name an address that is not banned.
        h.process.write(
            "!ban 1 1d team killing;  again\n!unban 203.0.113.5\n!unban 1.2.3.4/33\n!unban 10.9.9.9\n");
        QVERIFY2(h.waitForError(QStringLiteral("The ban of 203.0.113.5 was lifted.")),
                 qPrintable(h.standardError()));
        QVERIFY(h.waitForError(QStringLiteral("morvane: no ban was lifted: 10.9.9.9 is not banned.")));
        QVERIFY(
            h.standardError().contains(QStringLiteral("morvane: no ban was lifted: \"1.2.3.4/33\" is no "
                                                      "range that can be banned: an IPv4 range has 8 to 32 "
                                                      "bits.\n")));
        // The reason stands inside the quotation of the say line, so its semicolon does not divide
        // the line.
        QVERIFY(h.waitForServerLine([](const QString& line) {
            return line.contains(QLatin1String("Medic is BANNED")) &&
                   line.endsWith(QLatin1String("Reason: team killing;  again\""));
        }));
        QTRY_COMPARE(readConfigDocumentFile(h.document())->stringArray(QStringLiteral("banList")),
                     QStringList{QStringLiteral("198.51.100.7")});
        // The plain list in the document holds addresses alone. Loading the document into settings
        // gives the full entry with reason, author and times.
        ServerSettings read;
        applyDocument(*readConfigDocumentFile(h.document()), read, 6);
        QCOMPARE(read.banEntries.size(), 1);
        const BanEntry medic = read.banEntries.entries().first();
        QCOMPARE(medic.address, QStringLiteral("198.51.100.7"));
        QCOMPARE(medic.reason, QStringLiteral("team killing;  again"));
        QCOMPARE(medic.by, testSettings().adminName);
        // The end is compared with the entry's own start, which makes the length of one day exact.
        // The start itself is compared with the clock and may differ by up to two minutes, for
        // slow machines.
        QCOMPARE(medic.until, medic.created.addDays(1));
        QVERIFY(qAbs(medic.created.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        QCOMPARE(h.endWith(SIGINT), 0);
    }

    void serverListIdIsKept() {
        TestHttpServer web;
        TestHttpServer::Reply accepted;
        // The answer to both requests is the same: success, and the id srv-9 in place of the one
        // sent. The program has to take over the new id from the sign-on.
        accepted.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        "<key>success</key><string>yes</string><key>id</key><string>srv-9</string>"
                        "</dict></plist>\n";
        web.setStandingReply(accepted);
        Headless h;
        h.environment.insert(QStringLiteral("MORVANE_SERVER_LIST_URL"), QString::fromLatin1(web.baseUrl()));
        // Stored before the start, so the first request carries it. The sign-off must carry srv-9
        // instead, and the preferences must hold it for the next run.
        h.preferences().setServerID(QStringLiteral("old"));
        ServerSettings settings = testSettings();
        settings.showInMRVServerList = true;
        QVERIFY(h.writeDocument(settings));
        h.startRun();
        QVERIFY2(h.waitForError(QStringLiteral("The server is running.")), qPrintable(h.standardError()));
        QCOMPARE(h.endWith(SIGTERM), 0);

        QCOMPARE(h.preferences().serverID(), QStringLiteral("srv-9"));
        const QList<QByteArray> targets = web.requestTargets();
        // Exactly two requests, the sign-on and the sign-off: the run is too short for another one
        // between them.
        QCOMPARE(targets.size(), 2);
        QVERIFY(targets.at(0).contains("mode=signon&id=old&"));
        QVERIFY(targets.at(1).contains("mode=signoff&id=srv-9&"));
    }

    // A line typed while the server list is still being signed on to finds no server to read it.
    void lineTypedDuringTheSignOnIsNotSent() {
        TestHttpServer web;
        std::atomic<bool> asked = false;
        std::atomic<bool> released = false;
        // Holds the answer back until the test releases it, which keeps the program in the middle
        // of its sign-on. The flags are atomic because the reply is prepared on another thread
        // than the test's. The loop ends after 400 times 50 ms, 20 seconds, so a failed test does
        // not hang. The sign-off finds the flag set and is answered at once.
        web.setBeforeReply([&](const QByteArray&) {
            asked = true;
            for (int i = 0; i < 400 && !released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
        Headless h;
        h.environment.insert(QStringLiteral("MORVANE_SERVER_LIST_URL"), QString::fromLatin1(web.baseUrl()));
        ServerSettings settings = testSettings();
        settings.showInMRVServerList = true;
        QVERIFY(h.writeDocument(settings));
        h.startRun();
        // From here on the program is known to wait for the list's answer, so the line below is
        // typed at a moment when no server runs yet.
        QVERIFY(QTest::qWaitFor([&] { return bool(asked); }, 20000));

        h.process.write("Hello during the sign-on\n");
        QVERIFY(
            h.waitForError(QStringLiteral("morvane: the server is not running; the line was not sent.\n")));
        // Released only after the refusal was seen. The other way round the server could be up
        // before the line is read, and the line would be sent.
        released = true;
        QVERIFY2(h.waitForError(QStringLiteral("The server is running.")), qPrintable(h.standardError()));
        // The confirmation for a sent line must not appear for the refused one; it comes with the
        // second line, which finds a server.
        QVERIFY(!h.standardError().contains(ConsoleCommands::consoleFieldStatus().text.trimmed()));
        h.process.write("Hello once it runs\n");
        QVERIFY(h.waitForError(ConsoleCommands::consoleFieldStatus().text.trimmed()));
        QVERIFY(h.waitForServerLine(
            [](const QString& line) { return line.contains(QLatin1String("Hello once it runs")); }));
        QCOMPARE(h.endWith(SIGTERM), 0);
        // Refused means dropped: the line must not have been kept and sent once the server was
        // running.
        QVERIFY(!h.serverInput().join(u'\n').contains(QStringLiteral("during the sign-on")));
    }

    // ---- a reader that does not keep up

    void unreadStandardOutputHoldsNothingUp_data() {
        QTest::addColumn<bool>("readAgain");
        QTest::newRow("never read") << false;
        QTest::newRow("read again") << true;
    }
    void unreadStandardOutputHoldsNothingUp() {
        QFETCH(bool, readAgain);
        Headless h;
        // Created before the start, because the program's side of the pipe can be opened only when
        // there is a reader. The test then holds the reading end open without reading from it.
        OutputPipe pipe(h.dir.filePath(QStringLiteral("stdout")));
        QVERIFY(pipe.isOpen());
        QVERIFY(h.writeDocument(testSettings()));
        // Three megabytes at once, far more than the pipe and the program's queue hold, then a
        // line every tenth of a second.
        QVERIFY(writeBytes(h.gameFile("simserver-mode.txt"), "flood 3\nheartbeat 0.1\n"));
        // Standard output now goes to the pipe and not to QProcess, so standardOutput() stays
        // empty in this test. Standard error is still collected, and the polls are counted there.
        h.process.setStandardOutputFile(pipe.path());
        h.startRun();

        // Nobody reads standard output, and the polls go on...
        QVERIFY2(h.waitForStatusLines(3, 30000), qPrintable(h.standardError()));
        // ...the server goes on printing, as its console log shows...
        const int beat = lastHeartbeat(h.consoleLog());
        // A heartbeat in the log means that the flood before it has passed through the program.
        // Ten more of them take about a second, and they come only if the program keeps taking the
        // server's output.
        QVERIFY(beat > 0);
        QVERIFY(QTest::qWaitFor([&] { return lastHeartbeat(h.consoleLog()) >= beat + 10; }, 10000));
        // ...and a typed line reaches it.
        h.process.write("Typed while nobody reads\n");
        QVERIFY(h.waitForServerLine([](const QString& line) {
            return line.startsWith(QLatin1String("say")) &&
                   line.contains(QLatin1String("Typed while nobody reads"));
        }));

        if (readAgain) {
            // Once read again, the output says how many lines are missing, then goes on whole.
            const QByteArray noteEnd = " dropped here: the output was not read fast enough.\n";
            // Collects everything from the pipe, as a read takes the bytes out of it. The
            // positions found below stay valid because later reads only append.
            QByteArray out;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    out += pipe.readAvailable();
                    // Waits for the note and for at least one heartbeat behind it. The note alone
                    // could be the last thing in the pipe, with nothing yet to show that the
                    // output goes on.
                    const qsizetype note = out.indexOf(noteEnd);
                    return note >= 0 && lastHeartbeat(QString::fromLatin1(out.mid(note))) > 0;
                },
                20000));
            // Searches backwards from the end of the note for the start of its line; the added 1
            // steps over the line feed. Without a match the result is -1 + 1 = 0, which the next
            // check catches.
            const qsizetype noteStart = out.lastIndexOf("\nmorvane: ", out.indexOf(noteEnd)) + 1;
            QVERIFY(noteStart > 0);
            const QByteArray before = out.left(noteStart);
            // The number begins behind "morvane: ", which is 9 characters long, and reaches to the
            // next blank. In "morvane: 25000 " the part from position 9 to 14 is taken.
            const qint64 dropped =
                out.mid(noteStart + 9, out.indexOf(' ', noteStart + 9) - noteStart - 9).toLongLong();
            // The queue and the pipe held at most a megabyte and a little more; the rest of the
            // 41391 lines were dropped, each whole.
            QVERIFY2(before.size() <= NonBlockingOutput::defaultLimit + 256 * 1024,
                     QByteArray::number(before.size()).constData());
            QVERIFY2(dropped > 20000, QByteArray::number(dropped).constData());
            const QByteArray floodLine =
                "Sniper: ^7Incoming! Cover the left flank, the Panzer is coming through!!!\n";
            // The lines from before the loss must be there in number, not just the note. Comparing
            // the count of line beginnings with that of whole lines shows whether any were cut
            // apart; at most one beginning may be without its whole line.
            QVERIFY(before.count(floodLine) > 10000);
            QVERIFY(before.count("Sniper:") - before.count(floodLine) <= 1);
            // From then on nothing is missing: the heartbeats follow each other.
            const qsizetype afterNote = out.indexOf(noteEnd) + noteEnd.size();
            // The highest number so far is the starting point, so the wait below asks for five
            // further heartbeats, whatever their numbers are.
            const int firstAfter = lastHeartbeat(QString::fromLatin1(out.mid(afterNote)));
            QVERIFY(QTest::qWaitFor(
                [&] {
                    out += pipe.readAvailable();
                    return lastHeartbeat(QString::fromLatin1(out.mid(afterNote))) >= firstAfter + 5;
                },
                10000));
            static const QRegularExpression beatLine(QStringLiteral("^heartbeat (\\d+)$"),
                                                     QRegularExpression::MultilineOption);
            const QString rest = QString::fromLatin1(out.mid(afterNote));
            // Zero stands for no number seen yet, as the first one after the note can be any. From
            // then on each must be one higher: 41, 42, 43 passes, while 41 followed by 43 fails
            // because 42 was expected.
            int expected = 0;
            for (auto match = beatLine.globalMatch(rest); match.hasNext();) {
                const int number = match.next().captured(1).toInt();
                QVERIFY2(expected == 0 || number == expected, qPrintable(rest.right(2000)));
                expected = number + 1;
            }
        }

        // A stop is not held up either.
        QElapsedTimer stopping;
        // In the row that is never read, the program still has output that nobody takes. It must
        // give that up instead of waiting for a reader, and still end the server and remove the
        // script.
        stopping.start();
        QCOMPARE(h.endWith(SIGTERM, 20000), 0);
        QVERIFY(stopping.elapsed() < 20000);
        QCOMPARE(h.serverInput().constLast(), QStringLiteral("quit"));
        QVERIFY(!QFile::exists(h.scriptPath()));
    }

    // ---- text from outside on the terminal

    // Player names reach the administrator's terminal through the console, the status texts and
    // the history: none of their control characters acts on it.
    void controlCharactersOfNamesAreEscaped() {
        Headless h;
        h.environment.insert(QStringLiteral("XDG_DATA_HOME"), h.dir.filePath(QStringLiteral("data")));
        // A name that would retitle the terminal window, and one that would clear it with the
        // 8-bit control sequence introducer.
        QVERIFY(writeBytes(h.gameFile("simserver-players.txt"),
                           "\"Evil\x1b]0;owned\x07\" 5 50 192.0.2.66:12203\n"
                           "\"Clear\xc2\x9b"
                           "2J\" 3 40 192.0.2.67:12203\n"));
        QVERIFY(h.writeDocument(testSettings()));
        h.startRun();
        QVERIFY2(h.waitForStatusLines(1), qPrintable(h.standardError()));
        // Client 0 is the first of the two names. The ban puts it into a message of the program's
        // own, beside the server's output and the history, so the name takes all three ways to the
        // terminal.
        h.process.write("!ban 0\n");
        QVERIFY2(h.waitForError(QStringLiteral("BANNED: Evil\\x1b]0;owned")), qPrintable(h.standardError()));
        QVERIFY(h.waitForOutput(QStringLiteral("Evil\\x1b]0;owned")));
        QCOMPARE(h.endWith(SIGTERM), 0);

        QProcess lookUp;
        lookUp.setProcessEnvironment(h.environment);
        lookUp.start(QStringLiteral(MORVANE_EXECUTABLE),
                     {QStringLiteral("--history"), QStringLiteral("192.0.2.6")});
        QVERIFY(lookUp.waitForFinished(20000));
        QCOMPARE(lookUp.exitCode(), 0);
        const QByteArray table = lookUp.readAllStandardOutput();
        QVERIFY2(table.contains("Evil\\x1b]0;owned"), table.constData());
        QVERIFY2(table.contains("Clear"), table.constData());
        // The console shows the status answer as the server wrote it, its controls escaped.
        QVERIFY2(h.standardOutput().contains(QStringLiteral("Clear\\u009b2J")),
                 qPrintable(h.standardOutput()));

        // The checks above show that the escaped forms are there; these show that the raw ones are
        // not. The last one looks for the two UTF-8 bytes of U+009B.
        for (const QByteArray& text : {table, h.standardOutput().toUtf8(), h.standardError().toUtf8()}) {
            QVERIFY(!text.contains('\x1b'));
            QVERIFY(!text.contains('\x07'));
            QVERIFY(!text.contains("\xc2\x9b"));
        }
    }

    // ---- starts that are refused

    void refusedStart_data() {
        // The column "prepare" names what refusedStart() changes before the start; an empty one
        // leaves all in order. The exit status is 2 when the command line, the display or the
        // document is at fault, and 1 when the game folder cannot run a server.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString doc = QStringLiteral("DOC");
        const QString headless = QStringLiteral("--headless");
        QTest::newRow("unknown option")
            << QStringList{headless, QStringLiteral("--fast"), doc} << "" << 2
            << "morvane: Unknown option 'fast'.\nTry 'morvane --help' for more information.";
        QTest::newRow("option without its value")
            << QStringList{headless, doc, QStringLiteral("--status-file")} << "" << 2
            << "morvane: Missing value after '--status-file'.\nTry 'morvane --help' for more information.";
        QTest::newRow("no document") << QStringList{headless} << "" << 2
                                     << "morvane: --headless runs the server of one configuration document "
                                        "(FILE.mrvsrv).\nTry 'morvane --help' for more information.";
        QTest::newRow("two documents") << QStringList{headless, doc, doc} << "" << 2
                                       << "morvane: --headless runs the server of one configuration document "
                                          "(FILE.mrvsrv).\nTry 'morvane --help' for more information.";
        QTest::newRow("a headless option for the windows")
            << QStringList{QStringLiteral("--game-folder"), QStringLiteral("/tmp"), doc} << "" << 2
            << "morvane: --game-folder and --status-file go with --headless.\nTry 'morvane --help' for more "
               "information.";
        // Works because the constructor of Headless takes the display variables out of the
        // environment. The same document with --headless would run.
        QTest::newRow("the windows without a display")
            << QStringList{doc} << "" << 2
            << "morvane: no display to show the windows on; to run a server without a desktop, use "
               "morvane --headless FILE.mrvsrv (see morvane --help)";
        QTest::newRow("missing document") << QStringList{headless, doc} << "none" << 2
                                          << "morvane: cannot read DOC: there is no such document.";
        QTest::newRow("damaged document") << QStringList{headless, doc} << "damaged" << 2
                                          << "morvane: cannot read DOC: it is not a server configuration "
                                             "document, or it is damaged.";
        QTest::newRow("folder for a document") << QStringList{headless, doc} << "folder" << 2
                                               << "morvane: cannot read DOC: it is a folder, not a document.";
        QTest::newRow("no map in the rotation")
            << QStringList{headless, doc} << "no rotation" << 2 << "morvane: The map rotation is empty";
        // The folder main exists but has no server in it. The option takes the place of the folder
        // in the preferences, which would have been a good one.
        QTest::newRow("game folder without a server")
            << QStringList{headless, QStringLiteral("--game-folder"), QStringLiteral("GAME/main"), doc} << ""
            << 1
            << "morvane: the dedicated server executable \"mohaas_server\" is not in the game folder "
               "GAME/main.";
        QTest::newRow("server not executable")
            << QStringList{headless, doc} << "mode 0644" << 1
            << "morvane: GAME/mohaas_server is not executable: its mode must "
               "be 0755.";
        QTest::newRow("no folder main")
            << QStringList{headless, doc} << "no main" << 1
            << "morvane: The game folder GAME has no folder main, where the server's "
               "start-up script goes.";
        QTest::newRow("main a link")
            << QStringList{headless, doc} << "main link" << 1
            << "morvane: GAME/main is a symbolic link: the start-up script, which holds "
               "the rcon password, is written only into a real folder main inside the "
               "game folder.";
    }
    void refusedStart() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, prepare);
        QFETCH(int, status);
        QFETCH(QString, message);
        Headless h;
        // The first chain decides what stands in the document's place; the conditions after it
        // change the game folder. A name that the chain does not know, such as "no main", gets a
        // good document, so the refusal can come from the folder alone.
        if (prepare == QLatin1String("damaged"))
            QVERIFY(writeBytes(h.document(), "<?xml version=\"1.0\"?><plist><array>"));
        else if (prepare == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(h.document()));
        else if (prepare == QLatin1String("no rotation")) {
            ServerSettings settings = testSettings();
            settings.selectedMapArray.clear();
            QVERIFY(h.writeDocument(settings));
        } else if (prepare != QLatin1String("none"))
            QVERIFY(h.writeDocument(testSettings()));
        if (prepare == QLatin1String("mode 0644"))
            QVERIFY(QFile::setPermissions(h.gameFile("mohaas_server"), QFile::ReadOwner | QFile::WriteOwner |
                                                                           QFile::ReadGroup |
                                                                           QFile::ReadOther));
        // The link leads to a real, writable folder. A check that followed links would find
        // nothing wrong with it, so the refusal shows that the link itself is noticed.
        if (prepare == QLatin1String("no main") || prepare == QLatin1String("main link")) {
            QVERIFY(QDir(h.gameFile("main")).removeRecursively());
            if (prepare == QLatin1String("main link")) {
                QVERIFY(QDir().mkpath(h.gameFile("elsewhere")));
                QVERIFY(QFile::link(h.gameFile("elsewhere"), h.gameFile("main")));
            }
        }
        for (QString& argument : arguments)
            argument.replace(QLatin1String("DOC"), h.document())
                .replace(QLatin1String("GAME"), h.gameFolder());
        message.replace(QLatin1String("DOC"), h.document()).replace(QLatin1String("GAME"), h.gameFolder());

        h.start(arguments);
        QVERIFY(h.process.waitForFinished(20000));
        QCOMPARE(h.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(h.process.exitCode(), status);
        // The whole of standard error, so nothing may be added to the message, and standard output
        // stays empty. The missing file of arguments shows that the server was not started, and
        // the missing script that none was left behind.
        QCOMPARE(h.standardError(), message + u'\n');
        QCOMPARE(h.standardOutput(), QString());
        QVERIFY(!QFile::exists(h.gameFile("simserver-args.txt")));
        QVERIFY(!QFile::exists(h.scriptPath()));
    }

    void serverThatCannotRunEndsWithStatusOne() {
        Headless h;
        QVERIFY(h.writeDocument(testSettings()));
        // Overwriting the content keeps the file's mode, so the check for an executable file still
        // passes and the failure comes with the start itself. By then the script has a place in
        // the launch, so its removal is checked as well.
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
        // Started again three times, five seconds apart; the fourth end gives up.
        QVERIFY(h.process.waitForFinished(60000));
        QCOMPARE(h.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(h.process.exitCode(), 1);
        const QString output = h.standardOutput();
        // The first start and three more make four ends, with three messages of a new start
        // between them. The waits add up to 15 seconds, well within the minute allowed above.
        QCOMPARE(output.count(QStringLiteral("The server ended unexpectedly (exit status 1)")), 4);
        QCOMPARE(output.count(QStringLiteral("---------- The server was started again at ")), 3);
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
        // The toolkit's options are taken out with their values: "xcb" belongs to "-platform" and
        // must not be mistaken for a document.
        QTest::newRow("the toolkit's options")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("-reverse"),
                           doc}
            << int(M::Windows) << QStringList{doc};
        QTest::newRow("headless") << QStringList{QStringLiteral("--headless"), doc} << int(M::Headless)
                                  << QStringList{doc};
        QTest::newRow("headless, one dash")
            << QStringList{QStringLiteral("-headless"), doc} << int(M::Headless) << QStringList{doc};
        // After "--" everything is a document, which is the way to open a file whose name begins
        // with dashes.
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
        // A wrong combination gives the error mode, but the documents are still listed.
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
        // The first entry stands for the program's name, as in the arguments of main(), and is not
        // read as an argument.
        const CommandLine commandLine(QStringList{QStringLiteral("morvane")} + arguments);
        QCOMPARE(int(commandLine.mode()), mode);
        QCOMPARE(commandLine.documents(), documents);
    }

    void terminalTextEscapesControls_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << QByteArray("Sniper 12") << QByteArray("Sniper 12");
        QTest::newRow("printable UTF-8") << QByteArray("M\xc3\xbcller \xe7\x8b\x99 \xf0\x9f\x98\x80")
                                         << QByteArray("M\xc3\xbcller \xe7\x8b\x99 \xf0\x9f\x98\x80");
        QTest::newRow("line feeds and tabs stay") << QByteArray("a\tb\nc\n") << QByteArray("a\tb\nc\n");
        QTest::newRow("ESC and BEL") << QByteArray("x\x1b]0;owned\x07y")
                                     << QByteArray("x\\x1b]0;owned\\x07y");
        // The length is given because the text contains a zero byte, at which the usual
        // constructor would stop: a, CR, b, NUL, c and DEL are 6 bytes.
        QTest::newRow("CR, NUL, DEL") << QByteArray("a\rb\0c\x7f", 6) << QByteArray("a\\x0db\\x00c\\x7f");
        // The literal is split because a hexadecimal escape takes all the digits that follow:
        // "\x9b2J" would read the 2 as part of the number. The two bytes are one valid character,
        // so it is escaped by its code point and not byte by byte.
        QTest::newRow("C1 control") << QByteArray("\xc2\x9b"
                                                  "2J")
                                    << QByteArray("\\u009b2J");
        // Neither 0xff nor the pair 0xc0 0xaf is valid UTF-8, so each byte is escaped by itself,
        // and the letter after them stays as it is.
        QTest::newRow("not UTF-8") << QByteArray("a\xff\xc0\xaf"
                                                 "b")
                                   << QByteArray("a\\xff\\xc0\\xafb");
        // Two bytes of a character that needs three. Until the stream ends the third could still
        // come, so these bytes can be written only by finish().
        QTest::newRow("cut off at the end") << QByteArray("ab\xe7\x8b") << QByteArray("ab\\xe7\\x8b");
    }
    void terminalTextEscapesControls() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // Cut anywhere into two chunks, the stream comes out the same.
        for (qsizetype cut = 0; cut <= input.size(); ++cut) {
            // A new escaper for each cut, as it keeps the beginning of an unfinished character
            // between calls. With the cut inside "\xe7\x8b\x99" the first chunk ends in the middle
            // of a character, and the second must complete it. The cuts at 0 and at the full size
            // also try an empty chunk.
            TerminalTextEscaper escaper;
            QByteArray out = escaper.escape(input.left(cut));
            out += escaper.escape(input.mid(cut));
            out += escaper.finish();
            QCOMPARE(out, expected);
        }
        // A text that is valid UTF-8 reads the same as a QString.
        if (QString::fromUtf8(input).toUtf8() == input)
            QCOMPARE(terminalText(QString::fromUtf8(input)), QString::fromUtf8(expected));
        // A single field keeps no line break either.
        QCOMPARE(terminalText(QStringLiteral("a\nb\tc"), LineBreaks::Escape),
                 QStringLiteral("a\\x0ab\\x09c"));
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
        // The version differs from the program's own, so the check at the end can tell that
        // changing the ban list leaves the document's version alone.
        QByteArray bytes = configDocumentBytes(settings, QStringLiteral("0.9"));
        if (binary) {
            bytes = binaryPropertyList(bytes);
            QVERIFY(bytes.startsWith("bplist00"));
        }
        QVERIFY(writeBytes(path, bytes));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

        const QStringList banList{QStringLiteral("203.0.113.5"), QStringLiteral("192.0.2.10")};
        // The result is the text of the error, and an empty text means success; the damaged
        // document further down must give one that is not empty.
        QCOMPARE(
            replaceDocumentBanList(path, BanEntries::fromPlainAddresses(banList, QDateTime(), QString())),
            QString());
        // The format stays what it was: a binary document is not turned into XML, nor the other
        // way round.
        QCOMPARE(readBytes(path).startsWith("bplist00"), binary);
        QCOMPARE(modeOf(path), 0640);
        // The expected settings are the original ones with the new ban list alone. Comparing whole
        // settings catches any other field that changed on the way through the file.
        ServerSettings expected = settings;
        expected.banEntries = BanEntries::fromPlainAddresses(banList, QDateTime(), QString());
        ServerSettings read = newConfiguration(QStringLiteral("installation-password"));
        applyDocument(*readConfigDocumentFile(path), read, 6);
        QCOMPARE(read, expected);
        QCOMPARE(readConfigDocumentFile(path)->version(), QStringLiteral("0.9"));

        // A document that has become damaged is left as it is.
        QVERIFY(writeBytes(path, "damaged"));
        // Two things are required together: the failure is reported, and the file still has its
        // old bytes, so nothing may be written before the document has been read successfully.
        QVERIFY(!replaceDocumentBanList(path, BanEntries::fromPlainAddresses(banList, QDateTime(), QString()))
                     .isEmpty());
        QCOMPARE(readBytes(path), QByteArray("damaged"));
    }

    void launchSettingsKeepSlidersInRange() {
        LoadedDocument document;
        // One value below the range, one above it and one negative: 80 is raised to 1024, 500
        // lowered to 64 and -3 raised to 0.
        document.setString(QStringLiteral("netPortLabel"), QStringLiteral("80"));
        document.setString(QStringLiteral("maxPlayersLabel"), QStringLiteral("500"));
        document.setString(QStringLiteral("fragLimitLabel"), QStringLiteral("-3"));
        const ServerSettings settings = launchSettingsOf(document, QStringLiteral("installation-password"));
        QCOMPARE(settings.netPort, 1024);
        QCOMPARE(settings.maxPlayers, 64);
        QCOMPARE(settings.fragLimit, 0);
        // The fields keep the document's texts, as the window's do.
        QCOMPARE(settings.netPortLabel, QStringLiteral("80"));
        // The document has no password of its own, so the installation's one given to the call is
        // used.
        QCOMPARE(settings.setRconPass, QStringLiteral("installation-password"));
    }

    void sliderRangesAreTheWindowsOwn() {
        MainWindow window;
        const QList<QSlider*> sliders = window.findChildren<QSlider*>();
        // The equal count covers the direction the loop cannot: a slider added to the window
        // without an entry in the table fails here, while an entry without its slider, or with
        // other limits, fails in the loop.
        QCOMPARE(qsizetype(sliderRanges().size()), sliders.size());
        for (const SliderRange& range : sliderRanges()) {
            const QSlider* slider = window.findChild<QSlider*>(QString::fromLatin1(range.slider));
            QVERIFY2(slider, range.slider);
            QCOMPARE(slider->minimum(), range.minimum);
            QCOMPARE(slider->maximum(), range.maximum);
        }
    }

    void serviceUnitPassesTheInitSystemsCheck() {
        QString unit = QString::fromUtf8(readBytes(QStringLiteral(MORVANE_SERVICE_TEMPLATE)));
        // The home folders are closed to the service: its preferences, console logs and player
        // history all live in its state folder.
        QVERIFY(unit.contains(QStringLiteral("\nStateDirectory=morvane/%i\n")));
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
            QVERIFY2(unit.contains(QStringLiteral("%1=%S/morvane/%i").arg(QLatin1String(variable))),
                     variable);
        // A stop has room for the whole escalation, and some 20 seconds more for the lines still
        // queued and the program's own end, before systemd kills what is left.
        const QRegularExpressionMatch timeout =
            QRegularExpression(QStringLiteral("\nTimeoutStopSec=(\\d+)\n")).match(unit);
        // Without a match the captured text would be empty and read as 0. The limit is compared
        // with the sum of both steps of the escalation, so lengthening one of them in the program
        // fails here until the unit allows for it.
        QVERIFY(timeout.hasMatch());
        const auto escalation = StopEscalation::terminateAfter + StopEscalation::killAfter;
        QVERIFY(timeout.captured(1).toInt() >= escalation.count() + 20);

        // The checks above need nothing but the file and hold on any machine. What follows is
        // skipped where the tool is missing.
        const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
        if (analyze.isEmpty())
            QSKIP("systemd-analyze is not installed");
        // Has to come before the replacement below, as it looks for the placeholder of the
        // program's folder.
        QVERIFY(unit.contains(QStringLiteral(
            "ExecStart=@MORVANE_BINDIR@/morvane-server --game-folder /srv/morvane/%i --status-file "
            "%t/morvane/%i/status.json /etc/morvane/%i.mrvsrv\n")));
        // The check of the unit also looks for the program it starts, so the placeholder becomes
        // the folder of the one just built.
        unit.replace(QStringLiteral("@MORVANE_BINDIR@"),
                     QFileInfo(QStringLiteral(MORVANE_SERVER_EXECUTABLE)).absolutePath());
        QTemporaryDir dir;
        // The part between "@" and ".service" is the instance, so the tool puts "eu1" wherever the
        // unit has %i.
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

// Supplies main() with an application object, which the test of the window's sliders needs. The
// .moc file is included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestHeadless)
#include "test_headless.moc"
