#include "settings/AtomicFileWrite.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileWriteResult failure(int error) {
    return {false, qt_error_string(error)};
}

// The file that the write replaces: the target of a link, so that a document reached through a
// link stays a link. A path that names nothing yet is written as it stands.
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

// The new name is on the disk only once the folder itself is; a failure here changes nothing
// about the result, since the new file already stands at the path for every reader.
void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileWriteResult writeFileAtomically(const QString& path, const QByteArray& bytes, mode_t newFileMode,
                                    ExistingFileMode existing) {
    if (path.isEmpty())
        return failure(ENOENT);
    const QByteArray target = targetPath(QFile::encodeName(path));

    mode_t mode = newFileMode & 07777;
    struct stat earlier {};
    if (::stat(target.constData(), &earlier) == 0) {
        if (S_ISDIR(earlier.st_mode))
            return failure(EISDIR);
        if (!S_ISREG(earlier.st_mode))
            return failure(EINVAL);
        if (existing == ExistingFileMode::Keep)
            mode = earlier.st_mode & 07777;
    } else if (errno != ENOENT) {
        return failure(errno);
    }

    const QByteArray folder = folderOf(target);
    // Beside the file, so that the rename stays on one file system; hidden, so that nobody takes
    // it for a document should the program end before it is gone.
    QByteArray temporary = folder + "/." + nameOf(target) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(errno);

    // Each step either succeeds or leaves errno set for the report; the temporary file then goes.
    const bool done = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = done ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return failure(error);
    }
    syncFolder(folder);
    return {true, QString()};
}
