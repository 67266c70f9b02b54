// The player history with 140,000 players and 420,000 name-address pairs stored (a file of about
// 100 MB): the resident memory of a run over 30 minutes of polls, how long one poll of 64 players
// keeps the run's thread, and how long each search takes while a text is typed.
//
//   bench_history [FOLDER]    the database is made in FOLDER (a temporary folder by default); one
//                             that FOLDER holds already is used as it is
//   bench_history --postgresql [URL]   one poll into PostgreSQL against one into SQLite (see
//                             compare_stores.cpp)
//
// The 30 minutes are a poll every 30 s on a clock of the benchmark's own, run one poll after the
// other; the stored rows span the last 100 days, so the pass that removes rows older than the
// kept 90 days has real work to do on a fresh store.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "compare_stores.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"

namespace {

constexpr int players = 140000;
constexpr int pairs = 420000;
constexpr int addresses = 210000;
constexpr int pollSize = 64;
constexpr int polls = 300;
constexpr int storedDays = 100;
constexpr int keptDays = 90;
constexpr int secondsBetweenPolls = 30;
constexpr int memoryPolls = 30 * 60 / secondsBetweenPolls;

QString nameOf(QRandomGenerator& random) {
    static const QString letters =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-[]");
    QString name;
    const int length = 4 + int(random.bounded(11));
    for (int i = 0; i < length; ++i)
        name += letters.at(int(random.bounded(qsizetype(letters.size()))));
    return name;
}

QString addressOf(QRandomGenerator& random) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(1 + random.bounded(254))
        .arg(random.bounded(256))
        .arg(random.bounded(256))
        .arg(1 + random.bounded(254));
}

struct Figures {
    double median = 0;
    double p99 = 0;
    double worst = 0;
};

Figures figuresOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 99 / 100)],
            times.back()};
}

double millisecondsOf(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// This process's resident memory in MiB, from /proc/self/statm.
double residentMebibytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    return double(fields.at(1).toLongLong()) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Every player at least once, then further addresses for random players; spread over the stored
// days from start. Returns the exit status.
int fillStore(const QString& path, const std::vector<QString>& names, const std::vector<QString>& addressList,
              QRandomGenerator& random, const QDateTime& start) {
    HistoryStore store(path);
    if (const QString notice = store.open(); !notice.isEmpty() || !store.isOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(notice));
        return 1;
    }
    const qint64 spacing = qint64(storedDays) * 24 * 60 * 60 / pairs;
    QElapsedTimer fill;
    fill.start();
    QList<HistorySighting> batch;
    for (int i = 0; i < pairs; ++i) {
        const QString& name = i < players ? names[size_t(i)] : names[random.bounded(players)];
        batch.append({name, addressList[random.bounded(addresses)], int(random.bounded(60)), true});
        if (batch.size() == 10000) {
            if (const QString notice = store.record(batch, start.addSecs(qint64(i) * spacing));
                !notice.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(notice));
                return 1;
            }
            batch.clear();
        }
    }
    std::printf("filled %lld pairs in %.1f s\n", store.rowCount(), double(fill.elapsed()) / 1000);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--postgresql")
        return compareStores(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString path = folder + QStringLiteral("/history.sqlite");
    QRandomGenerator random(17);

    std::vector<QString> names(players);
    for (QString& name : names)
        name = nameOf(random);
    std::vector<QString> addressList(addresses);
    for (QString& address : addressList)
        address = addressOf(random);

    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-storedDays);
    const bool filled = QFileInfo::exists(path);
    if (!filled) {
        // Filled by a process of its own, so that what the filling took is not counted in the run's
        // memory below.
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(fillStore(path, names, addressList, random, start));
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return 1;
    }
    std::printf("store: %.1f MB\n", double(QFileInfo(path).size()) / 1e6);

    const auto someone = [&] {
        const bool known = random.bounded(10) != 0;
        return PlayerRecord{QStringLiteral("1"), QStringLiteral("50"), QString::number(random.bounded(40)),
                            known ? names[random.bounded(players)] : nameOf(random),
                            addressList[random.bounded(addresses)]};
    };
    // Polls of 64 players: most stay from poll to poll, a few come and go, now and then one who was
    // never seen before.
    QList<PlayerRecord> onServer;
    for (int i = 0; i < pollSize; ++i)
        onServer.append(someone());
    const auto nextPoll = [&] {
        for (int change = 0; change < 3; ++change)
            onServer[random.bounded(pollSize)] = someone();
        for (PlayerRecord& record : onServer)
            record.score = QString::number(record.scoreValue() + int(random.bounded(3)));
    };

    // Thirty minutes of a run: the first poll opens the store and begins the removal pass.
    {
        QDateTime clock = QDateTime::currentDateTimeUtc();
        HistoryRecorder run({path, keptDays, [&clock] { return clock; }});
        const qint64 before = QFileInfo(path).size();
        const qint64 rowsBefore = [&] {
            HistoryStore counting(path, HistoryStore::Access::ReadOnly);
            counting.open();
            return counting.rowCount();
        }();
        run.recordPoll(onServer);
        const double first = residentMebibytes();
        double highest = first;
        std::printf("run of %d polls, one every %d s: resident %.1f MiB after the first", memoryPolls,
                    secondsBetweenPolls, first);
        for (int poll = 1; poll < memoryPolls; ++poll) {
            clock = clock.addSecs(secondsBetweenPolls);
            nextPoll();
            if (const QString notice = run.recordPoll(onServer); !notice.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(notice));
            highest = std::max(highest, residentMebibytes());
            if ((poll + 1) % 10 == 0)
                std::printf(", %.1f at %d min", residentMebibytes(), (poll + 1) * secondsBetweenPolls / 60);
        }
        const double last = residentMebibytes();
        run.runEnding();
        HistoryStore counting(path, HistoryStore::Access::ReadOnly);
        counting.open();
        std::printf("\nrows: %lld before the run, %lld after it\n", rowsBefore, counting.rowCount());
        std::printf("resident memory: %.1f MiB at the start, %.1f MiB at the end (%+.1f MiB), highest %.1f "
                    "MiB; store %.1f MB before, %.1f MB after\n",
                    first, last, last - first, highest, double(before) / 1e6,
                    double(QFileInfo(path).size()) / 1e6);
    }

    // Polls as the run's thread records them, timed.
    HistoryRecorder recorder({path, keptDays, {}});
    recorder.recordPoll(onServer); // opens the store and begins its pass over old rows
    std::vector<double> pollTimes;
    for (int poll = 0; poll < polls; ++poll) {
        nextPoll();
        QElapsedTimer timer;
        timer.start();
        const QString notice = recorder.recordPoll(onServer);
        pollTimes.push_back(millisecondsOf(timer));
        if (!notice.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(notice));
    }
    recorder.runEnding();
    const Figures poll = figuresOf(pollTimes);
    std::printf("poll of %d players: median %.2f ms, 99th percentile %.2f ms, worst %.2f ms (%d polls)\n",
                pollSize, poll.median, poll.p99, poll.worst, polls);

    // Typing: every prefix of stored names and addresses, of texts found nowhere, and of common
    // pieces; each keystroke is one search.
    HistoryStore store(path);
    store.open();
    QStringList typed;
    for (int i = 0; i < 40; ++i)
        typed << names[random.bounded(players)] << addressList[random.bounded(addresses)];
    typed << QStringLiteral("zzqqxxyy") << QStringLiteral("%_%_") << QStringLiteral("10.1.")
          << QStringLiteral("abc") << QStringLiteral("\"'; --") << QStringLiteral("1.2.");
    std::vector<double> searchTimes;
    std::vector<std::pair<double, QString>> slowest;
    int rows = 0;
    for (const QString& text : typed) {
        for (qsizetype length = 1; length <= text.size(); ++length) {
            QElapsedTimer timer;
            timer.start();
            rows += int(store.search(text.left(length)).size());
            const double elapsed = millisecondsOf(timer);
            searchTimes.push_back(elapsed);
            slowest.emplace_back(elapsed, text.left(length));
        }
    }
    const Figures search = figuresOf(searchTimes);
    std::printf(
        "search while typing: median %.2f ms, 99th percentile %.2f ms, worst %.2f ms; %zu searches, %d "
        "rows\n",
        search.median, search.p99, search.worst, searchTimes.size(), rows);
    std::sort(slowest.begin(), slowest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::printf("slowest:");
    for (size_t i = 0; i < std::min<size_t>(8, slowest.size()); ++i)
        std::printf(" \"%s\" %.1f ms", qPrintable(slowest[i].second), slowest[i].first);
    std::printf("\n");
    return 0;
}
