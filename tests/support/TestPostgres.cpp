/*
 * Finds the installed PostgreSQL programs, makes a cluster in a temporary folder and starts and
 * stops its server through pg_ctl. The first start() does the making, and later ones reuse the
 * same data and port. Every program goes through one runner, which sets the environment, changes
 * the user when the tests run as root and keeps the output of a failure. What the machine lacks is
 * kept apart from what went wrong, so a test can tell a reason to skip from a failure.
 */
#include "TestPostgres.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The user the server runs as when the tests run as root.
constexpr const char* serverUser = "nobody";

// Debian keeps each major version's programs in a folder of its own; the newest is taken.
QString findBinFolder() {
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, since as text "9" would count as newer than "16".
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    // A version folder without both programs is passed over and the next older one is tried.
    for (const QString& version : found) {
        const QString bin = versions.filePath(version + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable())
            return bin;
    }
    return {};
}

// Binding to port 0 makes the kernel choose. The socket is closed again before the return, so the
// port is only known to have been free at that moment; 0 means that none could be had.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

TestPostgres::TestPostgres() = default;

TestPostgres::~TestPostgres() {
    // The server runs on after pg_ctl has ended, so it has to be stopped here. The temporary
    // folder is a member and goes only after this body, when the server no longer needs its files.
    if (running)
        stop();
}

bool TestPostgres::runTool(const QString& tool, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the programs' messages, which end up in error, untranslated whatever the locale of the
    // machine.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.remove(QStringLiteral("PGPASSWORD"));
    // The sanitizers' options of the tests are not for PostgreSQL's programs.
    environment.remove(QStringLiteral("LD_PRELOAD"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    const QString program = binFolder + u'/' + tool;
    // The "--" ends runuser's own options, so that arguments such as -D reach the program.
    if (::geteuid() == 0)
        process.start(QStringLiteral("/usr/sbin/runuser"),
                      QStringList{QStringLiteral("-u"), QString::fromLatin1(serverUser), QStringLiteral("--"),
                                  program} +
                          arguments);
    else
        process.start(program, arguments);
    // A program that could not be started fails here too, since waitForFinished then returns
    // false; errorString() tells that case when there is no output.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error = tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError()) +
                QString::fromLocal8Bit(process.readAllStandardOutput()) + process.errorString();
        return false;
    }
    return true;
}

// Sets missing when the machine lacks something the tests need, and error when a step fails.
// initialised is set only at the end, so after a failure the next start() tries again from the
// top.
bool TestPostgres::initialise() {
    binFolder = findBinFolder();
    if (binFolder.isEmpty()) {
        missing =
            QStringLiteral("PostgreSQL is not installed (no initdb and pg_ctl under /usr/lib/postgresql); "
                           "install the package postgresql");
        return false;
    }
    if (!dir.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    dataFolder = dir.filePath(QStringLiteral("data"));
    socketFolder = dir.filePath(QStringLiteral("socket"));
    QDir().mkpath(dataFolder);
    QDir().mkpath(socketFolder);
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam(serverUser);
        if (!user) {
            missing =
                QStringLiteral("the tests run as root and there is no user \"nobody\" to run PostgreSQL as");
            return false;
        }
        // The user reaches its folders through the temporary one, and owns them.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ExeGroup | QFile::ExeOther);
        // Both must belong to the user before initdb runs, because initdb fills the data folder as
        // that user and the server later writes its socket and log into the other one.
        for (const QString& folder : {dataFolder, socketFolder})
            if (::chown(QFile::encodeName(folder).constData(), user->pw_uid, user->pw_gid) != 0) {
                error = QStringLiteral("cannot give %1 to nobody").arg(folder);
                return false;
            }
    }
    // With trust authentication no password is asked for, which is why url() carries none.
    if (!runTool(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataFolder, QStringLiteral("-U"), QStringLiteral("morvane"),
                  QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--no-sync")}))
        return false;
    // Chosen once per cluster, so addresses handed out earlier still hold after a stop() and a new
    // start().
    serverPort = freePort();
    initialised = true;
    return true;
}

bool TestPostgres::start() {
    if (running)
        return true;
    if (!initialised && !initialise())
        return false;
    // serverOptions comes last because the later of two -c settings for one name wins: "-c
    // fsync=on" there overrides the fsync=off here.
    const QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off "
                                           "-c full_page_writes=off")
                                .arg(serverPort)
                                .arg(socketFolder) +
                            u' ' + serverOptions;
    // -w makes pg_ctl wait until the server is up, so a true result means that it takes
    // connections.
    running =
        runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataFolder, QStringLiteral("-l"),
                                           socketFolder + QStringLiteral("/server.log"), QStringLiteral("-o"),
                                           options, QStringLiteral("-w"), QStringLiteral("start")});
    // pg_ctl itself says little about the cause, so the server's own log is added to the error.
    if (!running) {
        QFile log(socketFolder + QStringLiteral("/server.log"));
        if (log.open(QIODevice::ReadOnly))
            error += QString::fromLocal8Bit(log.readAll());
    }
    return running;
}

bool TestPostgres::stop() {
    if (!running)
        return true;
    // An immediate stop skips the clean shutdown, and the next start recovers from the write-ahead
    // log. When pg_ctl fails, running stays true and the destructor tries once more.
    running = !runTool(QStringLiteral("pg_ctl"),
                       {QStringLiteral("-D"), dataFolder, QStringLiteral("-m"), QStringLiteral("immediate"),
                        QStringLiteral("-w"), QStringLiteral("stop")});
    return !running;
}

QString TestPostgres::createDatabase(const QString& name) {
    // A host that begins with a slash is taken as the folder of the Unix socket, so this
    // connection does not use TCP. A failure, such as a name already in use, gives an empty
    // string.
    if (!runTool(QStringLiteral("createdb"),
                 {QStringLiteral("-h"), socketFolder, QStringLiteral("-p"), QString::number(serverPort),
                  QStringLiteral("-U"), QStringLiteral("morvane"), name}))
        return {};
    return url(name);
}

QString TestPostgres::url(const QString& database) const {
    return QStringLiteral("postgresql://morvane@127.0.0.1:%1/%2").arg(serverPort).arg(database);
}
