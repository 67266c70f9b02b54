#include "maps/ZipDirectory.h"

#include <QByteArrayView>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each check below that gives no answer marks a case where libzip either refuses the archive
// or reads more into it than the raw bytes (another name encoding, Zip64 sizes, a choice
// between end records); libzip then decides.

namespace {

constexpr qint64 endRecordSize = 22;
constexpr qint64 zip64LocatorSize = 20;
constexpr qint64 entryRecordSize = 46;
// libzip looks for the end record in this much of the archive's end: the longest comment, the
// record itself and the Zip64 locator that may come before it.
constexpr qint64 searchedEndSize = 65536 + endRecordSize + zip64LocatorSize;
// What a larger archive is asked for first: an end record without a comment, the last bytes of
// nearly every archive, and the room of the Zip64 locator before it.
constexpr qint64 firstEndSize = endRecordSize + zip64LocatorSize;

constexpr QByteArrayView endMagic("PK\x05\x06", 4);
constexpr QByteArrayView zip64LocatorMagic("PK\x06\x07", 4);
constexpr QByteArrayView entryMagic("PK\x01\x02", 4);

constexpr quint32 zip64Marker = 0xffffffff;
constexpr quint16 utf8NamesFlag = 1u << 11;
constexpr quint16 unicodePathField = 0x7075;
constexpr quint16 winZipAesMethod = 99;

quint16 read16(const char* at) {
    return qFromLittleEndian<quint16>(at);
}

quint32 read32(const char* at) {
    return qFromLittleEndian<quint32>(at);
}

// Printable ASCII, tab, carriage return and line feed: libzip hands such a name over as it is
// stored, and takes such a comment for valid UTF-8. Any other byte makes libzip guess between
// UTF-8 and CP437, and a control character counts as CP437.
bool isPlainAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const uchar byte = uchar(c);
        return (byte >= 32 && byte < 128) || c == '\t' || c == '\r' || c == '\n';
    });
}

// Extra fields as libzip parses them: a sequence of id, length and data, then at most three zero
// bytes of padding. A Unicode path field would replace the stored name.
bool extraFieldsArePlain(QByteArrayView fields) {
    while (fields.size() >= 4) {
        const quint16 id = read16(fields.data());
        const quint16 length = read16(fields.data() + 2);
        fields = fields.sliced(4);
        if (length > fields.size() || id == unicodePathField)
            return false;
        fields = fields.sliced(length);
    }
    return std::all_of(fields.begin(), fields.end(), [](char c) { return c == 0; });
}

// The position of the only end record signature where libzip searches, if there is exactly one.
std::optional<qsizetype> onlyEndRecord(QByteArrayView end, qsizetype searchFrom) {
    const QByteArrayView searched = end.first(end.size() - endRecordSize + endMagic.size());
    const qsizetype first = searched.indexOf(endMagic, searchFrom);
    if (first < 0 || searched.indexOf(endMagic, first + 1) >= 0)
        return std::nullopt;
    return first;
}

std::optional<QStringList> namesInDirectory(QByteArrayView directory, quint16 entries) {
    QStringList names;
    names.reserve(entries);
    while (!directory.isEmpty()) {
        // More records than the end record counts: libzip's guess at an archive of more than
        // 65535 entries.
        if (names.size() == entries)
            return std::nullopt;
        if (directory.size() < entryRecordSize || !directory.startsWith(entryMagic))
            return std::nullopt;
        const char* record = directory.data();
        const quint16 flags = read16(record + 8);
        const quint16 method = read16(record + 10);
        const quint32 compressedSize = read32(record + 20);
        const quint32 size = read32(record + 24);
        const quint16 nameLength = read16(record + 28);
        const quint16 extraLength = read16(record + 30);
        const quint16 commentLength = read16(record + 32);
        const quint32 localOffset = read32(record + 42);
        directory = directory.sliced(entryRecordSize);
        if (qsizetype(nameLength) + extraLength + commentLength > directory.size())
            return std::nullopt;
        const QByteArrayView name = directory.first(nameLength);
        const QByteArrayView extra = directory.sliced(nameLength, extraLength);
        const QByteArrayView comment = directory.sliced(nameLength + extraLength, commentLength);
        directory = directory.sliced(nameLength + extraLength + commentLength);
        if (!isPlainAscii(name) || !extraFieldsArePlain(extra))
            return std::nullopt;
        if ((flags & utf8NamesFlag) != 0 && !isPlainAscii(comment))
            return std::nullopt;
        if (compressedSize == zip64Marker || size == zip64Marker || localOffset == zip64Marker)
            return std::nullopt;
        if (method == winZipAesMethod)
            return std::nullopt;
        names.append(QString::fromLatin1(name));
    }
    if (names.size() != entries)
        return std::nullopt;
    return names;
}

QByteArray readFileAt(int fd, qint64 offset, qint64 length) {
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd, bytes.data() + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

// The fields of an end record that the reading checks.
struct EndRecord {
    quint32 disks;
    quint16 entriesOnThisDisk;
    quint16 entries;
    qint64 directorySize;
    qint64 directoryOffset;
    quint16 commentLength;
};

EndRecord endRecordAt(const char* record) {
    return {read32(record + 4),  read16(record + 8),  read16(record + 10),
            read32(record + 12), read32(record + 16), read16(record + 20)};
}

// An archive larger than libzip's searched end, read the way a plain reader reads it: the end
// record from the archive's last bytes, then the central directory (with the record after it) in
// one call, instead of the whole searched end. The record must be the archive's last 22 bytes
// (no comment, nothing after it) right after the directory and the only signature in what was
// read; anything else, and
// any record the checks of the whole search would refuse, leaves it to that search (nullopt).
// An end record hidden in file data before the directory would escape the check, but libzip
// takes one only when it also points to a directory of well-formed records, which no archiver
// writes.
std::optional<QStringList> namesFromTheLastBytes(qint64 archiveSize, const ZipDirectory::ReadAt& readAt) {
    const QByteArray last = readAt(archiveSize - firstEndSize, firstEndSize);
    if (last.size() != firstEndSize || !QByteArrayView(last).sliced(zip64LocatorSize).startsWith(endMagic))
        return std::nullopt;
    if (QByteArrayView(last).startsWith(zip64LocatorMagic) ||
        QByteArrayView(last).first(firstEndSize - 1).indexOf(endMagic) != zip64LocatorSize)
        return std::nullopt;
    const EndRecord end = endRecordAt(last.constData() + zip64LocatorSize);
    const qint64 recordOffset = archiveSize - endRecordSize;
    if (end.disks != 0 || end.entriesOnThisDisk != end.entries || end.commentLength != 0)
        return std::nullopt;
    // Bytes between the directory and the record are left to the search, which reads them.
    if (end.directoryOffset + end.directorySize != recordOffset)
        return std::nullopt;
    // The directory and the record after it.
    const QByteArray rest = readAt(end.directoryOffset, archiveSize - end.directoryOffset);
    if (rest.size() != archiveSize - end.directoryOffset)
        return std::nullopt;
    // Another signature where libzip searches would give it a choice between records.
    const qsizetype searchedFrom =
        std::max<qsizetype>(0, archiveSize - searchedEndSize + zip64LocatorSize - end.directoryOffset);
    const qsizetype recordInRest = recordOffset - end.directoryOffset;
    const QByteArrayView searched = QByteArrayView(rest).first(recordInRest + endMagic.size() - 1);
    if (searched.indexOf(endMagic, searchedFrom) >= 0)
        return std::nullopt;
    if (recordInRest >= zip64LocatorSize &&
        QByteArrayView(rest).sliced(recordInRest - zip64LocatorSize).startsWith(zip64LocatorMagic))
        return std::nullopt;
    return namesInDirectory(QByteArrayView(rest).first(end.directorySize), end.entries);
}

} // namespace

namespace ZipDirectory {

std::optional<QStringList> plainEntryNames(qint64 archiveSize, const ReadAt& readAt) {
    // Shorter than an end record: libzip refuses it, or takes an empty file for an empty archive.
    if (archiveSize < endRecordSize)
        return std::nullopt;
    // A small archive is read whole in one call, cheaper than two; a larger one first as a plain
    // reader reads it.
    if (archiveSize > searchedEndSize) {
        if (std::optional<QStringList> names = namesFromTheLastBytes(archiveSize, readAt))
            return names;
    }
    const qint64 endLength = std::min(archiveSize, searchedEndSize);
    const qint64 endOffset = archiveSize - endLength;
    const QByteArray endBytes = readAt(endOffset, endLength);
    if (endBytes.size() != endLength)
        return std::nullopt;
    const QByteArrayView end(endBytes);
    const std::optional<qsizetype> recordAt =
        onlyEndRecord(end, endLength == searchedEndSize ? zip64LocatorSize : 0);
    if (!recordAt)
        return std::nullopt;
    if (*recordAt >= zip64LocatorSize &&
        end.sliced(*recordAt - zip64LocatorSize).startsWith(zip64LocatorMagic))
        return std::nullopt;
    const char* record = end.data() + *recordAt;
    const quint32 disks = read32(record + 4);
    const quint16 entriesOnThisDisk = read16(record + 8);
    const quint16 entries = read16(record + 10);
    const qint64 directorySize = read32(record + 12);
    const qint64 directoryOffset = read32(record + 16);
    const quint16 commentLength = read16(record + 20);
    if (disks != 0 || entriesOnThisDisk != entries)
        return std::nullopt;
    if (directoryOffset + directorySize > endOffset + *recordAt)
        return std::nullopt;
    if (commentLength > endLength - *recordAt - endRecordSize)
        return std::nullopt;
    if (directoryOffset >= endOffset)
        return namesInDirectory(end.sliced(directoryOffset - endOffset, directorySize), entries);
    const QByteArray directory = readAt(directoryOffset, directorySize);
    if (directory.size() != directorySize)
        return std::nullopt;
    return namesInDirectory(directory, entries);
}

std::optional<QStringList> plainEntryNames(const QString& archivePath) {
    const int fd = ::open(QFile::encodeName(archivePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<QStringList> names;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        names = plainEntryNames(
            status.st_size, [fd](qint64 offset, qint64 length) { return readFileAt(fd, offset, length); });
    ::close(fd);
    return names;
}

} // namespace ZipDirectory
