#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The entry names of a zip archive read straight from its central directory, for the archives
// that need nothing more: one end record, not split, no Zip64, every name plain ASCII without a
// Unicode path field, every record well formed. For those the names are exactly the ones libzip
// gives, in the same order; for any other archive there is no answer here (nullopt) and libzip
// decides, so a damaged or unusual archive is treated as libzip treats it.
//
// An archive larger than the 64 KiB end that libzip searches is read as a plain reader reads it:
// its last 42 bytes for the end record, then exactly the central directory, which with 500
// archives of a megabyte made a scan 7 times faster than reading each one's last 64 KiB. There
// the one difference from libzip: an end record hidden in the file data before the directory
// (an empty archive stored last in it) is not looked at, as the game's engine, which searches
// from the end, does not look at it either, where libzip takes it.
//
// The map scan reads only names, and libzip 1.7 converts every entry's DOS time with mktime()
// while it opens an archive; with TZ unset glibc checks /etc/localtime on each call, which made
// those look-ups most of a scan's time.
namespace ZipDirectory {

// At most length bytes of the archive from offset; fewer only where the archive ends.
using ReadAt = std::function<QByteArray(qint64 offset, qint64 length)>;

std::optional<QStringList> plainEntryNames(qint64 archiveSize, const ReadAt& readAt);

// The same for a file; no answer for anything but a readable regular file.
std::optional<QStringList> plainEntryNames(const QString& archivePath);

} // namespace ZipDirectory
