#include "server/ServerRun.h"

#include "admin/SayLine.h"
#include "online/ServerList.h"
#include "server/RestartGuard.h"
#include "server/ServerLink.h"
#include "server/ServerScript.h"
#include "server/SharedBanList.h"
#include "server/StopEscalation.h"
#include "server/SystemLog.h"
#include "settings/IntegerReading.h"

#include <QMetaObject>
#include <QTime>

// The supervision loop on its own thread: the server's start and end, the one-second tick with
// its stop steps and timed messages, the crash restarts and the server-list exchanges.

namespace {

Clock::Duration minutes(const QString& text) {
    return std::chrono::seconds(qint64(readInteger(text)) * 60);
}
Clock::Duration seconds(const QString& text) {
    return std::chrono::seconds(readInteger(text));
}
bool bothListSettingsOn(const ServerSettings& settings) {
    return settings.showInMRVServerList && settings.isOnlineServer;
}

} // namespace

struct ServerRun::Deadlines {
    Clock::TimePoint poll;
    Clock::TimePoint messageCycle;
    Clock::TimePoint nextLine;
    Clock::TimePoint renewal;
};

void ServerRun::supervise() {
    // The server list is signed on by the machine that hosts the server, not by its visitors.
    if (!remote && bothListSettingsOn(currentSettings()))
        signOn();

    // News of the shared bans ends the tick's sleep, so they are acted on at once.
    if (config.sharedBans)
        config.sharedBans->whenChanged([this] { tickWaker.wake(); });
    RestartGuard guard;
    Deadlines deadlines;
    QStringList messages;
    qsizetype position = 0;
    bool first = true;
    for (;;) {
        const Clock::TimePoint childStart = clock.now();
        if (!superviseServer(deadlines, messages, position, first))
            break;
        first = false;
        // A scheduled restart is no crash: the guard does not count it.
        const bool scheduled = endForScheduledRestart();
        if (!scheduled && !judgeEnd(guard, childStart))
            break;
        // The timed messages, polls and the server-list entry carry on with the new process.
        const Clock::Duration delay =
            scheduled ? Clock::Duration(tick) : Clock::Duration(RestartGuard::restartDelay);
        for (auto waited = Clock::Duration::zero(); waited < delay && !stopAsked; waited += tick)
            clock.sleepFor(tick);
        if (stopAsked) {
            std::lock_guard lock(mutex);
            reason = End::Stopped;
            break;
        }
        const std::shared_ptr<ServerLink> next = linkForRestart();
        if (!next)
            break;
        report(QLatin1Char('\n') + RestartGuard::separatorLine(QTime::currentTime()) + QLatin1Char('\n'));
        emit restarted();
        if (!scheduled)
            notify(NotificationEvent::CrashRestart,
                   QStringLiteral("The server was started again after an unexpected end."));
    }
    if (config.sharedBans)
        config.sharedBans->whenChanged({});
    // The chat of the last moments still goes into the history.
    handlePlayerEvents();
    if (config.pollRecorder)
        config.pollRecorder->runEnding();
    endOfSupervision();
}

bool ServerRun::superviseServer(Deadlines& deadlines, QStringList& messages, qsizetype& position,
                                bool first) {
    const std::shared_ptr<ServerLink> process = currentLink();
    // A stop asked for before the start (during a slow sign-on, or a restart's wait) starts nothing.
    if (stopAsked) {
        if (first)
            emit childStarted(false, QString());
        std::lock_guard lock(mutex);
        reason = End::Stopped;
        return false;
    }
    engineGotBans = false;
    const QString startError = process->start();
    const bool running = startError.isEmpty() && process->isUp();
    gameIsRunning = running;
    if (first)
        emit childStarted(running, startError);
    // A process that was started but has ended already is judged as any other end.
    if (!startError.isEmpty()) {
        std::lock_guard lock(mutex);
        if (first) {
            reason = End::CouldNotStart;
        } else {
            endInformation.unexpectedLine =
                QStringLiteral("The server could not be started again: %1").arg(startError);
            reason = End::ServerEnded;
            report(QLatin1Char('\n') + endInformation.unexpectedLine + QLatin1Char('\n'));
        }
        return false;
    }
    if (first) {
        if (running) {
            emit serverRunning();
            notify(NotificationEvent::Start, QStringLiteral("The server was started."));
        }
        const ServerSettings initial = currentSettings();
        const Clock::TimePoint start = clock.now();
        // A server elsewhere is up already: its players are read at once.
        deadlines.poll = remote ? start : start + config.pollInterval;
        deadlines.messageCycle = start + minutes(initial.servMessTime);
        deadlines.nextLine = deadlines.messageCycle;
        deadlines.renewal = start + renewalInterval;
        lastAnswer = QTime::currentTime();
        emit messageShown(waitingText());
        messages = messageList(initial.servMessText, config.websiteAddress, config.advertise);
    }
    std::optional<StopEscalation> escalation;
    while (gameIsRunning)
        runTick(deadlines, messages, position, escalation);
    return true;
}

bool ServerRun::judgeEnd(RestartGuard& guard, Clock::TimePoint childStart) {
    const std::shared_ptr<ServerLink> process = currentLink();
    const std::optional<ChildExit> exit = process->howItEnded();
    const Clock::TimePoint now = clock.now();
    // Without a status (reaped elsewhere) the end counts as a clean one.
    const ChildExit how = exit.value_or(ChildExit{});
    const EndVerdict verdict = guard.judgeEnd(how, stopAsked, config.restartCrashedServer, now);
    std::lock_guard lock(mutex);
    endInformation.exit = exit;
    endInformation.endedAtStartUp = now - childStart < startUpTime;
    switch (verdict) {
    case EndVerdict::Stopped:
        reason = End::Stopped;
        return false;
    case EndVerdict::QuitByItself:
        reason = End::QuitByItself;
        return false;
    case EndVerdict::Restart:
    case EndVerdict::Crashed:
    case EndVerdict::CrashedTooOften:
        break;
    }
    const QString line = unexpectedEndLine(how);
    SystemLog::warning(line);
    notify(NotificationEvent::UnexpectedEnd, line);
    if (verdict == EndVerdict::CrashedTooOften)
        notify(NotificationEvent::GaveUp, RestartGuard::gaveUpLine());
    endInformation.unexpectedLine = line;
    QString said = QLatin1Char('\n') + line + QLatin1Char('\n');
    if (verdict == EndVerdict::Restart) {
        said += RestartGuard::restartingLine() + QLatin1Char('\n');
    } else {
        if (verdict == EndVerdict::CrashedTooOften)
            said += RestartGuard::gaveUpLine() + QLatin1Char('\n');
        reason = verdict == EndVerdict::CrashedTooOften ? End::GaveUp : End::ServerEnded;
        QStringList lines = consoleBuffer.snapshot().split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        endInformation.lastConsoleLines =
            lines.mid(std::max<qsizetype>(0, lines.size() - reportedConsoleLines));
    }
    report(said);
    return verdict == EndVerdict::Restart;
}

void ServerRun::stopStep(StopEscalation& escalation) {
    const StopEscalation::Step step = escalation.next(clock.now());
    const std::shared_ptr<ServerLink> process = currentLink();
    switch (step) {
    case StopEscalation::Step::Wait:
        return;
    case StopEscalation::Step::Quit:
        channel.talkToServer(QStringLiteral("quit"));
        return;
    case StopEscalation::Step::Terminate:
        report(QLatin1Char('\n') + StopEscalation::lineFor(step) + QLatin1Char('\n'));
        process->askToEnd();
        return;
    case StopEscalation::Step::Kill:
        report(QLatin1Char('\n') + StopEscalation::lineFor(step) + QLatin1Char('\n'));
        process->forceEnd();
        return;
    }
}

void ServerRun::stoppingStep(std::optional<StopEscalation>& escalation) {
    // The announcement goes out on the actions' thread; should that thread be held up, the
    // stop does not wait for it beyond a moment.
    if (!stopSeen)
        stopSeen = clock.now();
    if (!quitWanted && clock.now() - *stopSeen >= stopAnnouncementWait)
        quitWanted = true;
    if (quitWanted) {
        if (!escalation)
            escalation.emplace(clock.now());
        stopStep(*escalation);
    }
}

void ServerRun::runTick(Deadlines& deadlines, const QStringList& messages, qsizetype& position,
                        std::optional<StopEscalation>& escalation) {
    clock.sleepUntilWoken(clock.now() + tick, tickWaker);
    const bool running = currentLink()->isUp();
    gameIsRunning = running;
    if (!running)
        return;
    if (stopAsked) {
        stoppingStep(escalation);
        return;
    }

    handlePlayerEvents();
    ServerSettings now = currentSettings();
    releaseNotices();
    // Before the poll, whose wait for an answer would make a task late.
    if (!restartScheduled)
        scheduleStep(now);
    // A scheduled restart's quit goes on as a stop's until the server has gone.
    if (restartScheduled) {
        if (!escalation)
            escalation.emplace(clock.now());
        stopStep(*escalation);
        return;
    }
    const bool engineUp = answers.takeEngineUp() && config.pollWhenEngineUp;
    // A ban another run of a shared database made is enforced at once.
    const bool newSharedBans = config.sharedBans && config.sharedBans->takeChanged() && now.enableAutoKick;
    if (newSharedBans && engineGotBans)
        sendSharedBansToEngine();
    if (due(deadlines.poll) || engineUp || newSharedBans) {
        // Auto-kick and the score announcements act only on an answer to this poll's own
        // "status": a late or missing answer must not have them act on an old list.
        if (poll()) {
            // The engine takes bans only once it runs a map, which its first answer shows.
            if (!engineGotBans) {
                engineGotBans = true;
                sendBansToEngine();
            }
            if (now.enableAutoKick)
                autoKickPlayers();
            if (now.leadMessEnabled)
                sendLeadMessages();
        }
        deadlines.poll = clock.now() + (silentPolls > 0 ? silentPollPause(silentPolls) : config.pollInterval);
        now = currentSettings();
    }
    // A stop asked during the poll's work goes first: nothing more until the next tick's quit.
    if (stopAsked)
        return;
    liftEndedBans();
    if (now.enableServMess)
        timedMessageStep(deadlines, messages, position);
    if (!remote && due(deadlines.renewal)) {
        if (bothListSettingsOn(currentSettings()))
            signOn();
        deadlines.renewal = clock.now() + renewalInterval;
    }
}

void ServerRun::timedMessageStep(Deadlines& deadlines, const QStringList& messages, qsizetype& position) {
    if (!due(deadlines.messageCycle) || !due(deadlines.nextLine))
        return;
    if (position >= messages.size()) {
        const Clock::TimePoint next = clock.now() + minutes(currentSettings().servMessTime);
        deadlines.messageCycle = next;
        deadlines.nextLine = next;
        position = 0;
        return;
    }
    const QString line = messages.at(position++);
    if (line.isEmpty())
        return;
    // The advertisement goes to the players but is not the administrator's message to show.
    if (line != advertisementLine(config.websiteAddress))
        emit messageShown(line);
    channel.talkToServer(sayLine(line));
    deadlines.nextLine += seconds(currentSettings().servMessWait);
}

void ServerRun::signOn() {
    const ServerList list(config.http);
    keepServerId(list.mrvServerSignOn(
        serverId(), currentSettings(), [this](const QString& text) { report(text); }, &listExchange));
}

void ServerRun::signOff() {
    const ServerList list(config.http);
    keepServerId(list.mrvServerSignOff(
        serverId(), currentSettings(), [this](const QString& text) { report(text); }, &listExchange));
}

void ServerRun::keepServerId(const ServerListOutcome& outcome) {
    if (!outcome.newServerId)
        return;
    {
        std::lock_guard lock(mutex);
        serverIdValue = *outcome.newServerId;
    }
    emit serverIdChanged(*outcome.newServerId);
}

void ServerRun::endOfSupervision() {
    if (remote) {
        report(disconnectedLine(currentLink()->serverAddress()));
        emit supervisionEnding();
        emit serverNotRunning();
        gameIsRunning = false;
        QMetaObject::invokeMethod(this, &ServerRun::finishOnMainThread, Qt::QueuedConnection);
        return;
    }
    if (const std::optional<End> end = endReason(); end == End::Stopped)
        notify(NotificationEvent::Stop, QStringLiteral("The server was stopped."));
    else if (end == End::QuitByItself)
        notify(NotificationEvent::Stop, QStringLiteral("The server quit by itself."));
    report(closingLine());
    clock.sleepFor(tick);
    emit supervisionEnding();
    // The script holds the rcon password; one that stays behind must not go unsaid.
    if (const QString failure = ServerScript::remove(config.gameFolder); !failure.isEmpty()) {
        const QString line = scriptNotDeletedLine(ServerScript::path(config.gameFolder), failure);
        report(QLatin1Char('\n') + line + QLatin1Char('\n'));
        SystemLog::warning(line);
    }
    if (bothListSettingsOn(currentSettings()))
        signOff();
    emit serverNotRunning();
    clock.sleepFor(tick);
    gameIsRunning = false;
    QMetaObject::invokeMethod(this, &ServerRun::finishOnMainThread, Qt::QueuedConnection);
}
