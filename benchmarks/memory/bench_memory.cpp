// The resident memory of a run without a desktop: morvane-server beside morvane --headless, on the
// same document and game folder with the simulated server as the server program, each read two
// seconds after its first poll (the status file's first appearance).
//
//   bench_memory [--rounds N] [--map] [--folder DIR] [PROGRAM...]
//
// The game folder and the document are made in DIR when given (and kept there), else in a
// temporary folder.
// The two programs start in turn, N rounds (5 by default), each start with home folders of its own
// (preferences naming the game folder, an empty state and data folder). The figures are the medians
// of VmRSS and VmHWM (/proc/PID/status) and of Pss (/proc/PID/smaps_rollup). The yardsticks are a
// bare Qt Core program waiting in its event loop, alone and after writing a few rows into an SQLite
// database through Qt's driver (bench_bare_core): what any run of the program starts from. With --map the
// resident memory of each program's last start is also listed by mapping (/proc/PID/smaps): each
// library, the heap, the thread stacks and the other anonymous memory. Further programs are run
// the same way (as morvane-server takes its options), to compare other builds.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

#include "TestFiles.h"
#include "front/Preferences.h"
#include "settings/ConfigDocument.h"
#include "settings/SettingsDefaults.h"

namespace {

struct Reading {
    double rss = 0; // MB
    double hwm = 0;
    double pss = 0;
};

struct Program {
    QString label;
    QString path;
    QStringList leadingArguments;
    std::vector<Reading> readings;
    QList<QPair<QString, double>> mappings; // of the last start, largest first
};

Program program(const QString& label, const QString& path, const QStringList& leadingArguments = {}) {
    return {label, path, leadingArguments, {}, {}};
}

// The figure of a "Name:   N kB" line of a /proc file, in MB; 0 when it is not there.
double kilobyteField(const QByteArray& text, const QByteArray& name) {
    const qsizetype at = text.indexOf("\n" + name + ":");
    if (at < 0 && !text.startsWith(name + ":"))
        return 0;
    const qsizetype start = (at < 0 ? 0 : at + 1) + name.size() + 1;
    const qsizetype end = text.indexOf('\n', start);
    return text.mid(start, end - start).trimmed().split(' ').first().toDouble() / 1024.0;
}

QByteArray procFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Resident memory by mapping: a file by its name, the heap, the stacks of the threads (an
// anonymous mapping above a guard page), the heaps of the threads' malloc arenas (an anonymous
// mapping below the unused rest of the arena's reservation), the rest of the anonymous memory.
QList<QPair<QString, double>> residentByMapping(qint64 pid) {
    struct Mapping {
        QString path;
        bool inaccessible = false;
        qint64 size = 0;
        double resident = 0;
    };
    std::vector<Mapping> mappings;
    for (const QByteArray& line : procFile(pid, "smaps").split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words[0].contains('-') && !words[0].endsWith(':')) {
            const QList<QByteArray> range = words[0].split('-');
            mappings.push_back({words.size() >= 6 ? QString::fromLocal8Bit(words[5]) : QString(),
                                words[1] == "---p",
                                range[1].toLongLong(nullptr, 16) - range[0].toLongLong(nullptr, 16), 0});
        } else if (line.startsWith("Rss:") && !mappings.empty()) {
            mappings.back().resident = line.mid(4).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    constexpr qint64 largestGuard = 64 * 1024;
    const auto anonymousGap = [&](size_t i) {
        return i < mappings.size() && mappings[i].path.isEmpty() && mappings[i].inaccessible;
    };
    QMap<QString, double> sums;
    for (size_t i = 0; i < mappings.size(); ++i) {
        const Mapping& m = mappings[i];
        QString name = QFileInfo(m.path).fileName();
        if (m.path.startsWith(u'['))
            name = m.path;
        else if (m.path.isEmpty() && i > 0 && anonymousGap(i - 1) && mappings[i - 1].size <= largestGuard)
            name = QStringLiteral("[thread stacks]");
        else if (m.path.isEmpty() && anonymousGap(i + 1))
            name = QStringLiteral("[malloc arenas]");
        else if (m.path.isEmpty())
            name = QStringLiteral("[anonymous]");
        sums[name] += m.resident;
    }
    QList<QPair<QString, double>> sorted;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        sorted.append({it.key(), it.value()});
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return sorted;
}

bool waitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QThread::msleep(10);
    }
    return true;
}

ServerSettings benchmarkSettings() {
    ServerSettings settings = newConfiguration(QStringLiteral("installation-password"));
    settings.serverName = QStringLiteral("Memory benchmark");
    settings.showInMRVServerList = false;
    settings.gameType = 3;
    settings.selectedMapArray = {QStringLiteral("obj/obj_team1"), QStringLiteral("obj/obj_team2")};
    settings.enableAutoKick = true;
    return settings;
}

// One start of the program on the game folder and document; false when it did not poll.
bool measure(Program& program, const QString& gameFolder, const QString& document, bool map) {
    QTemporaryDir home;
    for (const char* folder : {"config/MORV", "state", "data"})
        QDir(home.path()).mkpath(QString::fromLatin1(folder));
    Preferences(home.filePath(QStringLiteral("config/MORV/Morvane.conf")))
        .setValue(QString::fromLatin1(Preferences::gameAppPathKey), gameFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("MORVANE_SERVER_LIST_URL"), QStringLiteral("http://127.0.0.1:9/"));

    const QString statusFile = home.filePath(QStringLiteral("status.json"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program.path,
                  program.leadingArguments + QStringList{QStringLiteral("--status-file"), statusFile,
                                                         QStringLiteral("--poll-interval"),
                                                         QStringLiteral("1000"), document});
    const bool polled =
        process.waitForStarted(10000) && waitFor([&] { return QFileInfo::exists(statusFile); }, 30000);
    if (polled) {
        QThread::msleep(2000);
        const QByteArray status = procFile(process.processId(), "status");
        const QByteArray rollup = procFile(process.processId(), "smaps_rollup");
        program.readings.push_back(
            {kilobyteField(status, "VmRSS"), kilobyteField(status, "VmHWM"), kilobyteField(rollup, "Pss")});
        if (map)
            program.mappings = residentByMapping(process.processId());
    }
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(30000))
        process.kill();
    process.waitForFinished(5000);
    return polled;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

Reading medians(const Program& program) {
    std::vector<double> rss, hwm, pss;
    for (const Reading& r : program.readings) {
        rss.push_back(r.rss);
        hwm.push_back(r.hwm);
        pss.push_back(r.pss);
    }
    return {median(rss), median(hwm), median(pss)};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 5;
    bool map = false;
    QString folder;
    std::vector<Program> programs{
        program(QStringLiteral("morvane-server"), QStringLiteral(MORVANE_SERVER_PROGRAM)),
        program(QStringLiteral("morvane --headless"), QStringLiteral(MORVANE_PROGRAM),
                {QStringLiteral("--headless")}),
        program(QStringLiteral("bare Qt Core"), QStringLiteral(MORVANE_BARE_CORE)),
        program(QStringLiteral("bare Qt Core and SQLite"), QStringLiteral(MORVANE_BARE_CORE),
                {QStringLiteral("--sql")}),
    };
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--rounds") && i + 1 < arguments.size())
            rounds = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--folder") && i + 1 < arguments.size())
            folder = arguments[++i];
        else if (arguments[i] == QLatin1String("--map"))
            map = true;
        else
            programs.push_back(program(arguments[i], arguments[i]));
    }

    QTemporaryDir temporary;
    const QDir dir(folder.isEmpty() ? temporary.path() : folder);
    const QString gameFolder = dir.filePath(QStringLiteral("game"));
    const QString document = dir.filePath(QStringLiteral("server.mrvsrv"));
    if (!installSimulatedServer(gameFolder) ||
        !writeConfigDocument(document, benchmarkSettings(), QStringLiteral("bench"))) {
        std::fprintf(stderr, "bench_memory: the game folder or the document could not be made\n");
        return 1;
    }
    for (int round = 0; round < rounds; ++round) {
        for (Program& program : programs) {
            if (!measure(program, gameFolder, document, map && round == rounds - 1)) {
                std::fprintf(stderr, "bench_memory: %s did not poll\n", qPrintable(program.label));
                return 1;
            }
        }
    }

    std::printf("resident memory two seconds after the first poll, medians of %d starts (MB)\n", rounds);
    const Reading yardstick = medians(programs[1]);
    for (const Program& program : programs) {
        const Reading m = medians(program);
        std::printf("%-24s VmRSS %6.2f  VmHWM %6.2f  Pss %6.2f   (%.2fx, %.2fx, %.2fx morvane --headless)\n",
                    qPrintable(program.label), m.rss, m.hwm, m.pss, m.rss / yardstick.rss,
                    m.hwm / yardstick.hwm, m.pss / yardstick.pss);
    }
    if (map) {
        for (const Program& program : programs) {
            std::printf("\n%s, resident memory by mapping (MB):\n", qPrintable(program.label));
            for (qsizetype i = 0; i < std::min<qsizetype>(program.mappings.size(), 20); ++i)
                std::printf("  %7.2f  %s\n", program.mappings[i].second,
                            qPrintable(program.mappings[i].first));
        }
    }
    return 0;
}
