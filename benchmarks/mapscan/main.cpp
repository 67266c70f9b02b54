// Builds a game folder of 500 add-on archives of 20 entries each and times the in-process scan of
// their maps against one "unzip -Z -1" run that lists all of them, the fastest an external listing
// program can do it: process creation is paid once, as the scan pays its own start-up once.
// A third column lists the same archives' names through libzip alone, the way the scan read them
// before it read plain archives' directories itself. They take turns, run after run, so all see
// the same warm file cache; medians are reported.
//
// Usage: bench_mapscan [runs]   (default 11)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    QTemporaryDir gameFolder;
    if (!gameFolder.isValid() || !QDir(gameFolder.path()).mkpath(QStringLiteral("main"))) {
        std::fprintf(stderr, "cannot make a game folder\n");
        return 1;
    }
    const QString mainFolder = gameFolder.path() + QStringLiteral("/main");
    for (int i = 0; i < archiveCount; ++i) {
        if (!writeZipArchive(mainFolder + QStringLiteral("/addon%1.pk3").arg(i, 3, 10, QLatin1Char('0')),
                             archiveEntries(i))) {
            std::fprintf(stderr, "cannot write archive %d\n", i);
            return 1;
        }
    }
    const bool withUnzip = QFileInfo(QString::fromLatin1(unzipPath)).isExecutable();
    std::printf("archives: %d of %d entries each; %d runs each%s\n", archiveCount, entriesPerArchive, runs,
                withUnzip ? ", alternating" : "");
    if (!withUnzip)
        std::printf("%s not found: no comparison\n", unzipPath);

    // One untimed round first, so that no side pays for a cold cache.
    timeScan(gameFolder.path());
    timeLibzip(mainFolder);
    if (withUnzip)
        timeUnzip(mainFolder);

    std::vector<double> scans;
    std::vector<double> libzipListings;
    std::vector<double> unzipListings;
    Timed scan;
    Timed libzip;
    Timed unzip;
    std::printf("%-6s %16s %16s %16s\n", "run", "in-process scan", "names by libzip", "one unzip -Z -1");
    for (int run = 1; run <= runs; ++run) {
        scan = timeScan(gameFolder.path());
        scans.push_back(scan.milliseconds);
        libzip = timeLibzip(mainFolder);
        libzipListings.push_back(libzip.milliseconds);
        std::printf("%-6d %13.1f ms %13.1f ms", run, scan.milliseconds, libzip.milliseconds);
        if (withUnzip) {
            unzip = timeUnzip(mainFolder);
            unzipListings.push_back(unzip.milliseconds);
            std::printf(" %13.1f ms", unzip.milliseconds);
        }
        std::printf("\n");
    }
    std::printf("%-6s %13.1f ms %13.1f ms", "median", median(scans), median(libzipListings));
    if (withUnzip)
        std::printf(" %13.1f ms", median(unzipListings));
    std::printf("\n%lld maps for tag 1 (16 built in); libzip gave %lld names",
                static_cast<long long>(scan.found), static_cast<long long>(libzip.found));
    if (withUnzip)
        std::printf(", unzip listed %lld entries", static_cast<long long>(unzip.found));
    std::printf("\n");
    if (withUnzip)
        std::printf("ratio of medians: the scan is %.1fx faster than one unzip -Z -1\n",
                    median(unzipListings) / median(scans));
    return 0;
}
