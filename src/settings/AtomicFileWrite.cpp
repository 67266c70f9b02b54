#include "settings/AtomicFileWrite.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Between a file's name and the random part of its temporary copies: a mark no document of the
// user's carries, so the clean-up of left-overs never takes one of theirs.
constexpr char temporaryMark[] = ".morvane-";
constexpr int randomLength = 6;

FileWriteResult failure(int error) {
    return {false, qt_error_string(error)};
}

// The file that a following write replaces: the target of a link, so that a document reached
// through a link stays a link. A path that names nothing yet is written as it stands.
QByteArray targetPath(const QByteArray& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.constData(), resolved))
        return QByteArray(resolved);
    return path;
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray temporaryPrefix(const QByteArray& name) {
    // Hidden, so that nobody takes it for a document should the program end before it is gone.
    return '.' + name + temporaryMark;
}

bool isRandomPart(const QByteArray& part) {
    if (part.size() != randomLength)
        return false;
    for (const char c : part) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

QByteArray randomPart() {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray part(randomLength, Qt::Uninitialized);
    for (char& c : part)
        c = alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return part;
}

// A new file of this user's alone inside the folder, never an existing one nor through a link;
// locked while the write uses it, so a clean-up of left-overs running meanwhile passes it by.
int createTemporary(int folderFd, const QByteArray& name, QByteArray& temporaryName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryName = temporaryPrefix(name) + randomPart();
        const int fd = ::openat(folderFd, temporaryName.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            // No progress and no error: the device takes nothing more.
            errno = ENOSPC;
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// A left-over copy goes only when it is this user's regular file and no write holds its lock.
bool removeIfLeftOver(int folderFd, const char* name) {
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool removed = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                         ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(folderFd, name, 0) == 0;
    ::close(fd);
    return removed;
}

} // namespace

FolderHandle::FolderHandle(const QByteArray& path, Link link) : FolderHandle(AT_FDCWD, path, link) {}

FolderHandle::FolderHandle(int parentFd, const QByteArray& name, Link link) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link == Link::Refuse ? O_NOFOLLOW : 0);
    descriptor = ::openat(parentFd, name.constData(), flags);
    if (descriptor < 0)
        openError = errno;
}

FolderHandle::~FolderHandle() {
    if (descriptor >= 0)
        ::close(descriptor);
}

FileWriteResult writeFileAtomicallyAt(int folderFd, const QByteArray& name, const QByteArray& bytes,
                                      mode_t newFileMode, ExistingFileMode existing) {
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return failure(EINVAL);

    mode_t mode = newFileMode & 07777;
    struct stat earlier {};
    if (::fstatat(folderFd, name.constData(), &earlier, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link is no file of ours to keep the mode of: the new file simply takes its place.
        if (S_ISDIR(earlier.st_mode))
            return failure(EISDIR);
        if (S_ISREG(earlier.st_mode) && existing == ExistingFileMode::Keep)
            mode = earlier.st_mode & 07777;
        else if (!S_ISREG(earlier.st_mode) && !S_ISLNK(earlier.st_mode))
            return failure(EINVAL);
    } else if (errno != ENOENT) {
        return failure(errno);
    }

    // Beside the file, so that the rename stays on one file system.
    QByteArray temporary;
    const int fd = createTemporary(folderFd, name, temporary);
    if (fd < 0)
        return failure(errno);

    // Each step either succeeds or leaves errno set for the report; the temporary file then goes.
    const bool done = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = done ? 0 : errno;
    // renameat replaces whatever stands at the name, a link included, and never follows it.
    if (error == 0 && ::renameat(folderFd, temporary.constData(), folderFd, name.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlinkat(folderFd, temporary.constData(), 0);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        return failure(error);
    // The new name is on the disk only once the folder itself is; a failure here changes nothing
    // about the result, since the new file already stands at the path for every reader.
    ::fsync(folderFd);
    return {true, QString()};
}

FileWriteResult writeFileAtomically(const QString& path, const QByteArray& bytes, mode_t newFileMode,
                                    ExistingFileMode existing, LinkAtPath link) {
    if (path.isEmpty())
        return failure(ENOENT);
    const QByteArray given = QFile::encodeName(path);
    const QByteArray target = link == LinkAtPath::Follow ? targetPath(given) : given;
    if (target.endsWith('/'))
        return failure(EISDIR);
    const FolderHandle folder(folderOf(target));
    if (!folder.isOpen())
        return failure(folder.error());
    return writeFileAtomicallyAt(folder.fd(), nameOf(target), bytes, newFileMode, existing);
}

int removeRegularFileAt(int folderFd, const QByteArray& name) {
    struct stat info {};
    if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    // A link is somebody else's, planted there: left alone, and its target never touched.
    if (S_ISLNK(info.st_mode))
        return 0;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode))
        return EPERM;
    // Should the file be swapped for a link meanwhile, unlinkat removes the link, never its target.
    if (::unlinkat(folderFd, name.constData(), 0) != 0)
        return errno == ENOENT ? 0 : errno;
    return 0;
}

int removeLeftOverTemporaryFilesAt(int folderFd, const QByteArray& name) {
    // The listing reads through a descriptor of its own, which closedir closes.
    const int listingFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (!listing) {
        if (listingFd >= 0)
            ::close(listingFd);
        return 0;
    }
    const QByteArray prefix = temporaryPrefix(name);
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray entryName(entry->d_name);
        if (entryName.startsWith(prefix) && isRandomPart(entryName.mid(prefix.size())) &&
            removeIfLeftOver(folderFd, entry->d_name))
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

namespace {

int removeLeftOversIn(const QByteArray& folder, const QByteArray& name) {
    const FolderHandle handle(folder);
    return handle.isOpen() ? removeLeftOverTemporaryFilesAt(handle.fd(), name) : 0;
}

} // namespace

int removeLeftOverTemporaryFiles(const QString& path) {
    if (path.isEmpty())
        return 0;
    const QByteArray given = QFile::encodeName(path);
    int removed = removeLeftOversIn(folderOf(given), nameOf(given));
    // A document reached through a link is written beside its target.
    if (const QByteArray target = targetPath(given); target != given)
        removed += removeLeftOversIn(folderOf(target), nameOf(target));
    return removed;
}
