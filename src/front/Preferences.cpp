/*
 * Keeps preferences in a QSettings store that is opened afresh for each access, so only the path
 * and the mutex live between calls. Reads go through openStore; changes go through
 * openStoreForWriting, which first tightens the modes of the folder and the file. The getters and
 * setters of single text preferences convert the text and leave the locking to value, setValue and
 * remove. The mutex is not recursive, so code that already holds it must call valueLocked and
 * setValueLocked instead.
 */
#include "front/Preferences.h"

#include "history/HistoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty path selects the user's own store, any other path an INI file at that place.
std::unique_ptr<QSettings> openStore(const QString& filePath) {
    if (filePath.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("MORV"), QStringLiteral("Morvane"));
    return std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

// The store holds the default rcon password, so the file and its folder are the user's alone, as
// documents are: made 0700 and 0600 before the store writes (it then keeps the file's mode), and
// set so again should an earlier version have left them open.
void keepPrivate(const QString& fileName) {
    const QString folder = QFileInfo(fileName).absolutePath();
    const QString clean = QDir::cleanPath(folder);
    // Makes the folders from the top down, as mkdir makes one level at a time: for /a/b/c the
    // steps are /a, /a/b and, once no slash is left and end is -1, the whole path. The search
    // starts at 1 to skip the root slash. EEXIST is the usual case and passes.
    for (qsizetype end = clean.indexOf(u'/', 1);; end = clean.indexOf(u'/', end + 1)) {
        const QByteArray step = QFile::encodeName(end < 0 ? clean : clean.left(end));
        if (::mkdir(step.constData(), S_IRWXU) != 0 && errno != EEXIST)
            return;
        if (end < 0)
            break;
    }
    const QByteArray folderName = QFile::encodeName(clean);
    // From here the work goes through descriptors, so the owner check and the mode change meet the
    // same folder even if its name is replaced in between. O_NOFOLLOW refuses a symbolic link as
    // the last part of the path.
    const int folderFd = ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return;
    struct stat info {};
    // A folder of another owner keeps its mode; one of the user's own becomes 0700 even if it was
    // there before.
    if (::fstat(folderFd, &info) == 0 && info.st_uid == ::geteuid())
        ::fchmod(folderFd, S_IRWXU);
    // O_NONBLOCK keeps the open from waiting when the name is a FIFO without a reader. Without
    // O_TRUNC the stored content stays as it is.
    const int fd = ::openat(folderFd, QFile::encodeName(QFileInfo(fileName).fileName()).constData(),
                            O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::fchmod(fd, S_IRUSR | S_IWUSR);
        ::close(fd);
    }
    ::close(folderFd);
}

// A store opened for a change: private before anything is written into it.
std::unique_ptr<QSettings> openStoreForWriting(const QString& filePath) {
    // The store comes first because it alone knows the file name when filePath is empty. QSettings
    // holds changes in memory until sync or destruction, so the modes are set in time.
    std::unique_ptr<QSettings> store = openStore(filePath);
    keepPrivate(store->fileName());
    return store;
}

} // namespace

Preferences::Preferences() = default;

Preferences::Preferences(const QString& filePath) : filePath(filePath) {}

std::optional<QString> Preferences::value(const QString& key) const {
    QMutexLocker lock(&mutex);
    return valueLocked(key);
}

void Preferences::setValue(const QString& key, const QString& value) {
    QMutexLocker lock(&mutex);
    setValueLocked(key, value);
}

bool Preferences::contains(const QString& key) const {
    QMutexLocker lock(&mutex);
    return openStore(filePath)->contains(key);
}

void Preferences::remove(const QString& key) {
    QMutexLocker lock(&mutex);
    const std::unique_ptr<QSettings> store = openStoreForWriting(filePath);
    store->remove(key);
    store->sync();
}

QByteArray Preferences::frame(const QString& name) const {
    QMutexLocker lock(&mutex);
    return openStore(filePath)->value(name).toByteArray();
}

void Preferences::setFrame(const QString& name, const QByteArray& geometry) {
    QMutexLocker lock(&mutex);
    // The temporary store writes the change when it is destroyed at the end of this statement,
    // while the lock is still held.
    openStoreForWriting(filePath)->setValue(name, geometry);
}

QString Preferences::serverID() const {
    return value(QString::fromLatin1(serverIdKey)).value_or(QString());
}

void Preferences::setServerID(const QString& id) {
    setValue(QString::fromLatin1(serverIdKey), id);
}

QString Preferences::historyDatabase() const {
    // Trimmed, so that a value of blanks alone also means the default file.
    const QString chosen = value(QString::fromLatin1(historyDatabaseKey)).value_or(QString()).trimmed();
    return chosen.isEmpty() ? HistoryStore::defaultPath() : chosen;
}

int Preferences::historyDays() const {
    bool isNumber = false;
    // A missing entry becomes empty text, which toInt rejects, so it gives 90 just as 0 or abc
    // does; 30 gives 30.
    const int days = value(QString::fromLatin1(historyDaysKey)).value_or(QString()).toInt(&isNumber);
    return isNumber && days >= 1 ? days : defaultHistoryDays;
}

void Preferences::setHistoryDays(int days) {
    setValue(QString::fromLatin1(historyDaysKey), QString::number(days));
}

int Preferences::consoleLogLimitMB() const {
    bool isNumber = false;
    const int limit = value(QString::fromLatin1(consoleLogLimitKey)).value_or(QString()).toInt(&isNumber);
    return isNumber && limit >= 1 ? limit : defaultConsoleLogLimitMB;
}

std::optional<QString> Preferences::serverProgram() const {
    return value(QString::fromLatin1(serverProgramKey));
}

void Preferences::setServerProgram(const QString& fileName) {
    setValue(QString::fromLatin1(serverProgramKey), fileName);
}

QString Preferences::engineValue(ServerEngine engine) {
    return engine == ServerEngine::OpenMoHAA ? QStringLiteral("openmohaa") : QStringLiteral("spearhead");
}

std::optional<ServerEngine> Preferences::serverEngine() const {
    const std::optional<QString> stored = value(QString::fromLatin1(serverEngineKey));
    // An empty optional equals neither text, so a missing key falls through to none like an
    // unknown value.
    for (const ServerEngine engine : {ServerEngine::Spearhead, ServerEngine::OpenMoHAA})
        if (stored == engineValue(engine))
            return engine;
    return std::nullopt;
}

void Preferences::setServerEngine(std::optional<ServerEngine> engine) {
    if (engine)
        setValue(QString::fromLatin1(serverEngineKey), engineValue(*engine));
    else
        remove(QString::fromLatin1(serverEngineKey));
}

void Preferences::sync() {
    QMutexLocker lock(&mutex);
    openStoreForWriting(filePath)->sync();
}

QString Preferences::fileName() const {
    QMutexLocker lock(&mutex);
    return openStore(filePath)->fileName();
}

std::optional<QString> Preferences::valueLocked(const QString& key) const {
    const std::unique_ptr<QSettings> store = openStore(filePath);
    // Asked first because value() turns a missing key into an empty string, which callers must be
    // able to tell from a stored one.
    if (!store->contains(key))
        return std::nullopt;
    return store->value(key).toString();
}

void Preferences::setValueLocked(const QString& key, const QString& value) {
    const std::unique_ptr<QSettings> store = openStoreForWriting(filePath);
    store->setValue(key, value);
    store->sync();
}

QStringList Preferences::remoteServers() const {
    // Skipping empty parts makes a missing or empty entry an empty list rather than a list of one
    // empty address.
    return value(QString::fromLatin1(remoteServersKey)).value_or(QString()).split(u'\n', Qt::SkipEmptyParts);
}

void Preferences::rememberRemoteServer(const QString& address) {
    QStringList servers = remoteServers();
    // Removing before prepending moves a known address up: a, b, c with b remembered becomes b, a,
    // c. With ten stored, a new one pushes out the oldest.
    servers.removeAll(address);
    servers.prepend(address);
    setValue(QString::fromLatin1(remoteServersKey), servers.mid(0, rememberedRemoteServers).join(u'\n'));
}
