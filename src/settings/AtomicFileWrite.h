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

// Writes bytes to path so that the path shows either the old file or the whole new one, never a
// part: the bytes go to a temporary file beside it, which is flushed to the disk and only then
// renamed over the path. Every step is checked, so a full disk or a failing device leaves the old
// file in place and reports why. A new file gets newFileMode whatever the umask; an existing one
// keeps its own mode unless told otherwise. A symbolic link is followed: its target is replaced.
FileWriteResult writeFileAtomically(const QString& path, const QByteArray& bytes, mode_t newFileMode,
                                    ExistingFileMode existing = ExistingFileMode::Keep);
