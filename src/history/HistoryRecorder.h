#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "admin/PlayerRecord.h"
#include "history/HistoryRow.h"
#include "server/PollRecorder.h"

class HistoryStore;

// What a poll's players give the history: each player once (the best score when a name and
// address stand twice), trimmed names, no bots, no empty names and no address that was not cut
// out ("IP Error", "0.0.0.0"). previous holds the name and address pairs of the previous
// complete poll: a pair not among them begins a session.
QList<HistorySighting> historySightings(const QList<PlayerRecord>& records,
                                        const QSet<std::pair<QString, QString>>& previous);

// The player history of one run: every complete poll goes into the store on the run's thread,
// one transaction each. The store is opened at the first poll (on that thread) and closed when
// the supervision ends. Rows older than the kept days are removed by a pass that begins then and
// again every day, one small step per poll; the journal is copied into the database by a thread
// of its own now and then, so no poll waits for the disk.
class HistoryRecorder : public PollRecorder {
public:
    struct Options {
        QString path;
        int keptDays = 90;
        // Wall-clock time; empty: the system's.
        std::function<QDateTime()> now;
    };
    static constexpr int dayInSeconds = 24 * 60 * 60;
    static constexpr int pollsBetweenCheckpoints = 20;

    explicit HistoryRecorder(Options options);
    ~HistoryRecorder() override;

    QString recordPoll(const QList<PlayerRecord>& records) override;
    void runEnding() override;

private:
    QDateTime now() const;
    void startCheckpoint();
    void finishCheckpoint();

    Options options;
    std::unique_ptr<HistoryStore> store;
    bool unusable = false;
    QSet<std::pair<QString, QString>> previous;
    // When the last removal pass began, and where its next step begins while it is under way.
    QDateTime lastRemoval;
    std::optional<qint64> removalFrom;
    int pollsSinceCheckpoint = 0;
    std::thread checkpointer;
    std::atomic<bool> checkpointing{false};
};
