// Builds game folders of 500 add-on archives of 20 entries each, in three sizes: small ones of
// under 2 KB, and archives of 1 MiB and of 50 MiB whose last entry holds the bulk (a hole in a
// sparse file, so no disk space is taken; the layout is a real archive's). For each it times the
// in-process scan of their maps against one "unzip -Z -1" run that lists all of them, the fastest
// an external listing program can do it: process creation is paid once, as the scan pays its own
// start-up once. Further columns list the same archives' names through libzip alone, the way the
// scan read them before it read plain archives' directories itself, and through a minimal reader
// that reads each archive's last 22 bytes and then its central directory, checking nothing. They
// take turns, run after run, so all see the same warm file cache; medians are reported.
//
// Usage: bench_mapscan [runs]   (default 11)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "ZipBytes.h"
#include "ZipWriting.h"
#include "maps/MapDiscovery.h"

namespace {

constexpr int archiveCount = 500;
constexpr int entriesPerArchive = 20;
const char* const unzipPath = "/usr/bin/unzip";

QStringList archiveEntries(int archive) {
    QStringList entries;
    for (int i = 0; i < entriesPerArchive; ++i) {
        const QString stem = QStringLiteral("addon%1_%2").arg(archive).arg(i);
        switch (i % 4) {
        case 0:
            entries.append(QStringLiteral("maps/dm/%1.bsp").arg(stem));
            break;
        case 1:
            entries.append(QStringLiteral("maps/obj/%1_tow.bsp").arg(stem));
            break;
        case 2:
            entries.append(QStringLiteral("textures/%1.tga").arg(stem));
            break;
        default:
            entries.append(QStringLiteral("sound/%1.wav").arg(stem));
            break;
        }
    }
    return entries;
}

// An archive of the entries, stored, whose last entry's data fills it up to size bytes: written
// as a hole, so that the file takes no disk space beyond its headers and directory.
bool writeLargeArchive(const QString& path, const QStringList& entries, qint64 size) {
    static const QByteArray content = "IBSP";
    qint64 headSize = 0;
    qint64 directorySize = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const qint64 nameLength = entries.at(i).toUtf8().size();
        headSize += 30 + nameLength + (i + 1 == entries.size() ? 0 : content.size());
        directorySize += 46 + nameLength;
    }
    const qint64 hole = size - headSize - directorySize - 22;
    if (hole < 0)
        return false;
    QByteArray head;
    QByteArray directory;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArray name = entries.at(i).toUtf8();
        const bool last = i + 1 == entries.size();
        const quint32 dataSize = quint32(last ? hole : content.size());
        const QByteArray common = le16(0) + le16(0) + le16(0) + le16(0x21) + le32(0) + le32(dataSize) +
                                  le32(dataSize) + le16(quint16(name.size())) + le16(0);
        directory += "PK\x01\x02" + le16(0x031e) + le16(20) + common + le16(0) + le16(0) + le16(0) + le32(0) +
                     le32(quint32(head.size())) + name;
        head += "PK\x03\x04" + le16(20) + common + name + (last ? QByteArray() : content);
    }
    const QByteArray end = "PK\x05\x06" + le16(0) + le16(0) + le16(quint16(entries.size())) +
                           le16(quint16(entries.size())) + le32(quint32(directory.size())) +
                           le32(quint32(head.size() + hole)) + le16(0);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(head) == head.size() && file.seek(head.size() + hole) &&
           file.write(directory) == directory.size() && file.write(end) == end.size() && file.size() == size;
}

double millisecondsOf(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Timed {
    double milliseconds = 0;
    qsizetype found = 0;
};

Timed timeScan(const QString& gameFolder) {
    QElapsedTimer timer;
    timer.start();
    const qsizetype maps = getMapsFromDisk(gameFolder, 1).size();
    return {millisecondsOf(timer), maps};
}

// libzip opens every archive of the folder and gives its names: the same work as the scan's
// reading, without the matching of map names.
Timed timeLibzip(const QString& folder) {
    QElapsedTimer timer;
    timer.start();
    qsizetype entries = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    for (const QString& name : names)
        entries += libzipEntryNames(folder + QLatin1Char('/') + name).size();
    return {millisecondsOf(timer), entries};
}

// The least a reader can do for the names of one archive: the last 22 bytes for the end record
// (an archive without a comment), then the central directory, its names taken without a check.
qsizetype minimalReaderNames(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    qsizetype names = 0;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    char end[22];
    if (size >= 22 && ::pread(fd, end, sizeof end, size - 22) == 22 &&
        std::memcmp(end, "PK\x05\x06", 4) == 0) {
        const quint32 directorySize = qFromLittleEndian<quint32>(end + 12);
        const quint32 directoryOffset = qFromLittleEndian<quint32>(end + 16);
        QByteArray directory(directorySize, Qt::Uninitialized);
        if (::pread(fd, directory.data(), directorySize, directoryOffset) == qint64(directorySize)) {
            QStringList found;
            for (qsizetype at = 0; at + 46 <= directory.size();) {
                const quint16 nameLength = qFromLittleEndian<quint16>(directory.constData() + at + 28);
                const quint16 extraLength = qFromLittleEndian<quint16>(directory.constData() + at + 30);
                const quint16 commentLength = qFromLittleEndian<quint16>(directory.constData() + at + 32);
                found.append(QString::fromLatin1(directory.constData() + at + 46, nameLength));
                at += 46 + nameLength + extraLength + commentLength;
            }
            names = found.size();
        }
    }
    ::close(fd);
    return names;
}

Timed timeMinimalReader(const QString& folder) {
    QElapsedTimer timer;
    timer.start();
    qsizetype entries = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    for (const QString& name : names)
        entries += minimalReaderNames(folder + QLatin1Char('/') + name);
    return {millisecondsOf(timer), entries};
}

// One unzip lists every archive of the folder: it expands the pattern itself, no shell between.
// Counts the entry lines of its output (it separates archives by blank lines and ends with a
// summary line).
Timed timeUnzip(const QString& folder) {
    QElapsedTimer timer;
    timer.start();
    QProcess unzip;
    unzip.setWorkingDirectory(folder);
    unzip.start(QString::fromLatin1(unzipPath),
                {QStringLiteral("-Z"), QStringLiteral("-1"), QStringLiteral("*.pk3")});
    unzip.waitForFinished(-1);
    const QByteArray output = unzip.readAllStandardOutput();
    const double milliseconds = millisecondsOf(timer);
    qsizetype entries = 0;
    for (const QByteArray& line : output.split('\n'))
        entries += line.contains('/') ? 1 : 0;
    return {milliseconds, entries};
}

struct ArchiveSize {
    const char* title;
    qint64 bytes; // 0: as small as libzip writes them
};

// Makes the folder's archives and times the four listings of them; false when the folder
// could not be made.
bool benchmark(const ArchiveSize& archiveSize, int runs, bool withUnzip) {
    QTemporaryDir gameFolder;
    if (!gameFolder.isValid() || !QDir(gameFolder.path()).mkpath(QStringLiteral("main"))) {
        std::fprintf(stderr, "cannot make a game folder\n");
        return false;
    }
    const QString mainFolder = gameFolder.path() + QStringLiteral("/main");
    for (int i = 0; i < archiveCount; ++i) {
        const QString path = mainFolder + QStringLiteral("/addon%1.pk3").arg(i, 3, 10, QLatin1Char('0'));
        const bool written = archiveSize.bytes == 0
                                 ? writeZipArchive(path, archiveEntries(i))
                                 : writeLargeArchive(path, archiveEntries(i), archiveSize.bytes);
        if (!written) {
            std::fprintf(stderr, "cannot write archive %d\n", i);
            return false;
        }
    }
    std::printf("\narchives: %d %s archives of %d entries each; %d runs each%s\n", archiveCount,
                archiveSize.title, entriesPerArchive, runs, withUnzip ? ", alternating" : "");

    // One untimed round first, so that no side pays for a cold cache.
    timeScan(gameFolder.path());
    timeLibzip(mainFolder);
    timeMinimalReader(mainFolder);
    if (withUnzip)
        timeUnzip(mainFolder);

    std::vector<double> scans;
    std::vector<double> libzipListings;
    std::vector<double> minimalListings;
    std::vector<double> unzipListings;
    Timed scan;
    Timed libzip;
    Timed minimal;
    Timed unzip;
    std::printf("%-6s %16s %16s %16s %16s\n", "run", "in-process scan", "names by libzip", "minimal reader",
                "one unzip -Z -1");
    for (int run = 1; run <= runs; ++run) {
        scan = timeScan(gameFolder.path());
        scans.push_back(scan.milliseconds);
        libzip = timeLibzip(mainFolder);
        libzipListings.push_back(libzip.milliseconds);
        minimal = timeMinimalReader(mainFolder);
        minimalListings.push_back(minimal.milliseconds);
        std::printf("%-6d %13.2f ms %13.2f ms %13.2f ms", run, scan.milliseconds, libzip.milliseconds,
                    minimal.milliseconds);
        if (withUnzip) {
            unzip = timeUnzip(mainFolder);
            unzipListings.push_back(unzip.milliseconds);
            std::printf(" %13.2f ms", unzip.milliseconds);
        }
        std::printf("\n");
    }
    std::printf("%-6s %13.2f ms %13.2f ms %13.2f ms", "median", median(scans), median(libzipListings),
                median(minimalListings));
    if (withUnzip)
        std::printf(" %13.2f ms", median(unzipListings));
    std::printf("\n%lld maps for tag 1 (16 built in); libzip gave %lld names, the minimal reader %lld",
                static_cast<long long>(scan.found), static_cast<long long>(libzip.found),
                static_cast<long long>(minimal.found));
    if (withUnzip)
        std::printf(", unzip listed %lld entries", static_cast<long long>(unzip.found));
    std::printf("\n");
    if (withUnzip)
        std::printf("ratio of medians: the scan is %.1fx faster than one unzip -Z -1",
                    median(unzipListings) / median(scans));
    std::printf("%s the scan takes %.2fx the minimal reader's time\n",
                withUnzip ? ";" : "ratio of medians:", median(scans) / median(minimalListings));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const bool withUnzip = QFileInfo(QString::fromLatin1(unzipPath)).isExecutable();
    if (!withUnzip)
        std::printf("%s not found: no comparison\n", unzipPath);
    const ArchiveSize sizes[] = {{"small", 0}, {"1 MiB", qint64(1) << 20}, {"50 MiB", qint64(50) << 20}};
    for (const ArchiveSize& size : sizes) {
        if (!benchmark(size, runs, withUnzip))
            return 1;
    }
    return 0;
}
