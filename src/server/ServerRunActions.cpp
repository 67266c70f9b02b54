#include "server/ServerRun.h"

#include "admin/ConsoleCommands.h"
#include "admin/EngineBans.h"
#include "admin/KickCommands.h"
#include "bans/BanAddress.h"
#include "settings/AtomicFileWrite.h"

#include "server/ActionQueue.h"
#include "server/AuditLog.h"
#include "server/ServerLink.h"
#include "server/SharedBanList.h"
#include "server/StopEscalation.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// The administrator's actions, called on the main thread and carried out one after the other on
// the actions' thread, and the stop, which goes before them.

void ServerRun::postLines(const StatusText& status, const QStringList& lines) {
    emit actionStarted(status);
    if (!actions)
        return;
    actions->post([this, lines] {
        for (const QString& line : lines) {
            if (stopAsked)
                break;
            channel.talkToServer(line);
        }
        emit actionFinished();
    });
}

void ServerRun::forceStop() {
    if (!started || endedFlag)
        return;
    stopAsked = true;
    quitWanted = true;
    report(QLatin1Char('\n') + StopEscalation::forceStopLine() + QLatin1Char('\n'));
    if (const std::shared_ptr<ServerLink> process = currentLink())
        process->forceEnd();
}

void ServerRun::requestStop() {
    if (stopAsked.exchange(true))
        return;
    if (remote) {
        // A server elsewhere runs on: the stop is a disconnection, with nothing said to its players.
        quitWanted = true;
        if (actions)
            actions->dropQueued();
        channel.dropQueued();
        if (const std::shared_ptr<ServerLink> current = currentLink())
            current->askToEnd();
        return;
    }
    if (!actions) {
        quitWanted = true;
        return;
    }
    // The stop goes first: what waits in the queue is dropped, and the job under way stops at
    // its next line, so the announcement and "quit" follow at once. The lines already handed to
    // the command channel that a busy server has not read yet count among them.
    if (const int dropped = actions->dropQueued() + channel.dropQueued(); dropped > 0)
        report(QLatin1Char('\n') + droppedForStopLine(dropped) + QLatin1Char('\n'));
    actions->post([this] {
        channel.talkToServer(ConsoleCommands::quitAnnouncement());
        quitWanted = true;
    });
}

void ServerRun::kickPlayer(const PlayerRecord& record) {
    kickPlayer(record, QString());
}

void ServerRun::kickPlayer(const PlayerRecord& record, const QString& reason) {
    emit actionStarted(KickCommands::kickStatus(record));
    if (!actions)
        return;
    const QStringList lines = KickCommands::kickLines(record, reason, engineKeepsBans());
    actions->post([this, record, lines, reason] {
        // The slot must still hold the player the administrator chose, by a fresh answer.
        if (!stopAsked && kickIfStillThere(record, lines)) {
            audit(QStringLiteral("kick"), record.name + u' ' + record.address, reason);
            if (const auto found = playerArray.find(record.number, record.name))
                playerArray.replaceName(found->first, found->second, KickCommands::kickedMarker);
            clock.sleepFor(kickSettle);
            emit playersMarked(playerArray.copy());
        }
        emit actionFinished();
    });
}

void ServerRun::banPlayer(const PlayerRecord& record) {
    if (record.address.isEmpty())
        return;
    banPlayer(record, QString(), BanDuration::Permanent);
}

QString ServerRun::banPlayer(const PlayerRecord& record, const QString& reason, BanDuration duration,
                             const QString& by) {
    const std::optional<BanAddress> address = BanAddress::ofPlayer(record.address);
    if (!address)
        return QStringLiteral("%1 has no address that can be banned (%2).")
            .arg(record.plainName(), record.address);
    return addBan(address->text(), reason, duration, by, record);
}

QString ServerRun::banAddress(const QString& address, const QString& reason, BanDuration duration,
                              const QString& by) {
    return addBan(address, reason, duration, by, std::nullopt);
}

QString ServerRun::addBan(const QString& address, const QString& reason, BanDuration duration,
                          const QString& by, const std::optional<PlayerRecord>& player) {
    const QDateTime now = wallTime();
    const BanEntries::Added added = bans.add(
        address, reason, now, by.isEmpty() ? currentSettings().adminName : by, banEnd(now, duration));
    // A player banned again is announced again, as before; the list keeps one entry.
    if (added.result != BanEntries::AddResult::Added &&
        !(player && added.result == BanEntries::AddResult::AlreadyBanned))
        return added.error;
    if (added.result == BanEntries::AddResult::Added) {
        bansChanged = true;
        audit(QStringLiteral("ban"), player ? player->name + u' ' + added.entry.address : added.entry.address,
              reason);
        if (config.sharedBans)
            config.sharedBans->banned(added.entry, player ? player->name : QString());
    }
    reportBans();
    QStringList lines;
    if (player)
        lines.append(KickCommands::banAnnouncement(*player, reason));
    if (engineKeepsBans() && added.result == BanEntries::AddResult::Added)
        lines.append(EngineBans::banLine(added.entry));
    if (player)
        emit actionStarted(KickCommands::banStatus(*player));
    postEngineBanLines(lines, player.has_value());
    return {};
}

QString ServerRun::unbanAddress(const QString& address) {
    const std::optional<BanEntry> removed = bans.remove(address);
    if (!removed) {
        const BanAddress::Parsed parsed = BanAddress::parse(address);
        return parsed.address ? QStringLiteral("%1 is not banned.").arg(parsed.address->text())
                              : parsed.error;
    }
    bansChanged = true;
    audit(QStringLiteral("unban"), removed->address);
    if (config.sharedBans)
        config.sharedBans->unbanned(removed->address);
    reportBans();
    postEngineBanLines(unbanLines({*removed}));
    return {};
}

void ServerRun::setBanEntries(const BanEntries& entries) {
    const BanEntries before = bans.get();
    bans.set(entries);
    QList<BanEntry> removed;
    for (const BanEntry& entry : before)
        if (!entries.find(entry.address))
            removed.append(entry);
    QStringList lines = unbanLines(removed);
    if (engineKeepsBans())
        for (const BanEntry& entry : entries)
            if (!before.find(entry.address) && BanAddress::parse(entry.address).address)
                lines.append(EngineBans::banLine(entry));
    postEngineBanLines(lines);
}

BanEntries ServerRun::bansForEngine() const {
    BanEntries entries = bans.get();
    if (!config.sharedBans)
        return entries;
    const QDateTime now = wallTime();
    QList<BanEntry> all = entries.entries();
    for (const BanEntry& entry : config.sharedBans->sharedEntries())
        if (!entry.hasExpiredAt(now) && !entries.find(entry.address))
            all.append(entry);
    return BanEntries(std::move(all));
}

void ServerRun::sendSharedBansToEngine() {
    if (!engineKeepsBans() || !config.sharedBans)
        return;
    const BanEntries wanted = bansForEngine();
    QStringList lines;
    {
        std::lock_guard lock(engineBansMutex);
        // A shared ban lifted elsewhere is taken back from the engine too.
        for (const QString& given : engineBans)
            if (!wanted.find(given))
                lines.append(EngineBans::unbanLine(given));
        for (const BanEntry& entry : wanted)
            if (BanAddress::parse(entry.address).address && !engineBans.contains(entry.address))
                lines.append(EngineBans::banLine(entry));
    }
    postEngineBanLines(lines);
}

QStringList ServerRun::unbanLines(const QList<BanEntry>& removed) const {
    QStringList lines;
    QList<BanAddress> ranges;
    for (const BanEntry& entry : removed) {
        lines.append(EngineBans::unbanLine(entry.address));
        if (const BanAddress::Parsed parsed = BanAddress::parse(entry.address); parsed.address)
            ranges.append(*parsed.address);
    }
    if (!engineKeepsBans() || ranges.isEmpty())
        return lines;
    // The engine's "bandel" of a range deletes every ban within it too: those still on the list
    // go back.
    for (const BanEntry& entry : bans.get()) {
        const BanAddress::Parsed parsed = BanAddress::parse(entry.address);
        if (parsed.address && std::any_of(ranges.cbegin(), ranges.cend(), [&](const BanAddress& range) {
                return range.contains(*parsed.address);
            }))
            lines.append(EngineBans::banLine(entry));
    }
    return lines;
}

void ServerRun::keepEngineBansRecord() {
    QByteArray text;
    {
        std::lock_guard lock(engineBansMutex);
        for (const QString& address : engineBans)
            text += address.toLatin1() + '\n';
    }
    // Without the game's main folder (a server elsewhere) there is no record, and no harm: the
    // run still lifts what it gave.
    if (!QFileInfo(engineBansRecordPath()).dir().exists())
        return;
    if (const FileWriteResult written = writeFileAtomically(engineBansRecordPath(), text, 0644); !written)
        report(QStringLiteral("\nThe record of the bans given to the server could not be written: %1\n")
                   .arg(written.reason));
}

void ServerRun::reportBans() {
    emit banListUpdated(bannedListString());
    emit banEntriesChanged(bans.get());
}

QString ServerRun::engineBansRecordPath() const {
    return config.gameFolder + QStringLiteral("/main/") + QLatin1String(engineBansRecordName);
}

void ServerRun::sendBansToEngine() {
    if (!engineKeepsBans())
        return;
    // The shared bans as well: the engine keeps them as it keeps the run's own.
    const BanEntries entries = bansForEngine();
    QStringList lines;
    {
        // What earlier runs gave the engine and is no longer banned (a ban that ended while no
        // server ran) is taken back first; the engine keeps its list across runs.
        std::lock_guard lock(engineBansMutex);
        QFile record(engineBansRecordPath());
        // Only a line that reads as an address or range is taken, in the form the run sends: the
        // file lies in the game's folder, and a line of it goes into a "bandel" line.
        if (record.open(QIODevice::ReadOnly))
            for (const QByteArray& line : record.readAll().split('\n'))
                if (const BanAddress::Parsed parsed = BanAddress::parse(QString::fromLatin1(line));
                    parsed.address)
                    engineBans.insert(parsed.address->text());
        for (const QString& given : engineBans)
            if (!entries.find(given))
                lines.append(EngineBans::unbanLine(given));
    }
    for (const BanEntry& entry : entries) {
        // Only what reads as an address or range goes to the engine, in the form it reads.
        const BanAddress::Parsed parsed = BanAddress::parse(entry.address);
        if (!parsed.address)
            continue;
        BanEntry sent = entry;
        sent.address = parsed.address->text();
        lines.append(EngineBans::banLine(sent));
    }
    postEngineBanLines(lines);
}

void ServerRun::postEngineBanLines(QStringList lines, bool finishesAction) {
    if (!actions || (lines.isEmpty() && !finishesAction))
        return;
    actions->post([this, lines = std::move(lines), finishesAction] {
        for (const QString& line : lines) {
            if (stopAsked)
                break;
            const bool ban = line.startsWith(QLatin1String("banaddr "));
            const bool unban = line.startsWith(QLatin1String("bandel "));
            const QString address = line.section(u' ', 1, 1);
            if (unban) {
                // Only what the run gave the engine is taken back.
                std::lock_guard lock(engineBansMutex);
                if (engineBans.erase(address) == 0)
                    continue;
            }
            channel.talkToServer(line);
            if (ban) {
                std::lock_guard lock(engineBansMutex);
                engineBans.insert(address);
            }
        }
        if (engineKeepsBans())
            keepEngineBansRecord();
        if (finishesAction)
            emit actionFinished();
    });
}

void ServerRun::audit(const QString& action, const QString& target, const QString& reason) {
    if (config.auditLog)
        config.auditLog->record({action, target, reason});
}

void ServerRun::sendConsoleText(const QString& text) {
    // Through the remote console of a server elsewhere, the line is a remote command.
    audit(remote ? QStringLiteral("remote command") : QStringLiteral("console command"), text);
    postLines(ConsoleCommands::consoleFieldStatus(), {ConsoleCommands::consoleFieldLine(text)});
}

void ServerRun::changeMap(const QString& mapName) {
    audit(QStringLiteral("map"), mapName);
    postLines(ConsoleCommands::mapChangeStatus(), ConsoleCommands::mapChangeLines(mapName));
}

void ServerRun::changeBots(int bots) {
    audit(QStringLiteral("bots"), QString::number(bots));
    postLines(ConsoleCommands::botsChangeStatus(), ConsoleCommands::botsChangeLines(bots, config.engine));
}
