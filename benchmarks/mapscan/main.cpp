// Builds a game folder of 500 add-on archives of 20 entries each and times the in-process scan of
// their maps against starting "unzip -Z -1" once per archive, as a scan with an external listing
// program has to.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "ZipWriting.h"
#include "maps/MapDiscovery.h"

namespace {

constexpr int archiveCount = 500;
constexpr int entriesPerArchive = 20;
constexpr int scanRuns = 5;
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

// Lists every add-on archive of the folder with the external program, one process per archive,
// reading its whole output. Returns the number of listed lines.
qsizetype listWithUnzip(const QString& folder) {
    qsizetype lines = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    for (const QString& name : names) {
        if (!isAddOnArchive(name))
            continue;
        QProcess unzip;
        unzip.setWorkingDirectory(folder);
        unzip.start(QString::fromLatin1(unzipPath), {QStringLiteral("-Z"), QStringLiteral("-1"), name});
        unzip.waitForFinished(-1);
        lines += unzip.readAllStandardOutput().count('\n');
    }
    return lines;
}

// Times getMapsFromDisk over a few runs and prints the median; returns it in milliseconds.
double timeScan(const QString& gameFolder, const char* label) {
    std::vector<double> scans;
    qsizetype maps = 0;
    for (int run = 0; run < scanRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        maps = getMapsFromDisk(gameFolder, 1).size();
        scans.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    const double firstMs = scans.front();
    std::sort(scans.begin(), scans.end());
    const double medianMs = scans[scans.size() / 2];
    std::printf("in-process scan, %s: %.1f ms (median of %d; first %.1f ms), %lld maps for tag 1\n", label,
                medianMs, scanRuns, firstMs, static_cast<long long>(maps));
    return medianMs;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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

    std::printf("archives: %d of %d entries each\n", archiveCount, entriesPerArchive);
    const double scanMs = timeScan(gameFolder.path(), "as the program runs");
    // libzip turns every entry's DOS time into a time_t with mktime(), and glibc re-reads
    // /etc/localtime on each call while TZ is unset. With TZ naming that same file the zone is
    // read once; the program's start-up can do the same before any thread starts.
    if (qEnvironmentVariableIsEmpty("TZ")) {
        qputenv("TZ", ":/etc/localtime");
        tzset();
        timeScan(gameFolder.path(), "with TZ=:/etc/localtime");
    }

    {
        QElapsedTimer timer;
        timer.start();
        qsizetype entries = 0;
        const QStringList names = QDir(mainFolder).entryList(QDir::Files, QDir::Unsorted);
        for (const QString& name : names)
            entries += archiveEntryNames(mainFolder + QLatin1Char('/') + name).size();
        std::printf("  of which reading the archives' directories: %.1f ms, %lld entries\n",
                    static_cast<double>(timer.nsecsElapsed()) / 1e6, static_cast<long long>(entries));
    }

    if (!QFileInfo(QString::fromLatin1(unzipPath)).isExecutable()) {
        std::printf("%s not found: no comparison\n", unzipPath);
        return 0;
    }
    QElapsedTimer timer;
    timer.start();
    const qsizetype lines = listWithUnzip(mainFolder);
    const double unzipMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::printf("unzip -Z -1 per archive: %.1f ms, %lld lines\n", unzipMs, static_cast<long long>(lines));
    std::printf("ratio: %.1fx faster\n", unzipMs / scanMs);
    return 0;
}
