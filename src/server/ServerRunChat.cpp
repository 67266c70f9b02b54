#include "server/ServerRun.h"

#include "admin/KickCommands.h"
#include "server/ActionQueue.h"

// The players' events on the run's thread: they go into the history (joins and leaves to the
// second, the chat log) and past the word filter, whose warnings and kicks go out on the
// actions' thread like the administrator's own.

void ServerRun::handlePlayerEvents() {
    const QList<PlayerEvent> events = eventTap.take();
    if (const qsizetype dropped = eventTap.takeDropped(); dropped > 0)
        report(QStringLiteral(
                   "\n%1 chat and player lines came faster than they could be kept and were let go.\n")
                   .arg(dropped));
    if (events.isEmpty())
        return;
    if (config.pollRecorder)
        if (const QString line = config.pollRecorder->recordEvents(events); !line.isEmpty())
            report(QLatin1Char('\n') + line + QLatin1Char('\n'));
    chatFilter.configure(currentSettings());
    for (const PlayerEvent& event : events) {
        const ChatFilter::Verdict verdict = chatFilter.judge(event);
        if (verdict.act != ChatFilter::Verdict::Act::None)
            actOnFilter(event, verdict);
    }
}

void ServerRun::actOnFilter(const PlayerEvent& event, const ChatFilter::Verdict& verdict) {
    report(QLatin1Char('\n') + verdict.consoleLine + QLatin1Char('\n'));
    if (config.filterAudit)
        config.filterAudit(verdict.consoleLine);
    // In the run's audit of admin actions too, as the administrator's own kicks are.
    const bool warns = verdict.act == ChatFilter::Verdict::Act::Warn;
    audit(warns ? QStringLiteral("filter warn") : QStringLiteral("filter kick"),
          event.name + u' ' + event.address, ChatFilter::kickReason());
    if (!actions || stopAsked)
        return;
    if (verdict.act == ChatFilter::Verdict::Act::Warn) {
        actions->post([this, line = verdict.tellLine] {
            if (!stopAsked)
                channel.talkToServer(line);
        });
        return;
    }
    // The record of the last poll when it shows the player, so the table can mark the kick.
    PlayerRecord record;
    record.number = QString::number(event.client);
    record.name = event.name;
    record.address = event.address;
    for (const PlayerRecord& polled : playerArray.copy())
        if (polled.clientNumber() == event.client && polled.plainName() == event.name &&
            polled.address == event.address)
            record = polled;
    emit actionStarted(KickCommands::kickStatus(record));
    actions->post([this, record] {
        // Through the same check as every kick: the slot must still hold the player.
        if (!stopAsked && kickIfStillThere(record, KickCommands::kickLines(record, ChatFilter::kickReason(),
                                                                           engineKeepsBans()))) {
            if (const auto found = playerArray.find(record.number, record.name))
                playerArray.replaceName(found->first, found->second, KickCommands::kickedMarker);
            emit playersMarked(playerArray.copy());
        }
        emit actionFinished();
    });
}

void ServerRun::filterNewNames(const QList<PlayerRecord>& records) {
    QSet<std::pair<int, QString>> names;
    QList<PlayerEvent> joins;
    for (const PlayerRecord& record : records) {
        if (record.isBot() || record.number.trimmed().isEmpty())
            continue;
        const std::pair<int, QString> key{record.clientNumber(), record.plainName().trimmed()};
        names.insert(key);
        if (previousPollNames.contains(key) || key.second.isEmpty())
            continue;
        PlayerEvent join;
        join.kind = PlayerEvent::Kind::Connecting;
        join.client = key.first;
        join.name = record.plainName();
        join.address = record.address;
        joins.append(join);
    }
    previousPollNames = std::move(names);
    chatFilter.configure(currentSettings());
    for (const PlayerEvent& join : joins) {
        const ChatFilter::Verdict verdict = chatFilter.judge(join);
        if (verdict.act != ChatFilter::Verdict::Act::None)
            actOnFilter(join, verdict);
    }
}
