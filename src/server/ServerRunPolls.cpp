#include "server/ServerRun.h"

#include "admin/KickCommands.h"
#include "admin/LeadMessages.h"
#include "server/RconPacket.h"
#include "server/ServerLink.h"
#include "server/SharedBanList.h"

#include <QDateTime>
#include <QTime>

// The polls of the supervision loop: "status" and its answer, the player list it gives, and what
// acts on a fresh answer (auto-kick, the kicks' check of their slot, the lead messages).

std::optional<StatusParseResult> ServerRun::askStatus() {
    if (const std::shared_ptr<ServerLink> current = currentLink(); current->answersDirectly())
        return askStatusDirectly(*current);
    const std::shared_ptr<StatusCapture> capture = answers.open();
    channel.talkToServer(QStringLiteral("status"));
    const Clock::TimePoint giveUp = clock.now() + statusAnswerWait;
    while (!capture->answered() && clock.now() < giveUp && !stopAsked && currentLink()->isUp())
        clock.sleepFor(statusRetry);
    answers.close(capture);
    if (!capture->answered())
        return std::nullopt;
    return capture->result();
}

std::optional<StatusParseResult> ServerRun::askStatusDirectly(ServerLink& direct) {
    const std::optional<QByteArray> reply = direct.ask("status");
    {
        std::lock_guard lock(mutex);
        lastRefusal = reply ? RconPacket::refusal(*reply).value_or(QString()) : QString();
    }
    if (!reply)
        return std::nullopt;
    StatusCapture capture;
    for (const QString& line : QString::fromLatin1(*reply).split(u'\n'))
        capture.takeLine(line);
    // The answer of a datagram may end without its empty last line.
    capture.takeLine(QString());
    if (!capture.answered())
        return std::nullopt;
    return capture.result();
}

QString ServerRun::silentPollText() {
    const std::shared_ptr<ServerLink> current = currentLink();
    if (!current->startsServer()) {
        std::lock_guard lock(mutex);
        if (!lastRefusal.isEmpty())
            return lastRefusal;
        return noAnswerFromText(current->serverAddress(), lastAnswer);
    }
    return noAnswerText(lastAnswer);
}

bool ServerRun::poll() {
    const std::optional<StatusParseResult> answer = askStatus();
    if (stopAsked)
        return false;
    if (!answer || !answer->blockFound) {
        const bool notRunning = answer && answer->serverState == StatusParseResult::ServerState::NotRunning;
        if (notRunning) {
            lastAnswer = QTime::currentTime();
            emit pollState(StatusParseResult::ServerState::NotRunning);
        }
        // Nothing is shown as now that is not: the list goes, and the status says why.
        playerArray.clear();
        if (remote && !notRunning)
            ++silentPolls;
        emit pollFailed(notRunning ? engineNotRunningText() : silentPollText());
        return false;
    }
    if (remote && silentPolls > 0)
        report(QLatin1Char('\n') + answersAgainLine(currentLink()->serverAddress()) + QLatin1Char('\n'));
    silentPolls = 0;
    const StatusParseResult& result = *answer;
    lastAnswer = QTime::currentTime();
    emit pollState(StatusParseResult::ServerState::Running);
    playerArray.replace(result.records);
    eventTap.learnPoll(result.records, QDateTime::currentDateTimeUtc());
    emit playersChanged(Players{result.map, result.countText(), int(result.records.size()), result.records});
    // After the report, so the table is not held up by the history; the events read before the
    // poll go first.
    handlePlayerEvents();
    filterNewNames(result.records);
    if (config.pollRecorder)
        if (const QString line = config.pollRecorder->recordPoll(result.records); !line.isEmpty()) {
            report(QLatin1Char('\n') + line + QLatin1Char('\n'));
            emit recorderNotice(line);
        }
    return true;
}

void ServerRun::autoKickPlayers() {
    std::shared_ptr<const BanMatcher> matcher = bans.matcher();
    // The bans other runs of a shared database made count as the document's own.
    if (config.sharedBans)
        if (const QList<BanEntry> shared = config.sharedBans->sharedEntries(); !shared.isEmpty()) {
            const QDateTime now = wallTime();
            QList<BanEntry> all = bans.get().entries();
            for (const BanEntry& entry : shared)
                if (!entry.hasExpiredAt(now))
                    all.append(entry);
            matcher = std::make_shared<const BanMatcher>(BanEntries(all));
        }
    const QList<KickCommands::AutoKick> kicks =
        KickCommands::autoKicks(*matcher, playerArray.copy(), engineKeepsBans());
    if (kicks.isEmpty())
        return;
    // Each kick checks its slot against an answer of its own: a sweep of many kicks takes long
    // enough for slots to change hands, and the poll's answer is soon old.
    for (qsizetype done = 0; done < kicks.size(); ++done) {
        const KickCommands::AutoKick& kick = kicks.at(done);
        if (stopAsked) {
            report(QLatin1Char('\n') + droppedForStopLine(int(kicks.size() - done)) + QLatin1Char('\n'));
            break;
        }
        emit actionStarted(kick.status);
        if (!kickIfStillThere(kick.record, kick.lines))
            continue;
        playerArray.setName(kick.row, KickCommands::autoKickedMarker);
        emit playersMarked(playerArray.copy());
    }
    emit actionFinished();
}

bool ServerRun::kickIfStillThere(const PlayerRecord& record, const QStringList& lines) {
    const std::optional<StatusParseResult> answer = askStatus();
    if (stopAsked)
        return false;
    const bool notRunning = answer && answer->serverState == StatusParseResult::ServerState::NotRunning;
    const std::optional<QList<PlayerRecord>> fresh =
        answer && answer->blockFound ? std::optional(answer->records) : std::nullopt;
    if (const std::optional<QString> why = KickCommands::staleKick(record, fresh, notRunning)) {
        report(QLatin1Char('\n') + *why + QLatin1Char('\n'));
        return false;
    }
    for (const QString& line : lines) {
        if (stopAsked)
            break;
        channel.talkToServer(line);
    }
    return true;
}

void ServerRun::liftEndedBans() {
    const QList<BanEntry> ended = bans.dropExpired(wallTime());
    if (ended.isEmpty())
        return;
    bansChanged = true;
    reportBans();
    postEngineBanLines(unbanLines(ended));
}

void ServerRun::sendLeadMessages() {
    for (const QString& line : leadMessages(playerArray.copy())) {
        if (stopAsked)
            return;
        channel.talkToServer(line);
    }
}
