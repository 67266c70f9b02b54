#include "server/ServerRun.h"

#include "admin/ConsoleCommands.h"
#include "admin/KickCommands.h"
#include "server/ActionQueue.h"
#include "server/AuditLog.h"
#include "server/ServerLink.h"
#include "server/SharedBanList.h"
#include "server/StopEscalation.h"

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
    emit actionStarted(KickCommands::kickStatus(record));
    if (!actions)
        return;
    actions->post([this, record] {
        // The slot must still hold the player the administrator chose, by a fresh answer.
        if (!stopAsked && kickIfStillThere(record, KickCommands::kickLines(record))) {
            audit(QStringLiteral("kick"), record.name + u' ' + record.address);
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
    if (bans.append(record.address))
        bansChanged = true;
    audit(QStringLiteral("ban"), record.name + u' ' + record.address);
    if (config.sharedBans)
        config.sharedBans->banned(record);
    emit banListUpdated(bans.get());
    postLines(KickCommands::banStatus(record), {KickCommands::banAnnouncement(record)});
}

void ServerRun::audit(const QString& action, const QString& target) {
    if (config.auditLog)
        config.auditLog->record({action, target});
}

void ServerRun::sendConsoleText(const QString& text) {
    audit(QStringLiteral("console command"), text);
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
