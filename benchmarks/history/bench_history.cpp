// The player history with 100,000 players and 300,000 name-address pairs stored: how long one poll
// of 64 players keeps the run's thread, and how long each search takes while a text is typed.
//
//   bench_history [FOLDER]    the database is made in FOLDER (a temporary folder by default); one
//                             that FOLDER holds already is used as it is

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"

namespace {

constexpr int players = 100000;
constexpr int pairs = 300000;
constexpr int addresses = 150000;
constexpr int pollSize = 64;
constexpr int polls = 300;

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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

    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-60);
    const bool filled = QFileInfo::exists(path);
    if (!filled) {
        HistoryStore store(path);
        if (const QString notice = store.open(); !notice.isEmpty() || !store.isOpen()) {
            std::fprintf(stderr, "%s\n", qPrintable(notice));
            return 1;
        }
        QElapsedTimer fill;
        fill.start();
        // Every player at least once, then further addresses for random players; spread over two months.
        QList<HistorySighting> batch;
        for (int i = 0; i < pairs; ++i) {
            const QString& name = i < players ? names[size_t(i)] : names[random.bounded(players)];
            batch.append({name, addressList[random.bounded(addresses)], int(random.bounded(60)), true});
            if (batch.size() == 10000) {
                store.record(batch, start.addSecs(qint64(i) * 17));
                batch.clear();
            }
        }
        std::printf("filled %lld pairs in %.1f s\n", store.rowCount(), double(fill.elapsed()) / 1000);
    }

    // Polls of 64 players, as the run's thread records them: most stay from poll to poll, a few come
    // and go, now and then one who was never seen before.
    HistoryRecorder recorder({path, 90, {}});
    QList<PlayerRecord> onServer;
    const auto someone = [&] {
        const bool known = random.bounded(10) != 0;
        return PlayerRecord{QStringLiteral("1"), QStringLiteral("50"), QString::number(random.bounded(40)),
                            known ? names[random.bounded(players)] : nameOf(random),
                            addressList[random.bounded(addresses)]};
    };
    for (int i = 0; i < pollSize; ++i)
        onServer.append(someone());
    recorder.recordPoll(onServer); // opens the store and makes its pass over old rows
    std::vector<double> pollTimes;
    for (int poll = 0; poll < polls; ++poll) {
        for (int change = 0; change < 3; ++change)
            onServer[random.bounded(pollSize)] = someone();
        for (PlayerRecord& record : onServer)
            record.score = QString::number(record.scoreValue() + int(random.bounded(3)));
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
