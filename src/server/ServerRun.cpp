#include "server/ServerRun.h"

#include "admin/ConsoleCommands.h"
#include "admin/KickCommands.h"
#include "admin/LeadMessages.h"
#include "admin/StatusParser.h"
#include "online/ServerList.h"
#include "server/ActionQueue.h"
#include "server/ChildProcess.h"
#include "server/OutputReader.h"
#include "server/ServerScript.h"
#include "settings/IntegerReading.h"

#include <QMetaObject>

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

const QString quitAnnouncement = QStringLiteral("say ---- The admin is quitting the server...");

} // namespace

struct ServerRun::Deadlines {
    Clock::TimePoint poll;
    Clock::TimePoint messageCycle;
    Clock::TimePoint nextLine;
    Clock::TimePoint renewal;
};

QString ServerRun::advertisementLine(const QString& webAddress) {
    return QStringLiteral("*** this server is run by MORV for Mac OSX! (") + webAddress +
           QStringLiteral(") ***");
}

QStringList ServerRun::messageList(const QString& servMessText, const QString& webAddress) {
    QStringList messages = servMessText.split(u'\n');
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
}

ServerRun::~ServerRun() {
    if (thread.joinable()) {
        // The program is going away in the middle of a run: ask the server to quit, and end it
        // if it does not, so that the loop can finish and nothing is left running.
        stopAsked = true;
        quitWanted = true;
        for (int i = 0; i < 50 && !endedFlag && !(child && !child->isRunning()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (child && child->isRunning() && child->pid() > 0)
            ::kill(child->pid(), SIGKILL);
        thread.join();
    }
    actions.reset();
    reader.reset();
    channel.setChild(nullptr);
}

QString ServerRun::start() {
    if (started)
        return {};
    started = true;
    child = std::make_shared<ChildProcess>(config.executable, config.arguments, config.gameFolder);
    const QString pipeError = child->openPipes();
    if (!pipeError.isEmpty()) {
        child.reset();
        reason = End::CouldNotStart;
        endedFlag = true;
        return pipeError;
    }
    channel.setChild(child);
    reader = std::make_unique<OutputReader>(child->outputFd(), consoleBuffer);
    connect(reader.get(), &OutputReader::received, this, &ServerRun::outputReceived);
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
    return child ? child->pid() : -1;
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
}

// --- The supervision loop -------------------------------------------------------------------------

void ServerRun::supervise() {
    if (bothListSettingsOn(currentSettings()))
        signOn();

    const QString startError = child->start();
    const bool running = startError.isEmpty() && child->isRunning();
    gameIsRunning = running;
    emit childStarted(running, startError);

    if (running) {
        emit serverRunning();
        const ServerSettings first = currentSettings();
        const Clock::TimePoint start = clock.now();
        Deadlines deadlines;
        deadlines.poll = start + config.pollInterval;
        deadlines.messageCycle = start + minutes(first.servMessTime);
        deadlines.nextLine = deadlines.messageCycle;
        deadlines.renewal = start + renewalInterval;
        emit messageShown(waitingText());
        const QStringList messages = messageList(first.servMessText, config.websiteAddress);
        qsizetype position = 0;
        while (gameIsRunning)
            runTick(deadlines, messages, position);
    }
    {
        std::lock_guard lock(mutex);
        reason = !running ? End::CouldNotStart : stopAsked ? End::Stopped : End::ServerEnded;
    }
    endOfSupervision();
}

void ServerRun::runTick(Deadlines& deadlines, const QStringList& messages, qsizetype& position) {
    clock.sleepUntil(clock.now() + tick);
    const bool running = child->isRunning();
    gameIsRunning = running;
    if (!running || quitWanted) {
        if (running)
            channel.talkToServer(QStringLiteral("quit"));
        return;
    }

    ServerSettings now = currentSettings();
    if (due(deadlines.poll)) {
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
    if (position < messages.size())
        emit messageShown(line);
    channel.talkToServer(QStringLiteral("say ") + line);
    deadlines.nextLine += seconds(currentSettings().servMessWait);
}

bool ServerRun::poll() {
    const quint64 sent = consoleBuffer.mark();
    channel.talkToServer(QStringLiteral("status"));
    const Clock::TimePoint giveUp = clock.now() + statusAnswerWait;
    StatusParseResult result = StatusParser::parse(consoleBuffer.textSince(sent));
    while (!result.blockFound && result.serverState != StatusParseResult::ServerState::NotRunning &&
           clock.now() < giveUp && child->isRunning()) {
        clock.sleepFor(statusRetry);
        result = StatusParser::parse(consoleBuffer.textSince(sent));
    }
    if (result.serverState != StatusParseResult::ServerState::Unchanged)
        emit pollState(result.serverState);
    if (!result.blockFound)
        return false;
    playerArray.replace(result.records);
    emit playersChanged(Players{result.map, result.countText(), int(result.records.size()), result.records});
    return true;
}

void ServerRun::autoKickPlayers() {
    const QList<KickCommands::AutoKick> kicks = KickCommands::autoKicks(bans.get(), playerArray.copy());
    if (kicks.isEmpty())
        return;
    for (const KickCommands::AutoKick& kick : kicks) {
        emit actionStarted(kick.status);
        for (const QString& line : kick.lines)
            channel.talkToServer(line);
        playerArray.setName(kick.row, KickCommands::autoKickedMarker);
        emit playersMarked(playerArray.copy());
    }
    emit actionFinished();
}

void ServerRun::sendLeadMessages() {
    for (const QString& line : leadMessages(playerArray.copy()))
        channel.talkToServer(line);
}

void ServerRun::signOn() {
    ServerList list(config.http);
    const ServerListOutcome outcome =
        list.mrvServerSignOn(serverId(), currentSettings(), [this](const QString& text) { report(text); });
    if (outcome.newServerId) {
        {
            std::lock_guard lock(mutex);
            serverIdValue = *outcome.newServerId;
        }
        emit serverIdChanged(*outcome.newServerId);
    }
}

void ServerRun::signOff() {
    ServerList list(config.http);
    const ServerListOutcome outcome =
        list.mrvServerSignOff(serverId(), currentSettings(), [this](const QString& text) { report(text); });
    if (outcome.newServerId) {
        {
            std::lock_guard lock(mutex);
            serverIdValue = *outcome.newServerId;
        }
        emit serverIdChanged(*outcome.newServerId);
    }
}

void ServerRun::endOfSupervision() {
    consoleBuffer.append(closingLine());
    emit supervisionEnding();
    clock.sleepFor(tick);
    ServerScript::remove(config.gameFolder);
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
    channel.setChild(nullptr);
    endedFlag = true;
    emit ended(endReason().value_or(End::ServerEnded));
}

// --- The administrator's actions --------------------------------------------------------------------

std::optional<int> ServerRun::rowOf(const PlayerRecord& player) const {
    const QList<PlayerRecord> records = playerArray.copy();
    for (qsizetype row = 0; row < records.size(); ++row)
        if (records.at(row).number == player.number && records.at(row).name == player.name)
            return int(row);
    return std::nullopt;
}

void ServerRun::postLines(const StatusText& status, const QStringList& lines) {
    emit actionStarted(status);
    if (!actions)
        return;
    actions->post([this, lines] {
        for (const QString& line : lines)
            channel.talkToServer(line);
        emit actionFinished();
    });
}

void ServerRun::requestStop() {
    if (stopAsked.exchange(true))
        return;
    if (!actions) {
        quitWanted = true;
        return;
    }
    actions->post([this] {
        channel.talkToServer(quitAnnouncement);
        quitWanted = true;
    });
}

void ServerRun::kickPlayer(const PlayerRecord& record) {
    emit actionStarted(KickCommands::kickStatus(record));
    if (!actions)
        return;
    actions->post([this, record] {
        // The slot must still hold the player the administrator chose; a poll may have changed it.
        if (const std::optional<int> row = rowOf(record)) {
            const PlayerRecord current = *playerArray.at(*row);
            for (const QString& line : KickCommands::kickLines(current))
                channel.talkToServer(line);
            playerArray.replaceName(*row, current, KickCommands::kickedMarker);
            clock.sleepFor(kickSettle);
            emit playersMarked(playerArray.copy());
        }
        emit actionFinished();
    });
}

void ServerRun::banPlayer(const PlayerRecord& record) {
    if (record.address.isEmpty())
        return;
    bansChanged = true;
    bans.append(record.address);
    emit banListUpdated(bans.get());
    postLines(KickCommands::banStatus(record), {KickCommands::banAnnouncement(record)});
}

void ServerRun::sendConsoleText(const QString& text) {
    postLines(ConsoleCommands::consoleFieldStatus(), {ConsoleCommands::consoleFieldLine(text)});
}

void ServerRun::changeMap(const QString& mapName) {
    postLines(ConsoleCommands::mapChangeStatus(), ConsoleCommands::mapChangeLines(mapName));
}

void ServerRun::changeBots(const QString& botsText) {
    postLines(ConsoleCommands::botsChangeStatus(), ConsoleCommands::botsChangeLines(botsText));
}
