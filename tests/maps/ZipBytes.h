#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <optional>

#include <zip.h>

// Zip archives made byte by byte, for the shapes no archiver writes on request: other name
// encodings, odd extra fields, counts that disagree, a second end record. Every entry is empty
// and stored, so its CRC is 0 and the archive stays valid wherever the test does not break it.

struct RawEntry {
    QByteArray name{};
    quint16 flags = 0;
    quint16 method = 0;
    QByteArray extra{};
    QByteArray comment{};
    quint32 directorySize = 0; // both sizes as the central directory states them
    QByteArray data{};         // stored after the local header
};

struct RawArchive {
    QList<RawEntry> entries{};
    QByteArray comment{};
    std::optional<quint16> countedEntries{}; // the end record's count; the true count if unset
    quint16 disk = 0;
    qint64 directoryOffsetShift = 0; // moves the stated start of the central directory
    QByteArray beforeEndRecord{};    // bytes between the central directory and the end record
};

inline QByteArray le16(quint16 value) {
    QByteArray bytes(2, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray le32(quint32 value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

inline QByteArray le64(quint64 value) {
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The CRC-32 of zip (and of the Unicode path field, which names the stored name by it).
inline quint32 crc32Of(const QByteArray& bytes) {
    quint32 crc = 0xffffffff;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray extraField(quint16 id, const QByteArray& data) {
    return le16(id) + le16(static_cast<quint16>(data.size())) + data;
}

inline QByteArray rawZipBytes(const RawArchive& archive) {
    QByteArray bytes;
    QByteArray directory;
    for (const RawEntry& entry : archive.entries) {
        const quint32 localOffset = static_cast<quint32>(bytes.size());
        const QByteArray common = le16(entry.flags) + le16(entry.method) + le16(0) + le16(0x21) + le32(0);
        bytes += "PK\x03\x04" + le16(20) + common + le32(entry.data.size()) + le32(entry.data.size()) +
                 le16(static_cast<quint16>(entry.name.size())) + le16(0) + entry.name + entry.data;
        directory += "PK\x01\x02" + le16(0x031e) + le16(20) + common + le32(entry.directorySize) +
                     le32(entry.directorySize) + le16(static_cast<quint16>(entry.name.size())) +
                     le16(static_cast<quint16>(entry.extra.size())) +
                     le16(static_cast<quint16>(entry.comment.size())) + le16(0) + le16(0) + le32(0) +
                     le32(localOffset) + entry.name + entry.extra + entry.comment;
    }
    const qint64 directoryOffset = bytes.size() + archive.directoryOffsetShift;
    const quint16 count = archive.countedEntries.value_or(static_cast<quint16>(archive.entries.size()));
    bytes += directory + archive.beforeEndRecord;
    bytes += "PK\x05\x06" + le16(archive.disk) + le16(0) + le16(count) + le16(count) +
             le32(static_cast<quint32>(directory.size())) + le32(static_cast<quint32>(directoryOffset)) +
             le16(static_cast<quint16>(archive.comment.size())) + archive.comment;
    return bytes;
}

// What libzip lists for an archive, name by name as the scan took them from it; empty when
// libzip cannot open it.
inline QStringList libzipEntryNames(const QString& path) {
    QStringList names;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0))
            names.append(QString::fromUtf8(name));
    zip_discard(archive);
    return names;
}
