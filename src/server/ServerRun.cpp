#include "server/ServerRun.h"

#include "bans/BanListString.h"
#include "online/Webhooks.h"
#include "server/ActionQueue.h"
#include "server/ChildLink.h"
#include "server/ServerLink.h"
#include "server/SystemLog.h"

#include <QDateTime>
#include <QMetaObject>

// The run's life on the main thread: its texts, its start and end, the console log and the
// links to its servers. The supervision loop, the polls and the administrator's actions have
// files of their own.

QString ServerRun::scriptNotDeletedLine(const QString& path, const QString& reason) {
    // Both values go into one arg() call, which fills the places in a single pass: a "%2" inside
    // the path is left as it is.
    return QStringLiteral("The start-up script %1 could not be deleted: %2. It holds the rcon password: "
                          "delete it by hand.")
        .arg(path, reason);
}

// timedMessageStep compares lines with this text to recognise the advertisement, so the same
// address must give the same text each time.
QString ServerRun::advertisementLine(const QString& webAddress) {
    return QStringLiteral("*** this server is run by MORV for Linux! (") + webAddress +
           QStringLiteral(") ***");
}

QString ServerRun::noAnswerText(const QTime& since) {
    return QStringLiteral("No answer from the server since ") + since.toString(QStringLiteral("HH:mm:ss"));
}

QString ServerRun::noAnswerFromText(const QString& address, const QTime& since) {
    return QStringLiteral("No answer from %1 since %2")
        .arg(address, since.toString(QStringLiteral("HH:mm:ss")));
}

QString ServerRun::answersAgainLine(const QString& address) {
    return QStringLiteral("%1 answers again.").arg(address);
}

QString ServerRun::disconnectedLine(const QString& address) {
    return QStringLiteral("\nDisconnected from %1; the server runs on.\n").arg(address);
}

Clock::Duration ServerRun::silentPollPause(int silentPolls) {
    if (silentPolls <= 0)
        return Clock::Duration::zero();
    constexpr auto first = std::chrono::seconds(5);
    const int doublings = std::min(silentPolls - 1, 4);
    return std::min<Clock::Duration>(first * (1 << doublings), longestSilentPause);
}

QString ServerRun::droppedForStopLine(int count) {
    return QStringLiteral("The stop goes first: %1 queued kick(s), message(s) and announcement(s) dropped.")
        .arg(count);
}

QStringList ServerRun::messageList(const QString& servMessText, const QString& webAddress, bool advertise) {
    // An empty text splits into one empty entry, not into none, and blank lines are kept: "a\n\nb"
    // gives three entries. timedMessageStep passes over the empty ones.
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
    qRegisterMetaType<BanEntries>();
    wallStart = QDateTime::currentDateTimeUtc();
    clockStart = clock.now();
    // Addresses handed over as a string alone are permanent bans without a reason.
    BanEntries entries = config.banEntries;
    for (const QString& address : BanListString::entriesOf(config.bannedListString))
        if (!entries.find(address))
            entries.add(address, QString(), wallStart, config.settings.adminName);
    bans.set(std::move(entries));
    qRegisterMetaType<Notice>();
    webhooks = config.webhooks;
    if (!webhooks) {
        if (QList<WebhookTarget> targets = Webhooks::targets(config.settings.notifyWebhooks);
            !targets.isEmpty())
            webhooks = std::make_shared<WebhookSender>(std::move(targets), config.http);
    }
    if (webhooks)
        webhooks->setReport(
            [this](const QString& line) { report(QLatin1Char('\n') + line + QLatin1Char('\n')); });
    qRegisterMetaType<QList<PlayerEvent>>();
    channel.setRefusalReport(
        [this](const QString& line) { report(QLatin1Char('\n') + line + QLatin1Char('\n')); });
}

ServerRun::~ServerRun() {
    // A sender that outlives the run says nothing more into its console.
    if (webhooks)
        webhooks->setReport({});
    if (thread.joinable()) {
        // A server elsewhere runs on: the link is only let go.
        if (remote)
            currentLink()->forceEnd();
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
    remote = !link->startsServer();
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

QDateTime ServerRun::wallTime() const {
    return wallStart.addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - clockStart).count());
}

QString ServerRun::bannedListString() const {
    QStringList addresses;
    for (const BanEntry& entry : bans.get())
        addresses.append(entry.address);
    return addresses.join(u' ');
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

// While the run has no end reason yet, the info says Stopped; endReason() is what tells a running
// server from a stopped one.
ServerRun::EndInfo ServerRun::endInfo() const {
    std::lock_guard lock(mutex);
    EndInfo info = endInformation;
    info.reason = reason.value_or(End::Stopped);
    return info;
}

// The loop takes a fresh copy on each tick, so switches and waiting times apply during the run.
// The text of the timed messages does not: its list is built once, at the first start.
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
    eventTap.reset();
    reader = next->output(consoleBuffer);
    // The players' events go first, so those printed before a poll's answer are there for the
    // run's thread when the answer is.
    connect(reader.get(), &ServerOutput::received, this, [this](const QByteArray& chunk) {
        const QList<PlayerEvent> events = eventTap.feed(chunk);
        if (!events.isEmpty())
            emit playerEvents(events);
    });
    // The poll's answer is taken from the stream itself, before the console's bound can drop it.
    connect(reader.get(), &ServerOutput::received, this,
            [this](const QByteArray& chunk) { answers.feed(chunk); });
    connect(reader.get(), &ServerOutput::received, this, &ServerRun::logOutput);
}

std::shared_ptr<ServerLink> ServerRun::currentLink() const {
    std::lock_guard lock(mutex);
    return link;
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
