#include "server/ConsoleLog.h"

#include "settings/AtomicFileWrite.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names this class gives, and the only files it ever removes.
bool isRunLogName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}_port\d+(_\d+)?\.log$)"));
    return pattern.match(name).hasMatch();
}

// Keeps the newest `keep` run logs; the names begin with the start time, so they sort by age.
// Only regular files go, by name inside the opened folder.
void removeOldestLogs(const QDir& folder, int folderFd, int keep) {
    QStringList logs;
    for (const QString& name : folder.entryList(QDir::Files | QDir::System, QDir::Name)) {
        if (isRunLogName(name))
            logs << name;
    }
    for (qsizetype i = 0; i + keep < logs.size(); ++i)
        removeRegularFileAt(folderFd, QFile::encodeName(logs.at(i)));
}

// Makes the folder and any missing parent, each mode 0700 as the XDG rules ask of the base
// folders. Returns 0, else the errno of the step that failed.
int makeFolders(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    for (qsizetype end = clean.indexOf(u'/', 1);; end = clean.indexOf(u'/', end + 1)) {
        const QByteArray step = QFile::encodeName(end < 0 ? clean : clean.left(end));
        if (::mkdir(step.constData(), S_IRWXU) != 0 && errno != EEXIST)
            return errno;
        if (end < 0)
            break;
    }
    struct stat info {};
    if (::stat(QFile::encodeName(clean).constData(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

QString withSuffix(const QString& name, int number) {
    if (number < 2)
        return name;
    return name.chopped(4) + QStringLiteral("_%1.log").arg(number);
}

} // namespace

QString ConsoleLog::folderPath() {
    // QStandardPaths of this Qt has no state location; this is the XDG rule: a relative
    // XDG_STATE_HOME is to be ignored.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/morvane/logs");
}

QString ConsoleLog::limitLine(qint64 limitBytes) {
    return QStringLiteral("[The console log stops here: it has reached its limit of %1 MB (preference "
                          "consoleLogLimitMB). The next run starts a new log.]\n")
        .arg(limitBytes / (1024 * 1024));
}

QString ConsoleLog::fileName(const QDateTime& start, int port) {
    return start.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + QStringLiteral("_port%1.log").arg(port);
}

ConsoleLog::~ConsoleLog() {
    if (fd >= 0)
        ::close(fd);
}

QString ConsoleLog::failLocked(const QString& what, int error) {
    failed = true;
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    return QStringLiteral("The server's console cannot be logged to \u201c%1\u201d: %2.")
        .arg(QDir::toNativeSeparators(what), QString::fromLocal8Bit(std::strerror(error)));
}

QString ConsoleLog::open(const QDateTime& start, int port, const QString& folder) {
    std::lock_guard lock(mutex);
    if (fd >= 0 || failed)
        return {};
    if (const int error = makeFolders(folder); error != 0)
        return failLocked(folder, error);
    const FolderHandle handle(QFile::encodeName(folder), FolderHandle::Link::Refuse);
    if (!handle.isOpen())
        return failLocked(folder, handle.error());
    const QDir dir(folder);
    removeOldestLogs(dir, handle.fd(), keptRuns - 1);

    const QString name = fileName(start, port);
    for (int number = 1;; ++number) {
        const QString candidate = withSuffix(name, number);
        fd = ::openat(handle.fd(), QFile::encodeName(candidate).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            path = dir.filePath(candidate);
            size = 0;
            atLineStart = true;
            return {};
        }
        if (errno != EEXIST || number >= 1000)
            return failLocked(dir.filePath(candidate), errno);
    }
}

void ConsoleLog::setLimit(qint64 bytes) {
    std::lock_guard lock(mutex);
    limit = bytes;
}

int ConsoleLog::writeLocked(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        done += written;
    }
    size += bytes.size();
    if (!bytes.isEmpty())
        atLineStart = bytes.endsWith('\n');
    return 0;
}

QString ConsoleLog::write(const QByteArray& bytes) {
    std::lock_guard lock(mutex);
    if (fd < 0)
        return {};
    if (size + bytes.size() <= limit) {
        if (const int error = writeLocked(bytes); error != 0)
            return failLocked(path, error);
        return {};
    }
    // The whole lines that still fit, so the closing line stands on a line of its own.
    const QByteArray fitting = bytes.left(qMax<qint64>(0, limit - size));
    QByteArray last = fitting.left(fitting.lastIndexOf('\n') + 1);
    if (!atLineStart && last.isEmpty())
        last = QByteArrayLiteral("\n");
    last += limitLine(limit).toUtf8();
    if (const int error = writeLocked(last); error != 0)
        return failLocked(path, error);
    // Logging ends here for this run; the file stays, with the run's name.
    ::close(fd);
    fd = -1;
    failed = true;
    reachedLimit = true;
    return {};
}

QString ConsoleLog::filePath() const {
    std::lock_guard lock(mutex);
    return fd >= 0 || reachedLimit ? path : QString();
}
