// bench_history --postgresql [URL]: one poll of 64 players into PostgreSQL and into SQLite, each
// holding 100,000 players in 300,000 name-address rows that count 1,000,000 sessions between them.
// Without a URL, a PostgreSQL server of its own is started in a temporary folder (Debian's
// initdb and pg_ctl, as the tests do), durable as SQLite's WAL with synchronous=NORMAL is: written
// through to the disk (fsync on), a commit not waiting for it (synchronous_commit off).
//
// For each store: the time a poll keeps the run's thread (recordPoll), and the time the write
// itself takes (for PostgreSQL on the writer's thread, measured by writing through a store
// directly).

#include "compare_stores.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "TestPostgres.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"

namespace {

constexpr int players = 100000;
constexpr int rowsStored = 300000;
constexpr int sessionsStored = 1000000;
constexpr int pollSize = 64;
constexpr int polls = 300;

QString nameOf(int i) {
    return QStringLiteral("player-%1").arg(i);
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

// The same rows in every store: each player once, then further addresses; three sessions a row and
// a fourth for a third of them, 1,000,000 in all.
bool fill(const QString& location, const QDateTime& start) {
    HistoryStore store(location);
    if (const QString notice = store.open(); !store.isOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(notice));
        return false;
    }
    QRandomGenerator random(17);
    QList<HistoryRow> batch;
    for (int i = 0; i < rowsStored; ++i) {
        const QDateTime when = start.addSecs(i * 20);
        const int sessions = 3 + (i < sessionsStored - 3 * rowsStored ? 1 : 0);
        batch.append({nameOf(i < players ? i : int(random.bounded(players))), addressOf(random), when, when,
                      sessions, int(random.bounded(60)), QStringLiteral("bench:12203"),
                      QStringLiteral("Bench")});
        if (batch.size() == 10000) {
            if (const HistoryStore::Written written = store.write(batch); !written.done) {
                std::fprintf(stderr, "%s\n", qPrintable(written.notice));
                return false;
            }
            batch.clear();
        }
    }
    return true;
}

struct Poller {
    QRandomGenerator random{29};
    QList<PlayerRecord> onServer;
    Poller() {
        for (int i = 0; i < pollSize; ++i)
            onServer.append(someone());
    }
    PlayerRecord someone() {
        return {QStringLiteral("1"), QStringLiteral("50"), QString::number(random.bounded(40)),
                nameOf(int(random.bounded(players))), addressOf(random)};
    }
    // Most stay from poll to poll; three come and go.
    void next() {
        for (int change = 0; change < 3; ++change)
            onServer[random.bounded(pollSize)] = someone();
        for (PlayerRecord& record : onServer)
            record.score = QString::number(record.scoreValue() + int(random.bounded(3)));
    }
};

void measure(const char* label, const QString& location) {
    QDateTime clock = QDateTime::currentDateTimeUtc();
    Poller poller;
    std::vector<double> onRunThread;
    {
        HistoryRecorder recorder({location, 90, [&clock] { return clock; }});
        recorder.serverIs(QStringLiteral("bench:12203"), QStringLiteral("Bench"));
        recorder.recordPoll(poller.onServer);
        recorder.waitForWrites();
        for (int poll = 0; poll < polls; ++poll) {
            poller.next();
            clock = clock.addSecs(30);
            QElapsedTimer timer;
            timer.start();
            const QString notice = recorder.recordPoll(poller.onServer);
            onRunThread.push_back(millisecondsOf(timer));
            if (!notice.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(notice));
            // A poll comes every 30 s: the writer is done long before the next.
            recorder.waitForWrites();
        }
        recorder.runEnding();
    }
    // The write itself, as the writer's thread (PostgreSQL) or the run's thread (SQLite) does it.
    std::vector<double> writes;
    {
        HistoryStore store(location);
        store.open();
        QList<HistorySighting> previous;
        for (int poll = 0; poll < polls; ++poll) {
            poller.next();
            clock = clock.addSecs(30);
            QList<HistorySighting> sightings;
            for (const PlayerRecord& record : poller.onServer)
                sightings.append({record.name, record.address, record.scoreValue(), poll % 10 == 0});
            QElapsedTimer timer;
            timer.start();
            const QString notice =
                store.record(sightings, clock, QStringLiteral("bench:12203"), QStringLiteral("Bench"));
            writes.push_back(millisecondsOf(timer));
            if (!notice.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(notice));
        }
    }
    const Figures run = figuresOf(onRunThread);
    const Figures write = figuresOf(writes);
    std::printf("%s: on the run's thread median %.3f ms, 99th percentile %.3f ms, worst %.3f ms; the write "
                "median %.2f ms, 99th percentile %.2f ms, worst %.2f ms (%d polls)\n",
                label, run.median, run.p99, run.worst, write.median, write.p99, write.worst, polls);
    std::fflush(stdout);
}

} // namespace

int compareStores(const QString& givenUrl) {
    TestPostgres postgres;
    QString url = givenUrl;
    if (url.isEmpty()) {
        postgres.setServerOptions(
            QStringLiteral("-c fsync=on -c full_page_writes=on -c synchronous_commit=off"));
        if (!postgres.start()) {
            std::fprintf(stderr, "%s\n", qPrintable(postgres.skipReason() + postgres.failure()));
            return 1;
        }
        url = postgres.createDatabase(QStringLiteral("bench"));
    }
    QTemporaryDir dir;
    const QString sqlite = dir.filePath(QStringLiteral("history.sqlite"));
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-70);
    for (const QString& location : {sqlite, url}) {
        QElapsedTimer timer;
        timer.start();
        if (!fill(location, start))
            return 1;
        std::printf("filled %s with %d rows, %d sessions in %.1f s\n",
                    location == sqlite ? "SQLite" : "PostgreSQL", rowsStored, sessionsStored,
                    double(timer.elapsed()) / 1000);
    }
    measure("SQLite", sqlite);
    measure("PostgreSQL", url);
    return 0;
}
