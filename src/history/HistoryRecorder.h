#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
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
// the supervision ends; rows older than the kept days are removed then and once a day after.
class HistoryRecorder : public PollRecorder {
public:
    struct Options {
        QString path;
        int keptDays = 90;
        // Wall-clock time; empty: the system's.
        std::function<QDateTime()> now;
    };
    static constexpr int dayInSeconds = 24 * 60 * 60;

    explicit HistoryRecorder(Options options);
    ~HistoryRecorder() override;

    QString recordPoll(const QList<PlayerRecord>& records) override;
    void runEnding() override;

private:
    QDateTime now() const;
    void removeOldRows(const QDateTime& time);

    Options options;
    std::unique_ptr<HistoryStore> store;
    bool unusable = false;
    QSet<std::pair<QString, QString>> previous;
    QDateTime lastRemoval;
};
