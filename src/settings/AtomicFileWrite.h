#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// What became of a write: either the new contents are in place, or the file at the path is as it
// was and reason holds the system's own words for what went wrong ("No space left on device").
struct FileWriteResult {
    bool written = false;
    QString reason;

    explicit operator bool() const { return written; }
};

// Whether a file that already stands at the path keeps its permissions or takes the given mode.
enum class ExistingFileMode { Keep, Replace };

// What a symbolic link standing at the path means to a write. Follow: the user chose the path in
// a dialog, and a document reached through a link stays a link, its target replaced. Replace: the
// folder may be writable by others, who could plant a link to any file of the user; the link
// itself is replaced by the new file, its target never touched.
enum class LinkAtPath { Follow, Replace };

// Writes bytes to path so that the path shows either the old file or the whole new one, never a
// part: the bytes go to a new temporary file beside it (made with O_EXCL | O_NOFOLLOW), which is
// flushed to the disk and only then renamed over the path, every step relative to the folder
// opened once. Every step is checked, so a full disk or a failing device leaves the old file in
// place and reports why. A new file gets newFileMode whatever the umask; an existing one keeps
// its own mode unless told otherwise.
FileWriteResult writeFileAtomically(const QString& path, const QByteArray& bytes, mode_t newFileMode,
                                    ExistingFileMode existing = ExistingFileMode::Keep,
                                    LinkAtPath link = LinkAtPath::Follow);

// The same write of the file name inside an open folder (a descriptor opened with O_DIRECTORY),
// for a caller that opened the folder itself without following a link. A link at name is
// replaced, never followed.
FileWriteResult writeFileAtomicallyAt(int folderFd, const QByteArray& name, const QByteArray& bytes,
                                      mode_t newFileMode, ExistingFileMode existing);

// Deletes name inside the open folder when it is a regular file; anything else there is left
// alone. Returns 0 when the file was deleted, nothing stood there or a symbolic link does (it is
// somebody else's), else the errno (EISDIR for a folder, EPERM for another kind of file).
int removeRegularFileAt(int folderFd, const QByteArray& name);

// The temporary copies that writes of path left behind when the program was killed in the middle
// (they may hold an rcon password): removed when they are this user's regular files and no write
// is using them. Returns how many were removed.
int removeLeftOverTemporaryFiles(const QString& path);
// The same for the file name inside an open folder.
int removeLeftOverTemporaryFilesAt(int folderFd, const QByteArray& name);

// A descriptor of a folder, closed with the object. Opened with O_NOFOLLOW when asked, so a link
// in the folder's place is not taken for it.
class FolderHandle {
public:
    enum class Link { Follow, Refuse };
    explicit FolderHandle(const QByteArray& path, Link link = Link::Follow);
    FolderHandle(int parentFd, const QByteArray& name, Link link);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return descriptor; }
    bool isOpen() const { return descriptor >= 0; }
    int error() const { return openError; } // the errno of a failed open

private:
    int descriptor = -1;
    int openError = 0;
};
