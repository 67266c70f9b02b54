#include "server/ServerRun.h"

#include "admin/ConsoleCommands.h"
#include "admin/KickCommands.h"
#include "admin/LeadMessages.h"
#include "admin/SayLine.h"
#include "admin/StatusParser.h"
#include "online/ServerList.h"
#include "server/ActionQueue.h"
#include "server/ChildLink.h"
#include "server/RestartGuard.h"
#include "server/ServerLink.h"
#include "server/ServerScript.h"
#include "server/StopEscalation.h"
#include "server/SystemLog.h"
#include "settings/IntegerReading.h"

#include <QDateTime>
#include <QMetaObject>
#include <QTime>

#include <csignal>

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

QString ServerRun::scriptNotDeletedLine(const QString& path, const QString& reason) {
    return QStringLiteral("The start-up script %1 could not be deleted: %2. It holds the rcon password: "
                          "delete it by hand.")
        .arg(path, reason);
}

QString ServerRun::advertisementLine(const QString& webAddress) {
    return QStringLiteral("*** this server is run by MORV for Linux! (") + webAddress +
           QStringLiteral(") ***");
}

QString ServerRun::noAnswerText(const QTime& since) {
    return QStringLiteral("No answer from the server since ") + since.toString(QStringLiteral("HH:mm:ss"));
}

QString ServerRun::droppedForStopLine(int count) {
    return QStringLiteral("The stop goes first: %1 queued kick(s), message(s) and announcement(s) dropped.")
        .arg(count);
}

QStringList ServerRun::messageList(const QString& servMessText, const QString& webAddress, bool advertise) {
    QStringList messages = servMessText.split(u'\n');
    if (advertise)
        messages.append(advertisementLine(webAddress));
    return messages;
}

ServerRun::ServerRun(Config runConfig, Clock& clock, QObject* parent)
    : QObject(parent), config(std::move(runConfig)), clock(clock), channel(clock), settings(config.settings),
      serverIdValue(config.serverId) {
    qRegisterMetaType<ServerRun::Players>();
    qRegisterMetaType<ServerRun::End>();
    qRegisterMetaType<StatusText>();
    qRegisterMetaType<StatusParseResult::ServerState>();
    bans.set(config.bannedListString);
    channel.setRefusalReport(
        [this](const QString& line) { report(QLatin1Char('\n') + line + QLatin1Char('\n')); });
}

ServerRun::~ServerRun() {
    if (thread.joinable()) {
        // The program is going away in the middle of a run: ask the server to quit, and end it
        // if it does not, so that the loop can finish and nothing is left running. A silent
        // server list must not hold the end either.
        listExchange.cancel();
        stopAsked = true;
        quitWanted = true;
        for (int i = 0; i < 10 && !endedFlag && currentLink()->isUp(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        currentLink()->forceEnd();
        thread.join();
    }
    actions.reset();
    reader.reset();
    channel.setLink(nullptr);
}

QString ServerRun::start() {
    if (started)
        return {};
    started = true;
    link = newLink();
    const QString pipeError = link->prepare();
    if (!pipeError.isEmpty()) {
        link.reset();
        reason = End::CouldNotStart;
        endedFlag = true;
        return pipeError;
    }
    channel.setLink(link);
    attachOutput(link);
    consoleLog.setLimit(qint64(config.consoleLogLimitMB) * 1024 * 1024);
    const QString logFailure =
        config.logFolder.isEmpty()
            ? consoleLog.open(QDateTime::currentDateTime(), config.settings.netPort)
            : consoleLog.open(QDateTime::currentDateTime(), config.settings.netPort, config.logFolder);
    if (!logFailure.isEmpty())
        reportLogFailure(logFailure);
    else
        writeLog(consoleBuffer.snapshot().toUtf8());
    actions = std::make_unique<ActionQueue>(clock);
    // Joined here, before the thread exists, so a virtual clock waits for it from the first step.
    clock.join();
    thread = std::thread([this] {
        supervise();
        clock.leave();
    });
    return {};
}

std::optional<ServerRun::End> ServerRun::endReason() const {
    std::lock_guard lock(mutex);
    return reason;
}

QString ServerRun::serverId() const {
    std::lock_guard lock(mutex);
    return serverIdValue;
}

pid_t ServerRun::pid() const {
    const auto process = std::dynamic_pointer_cast<ChildLink>(currentLink());
    return process ? process->processId() : -1;
}

ServerRun::EndInfo ServerRun::endInfo() const {
    std::lock_guard lock(mutex);
    EndInfo info = endInformation;
    info.reason = reason.value_or(End::Stopped);
    return info;
}

void ServerRun::updateSettings(const ServerSettings& newSettings) {
    std::lock_guard lock(mutex);
    settings = newSettings;
}

ServerSettings ServerRun::currentSettings() const {
    std::lock_guard lock(mutex);
    return settings;
}

void ServerRun::report(const QString& consoleLine) {
    consoleBuffer.append(consoleLine);
    writeLog(consoleLine.toUtf8());
    emit programText(consoleLine);
}

void ServerRun::logOutput(const QByteArray& chunk) {
    writeLog(chunk);
    emit outputReceived(chunk);
}

void ServerRun::writeLog(const QByteArray& bytes) {
    // The log answers its failure once and then takes nothing more, so this is said once.
    if (const QString failure = consoleLog.write(bytes); !failure.isEmpty())
        reportLogFailure(failure);
}

void ServerRun::reportLogFailure(const QString& failure) {
    report(QStringLiteral("\nThe console log could not be written: %1\n").arg(failure));
    SystemLog::warning(failure);
}

// --- The supervision loop -------------------------------------------------------------------------

void ServerRun::supervise() {
    if (bothListSettingsOn(currentSettings()))
        signOn();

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
        if (!judgeEnd(guard, childStart))
            break;
        // The timed messages, polls and the server-list entry carry on with the new process.
        for (auto waited = Clock::Duration::zero(); waited < RestartGuard::restartDelay && !stopAsked;
             waited += tick)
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
    }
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
        if (running)
            emit serverRunning();
        const ServerSettings initial = currentSettings();
        const Clock::TimePoint start = clock.now();
        deadlines.poll = start + config.pollInterval;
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

std::shared_ptr<ServerLink> ServerRun::newLink() const {
    if (config.makeLink)
        return config.makeLink();
    return std::make_shared<ChildLink>(config.executable, config.arguments, config.gameFolder);
}

std::shared_ptr<ServerLink> ServerRun::linkForRestart() {
    std::shared_ptr<ServerLink> next = newLink();
    const QString pipeError = next->prepare();
    if (!pipeError.isEmpty()) {
        std::lock_guard lock(mutex);
        endInformation.unexpectedLine =
            QStringLiteral("The server could not be started again: %1").arg(pipeError);
        reason = End::ServerEnded;
        report(QLatin1Char('\n') + endInformation.unexpectedLine + QLatin1Char('\n'));
        return nullptr;
    }
    std::shared_ptr<ServerLink> previous;
    {
        std::lock_guard lock(mutex);
        previous = std::exchange(link, next);
    }
    channel.setLink(next);
    // The output of the new process is read on the main thread like the first one's; what it
    // prints before the reader is there waits in its pipe. The old process keeps its pipe open
    // until its reader has stopped.
    QMetaObject::invokeMethod(
        this,
        [this, next, previous] {
            attachOutput(next);
            (void)previous;
        },
        Qt::QueuedConnection);
    return next;
}

void ServerRun::attachOutput(std::shared_ptr<ServerLink> next) {
    if (reader) {
        reader->readAvailable();
        reader->stop();
    }
    answers.reset();
    reader = next->output(consoleBuffer);
    // The poll's answer is taken from the stream itself, before the console's bound can drop it.
    connect(reader.get(), &ServerOutput::received, this,
            [this](const QByteArray& chunk) { answers.feed(chunk); });
    connect(reader.get(), &ServerOutput::received, this, &ServerRun::logOutput);
}

std::shared_ptr<ServerLink> ServerRun::currentLink() const {
    std::lock_guard lock(mutex);
    return link;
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

void ServerRun::runTick(Deadlines& deadlines, const QStringList& messages, qsizetype& position,
                        std::optional<StopEscalation>& escalation) {
    clock.sleepUntil(clock.now() + tick);
    const bool running = currentLink()->isUp();
    gameIsRunning = running;
    if (!running)
        return;
    if (stopAsked) {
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
        return;
    }

    ServerSettings now = currentSettings();
    const bool engineUp = answers.takeEngineUp() && config.pollWhenEngineUp;
    if (due(deadlines.poll) || engineUp) {
        // Auto-kick and the score announcements act only on an answer to this poll's own
        // "status": a late or missing answer must not have them act on an old list.
        if (poll()) {
            if (now.enableAutoKick)
                autoKickPlayers();
            if (now.leadMessEnabled)
                sendLeadMessages();
        }
        deadlines.poll = clock.now() + config.pollInterval;
        now = currentSettings();
    }
    // A stop asked during the poll's work goes first: nothing more until the next tick's quit.
    if (stopAsked)
        return;
    if (now.enableServMess)
        timedMessageStep(deadlines, messages, position);
    if (due(deadlines.renewal)) {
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

std::optional<StatusParseResult> ServerRun::askStatus() {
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
        emit pollFailed(notRunning ? engineNotRunningText() : noAnswerText(lastAnswer));
        return false;
    }
    const StatusParseResult& result = *answer;
    lastAnswer = QTime::currentTime();
    emit pollState(StatusParseResult::ServerState::Running);
    playerArray.replace(result.records);
    emit playersChanged(Players{result.map, result.countText(), int(result.records.size()), result.records});
    // After the report, so the table is not held up by the history.
    if (config.pollRecorder)
        if (const QString line = config.pollRecorder->recordPoll(result.records); !line.isEmpty())
            report(QLatin1Char('\n') + line + QLatin1Char('\n'));
    return true;
}

void ServerRun::autoKickPlayers() {
    const QList<KickCommands::AutoKick> kicks = KickCommands::autoKicks(bans.entries(), playerArray.copy());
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

void ServerRun::sendLeadMessages() {
    for (const QString& line : leadMessages(playerArray.copy())) {
        if (stopAsked)
            return;
        channel.talkToServer(line);
    }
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

void ServerRun::finishOnMainThread() {
    if (reader) {
        // Whatever the server printed last still reaches the console.
        reader->readAvailable();
        reader->stop();
    }
    if (thread.joinable())
        thread.join();
    if (actions)
        actions->close();
    channel.setLink(nullptr);
    endedFlag = true;
    emit ended(endReason().value_or(End::ServerEnded));
}

// --- The administrator's actions --------------------------------------------------------------------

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
    emit banListUpdated(bans.get());
    postLines(KickCommands::banStatus(record), {KickCommands::banAnnouncement(record)});
}

void ServerRun::sendConsoleText(const QString& text) {
    postLines(ConsoleCommands::consoleFieldStatus(), {ConsoleCommands::consoleFieldLine(text)});
}

void ServerRun::changeMap(const QString& mapName) {
    postLines(ConsoleCommands::mapChangeStatus(), ConsoleCommands::mapChangeLines(mapName));
}

void ServerRun::changeBots(int bots) {
    postLines(ConsoleCommands::botsChangeStatus(), ConsoleCommands::botsChangeLines(bots, config.engine));
}
