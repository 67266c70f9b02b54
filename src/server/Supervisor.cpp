/*
 * Runs one server process on a thread of its own, from its start to the clean-up after its end.
 * The thread starts the child, tells the host the outcome and then ticks until the child is gone.
 * A tick either repeats a wanted quit or does whatever is due: the poll, a timed message, the list
 * renewal. RunFlags carries the quit request in and the running state out, while the mutex guards
 * the started and finished marks that start() and wait() rely on.
 */
#include "server/Supervisor.h"

#include "admin/SayLine.h"
#include "server/ChildProcess.h"
#include "server/CommandChannel.h"
#include "server/ConsoleBuffer.h"
#include "server/RunFlags.h"
#include "server/SupervisorHost.h"
#include "settings/IntegerReading.h"

namespace {

// Widened before the multiplication, since 40000000 minutes times 60 would not fit a 32-bit int.
Clock::Duration minutes(const QString& text) {
    return std::chrono::seconds(qint64(readInteger(text)) * 60);
}
Clock::Duration seconds(const QString& text) {
    return std::chrono::seconds(readInteger(text));
}

} // namespace

QString Supervisor::advertisementLine(const QString& webAddress) {
    return QStringLiteral("*** this server is run by MORV for Mac OSX! (") + webAddress +
           QStringLiteral(") ***");
}

// Empty pieces are kept, so "a\nb\n" gives a, b, an empty text and the advertisement: four
// entries.
QStringList Supervisor::messageList(const QString& servMessText, const QString& webAddress) {
    QStringList messages = servMessText.split(u'\n');
    messages.append(advertisementLine(webAddress));
    return messages;
}

Supervisor::Supervisor(ChildProcess& child, CommandChannel& channel, ConsoleBuffer& console, Clock& clock,
                       RunFlags& flags, SupervisorHost& host)
    : child(child), channel(channel), console(console), clock(clock), flags(flags), host(host) {}

// Only waits and asks nothing of the server, so it blocks until the child has gone and the
// clean-up is done.
Supervisor::~Supervisor() {
    if (thread.joinable())
        thread.join();
}

void Supervisor::start() {
    // Held until the thread is assigned; the new thread needs the same mutex to set finished, so
    // wait() cannot see finished before there is a thread to join.
    std::lock_guard lock(mutex);
    if (started)
        return;
    started = true;
    // Joined here, before the thread exists, so a virtual clock waits for it from the first step.
    clock.join();
    thread = std::thread([this] {
        launchGameThread();
        {
            std::lock_guard done(mutex);
            finished = true;
        }
        ended.notify_all();
        clock.leave();
    });
}

bool Supervisor::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    // A supervisor never started counts as ended. On a timeout the thread runs on and wait() can
    // be called again.
    if (!ended.wait_for(lock, timeout, [this] { return finished || !started; }))
        return false;
    lock.unlock();
    if (thread.joinable())
        thread.join();
    return true;
}

bool Supervisor::isFinished() const {
    std::lock_guard lock(mutex);
    return finished;
}

bool Supervisor::due(Clock::TimePoint deadline) const {
    return deadline < clock.now();
}

void Supervisor::launchGameThread() {
    const QString startError = child.start();
    const bool running = startError.isEmpty() && child.isRunning();
    flags.gameIsRunning = running;
    flags.weHaveToQuit = false;
    host.childStarted(running, startError);

    if (running) {
        host.serverIsRunning();
        const SupervisionSettings settings = host.supervisionSettings();
        const Clock::TimePoint start = clock.now();
        Deadlines deadlines;
        deadlines.poll = start + pollInterval;
        deadlines.messageCycle = start + minutes(settings.servMessTime);
        // The first line is due together with the cycle, which itself begins a full interval after
        // the start.
        deadlines.nextLine = deadlines.messageCycle;
        deadlines.renewal = start + renewalInterval;
        host.showCurrentServMess(waitingText());
        // Split once per run: a later change to the text has no effect here, whereas the cycle
        // time and line wait are read afresh.
        const QStringList messages = messageList(settings.servMessText, settings.websiteAddress);
        qsizetype position = 0;

        while (flags.gameIsRunning)
            runTick(deadlines, messages, position);
    }
    // Also reached when the child could not be started, so the script is deleted then too.
    endOfSupervision();
}

void Supervisor::runTick(Deadlines& deadlines, const QStringList& messages, qsizetype& position) {
    clock.sleepUntil(clock.now() + tick);
    const bool running = child.isRunning();
    flags.gameIsRunning = running;
    if (!running || flags.weHaveToQuit) {
        // Sent again on every tick until the child is gone; polls and messages rest meanwhile.
        if (running)
            channel.talkToServer(QStringLiteral("quit"));
        return;
    }

    SupervisionSettings settings = host.supervisionSettings();
    if (due(deadlines.poll)) {
        host.pollServer();
        if (settings.enableAutoKick)
            host.autoKickPlayers();
        if (settings.leadMessEnabled)
            host.sendLeadMessages();
        // Counted from the end of the work, so a slow poll is not followed by another at once.
        deadlines.poll = clock.now() + pollInterval;
        settings = host.supervisionSettings();
    }
    if (settings.enableServMess)
        timedMessageStep(deadlines, messages, position);
    if (due(deadlines.renewal)) {
        settings = host.supervisionSettings();
        if (settings.showInMRVServerList && settings.isOnlineServer)
            host.signOn();
        deadlines.renewal = clock.now() + renewalInterval;
    }
}

void Supervisor::timedMessageStep(Deadlines& deadlines, const QStringList& messages, qsizetype& position) {
    if (!due(deadlines.messageCycle) || !due(deadlines.nextLine))
        return;
    // Reached only after the last line's own wait has passed; the next cycle is counted from here.
    if (position >= messages.size()) {
        const Clock::TimePoint next = clock.now() + minutes(host.supervisionSettings().servMessTime);
        deadlines.messageCycle = next;
        deadlines.nextLine = next;
        position = 0;
        return;
    }
    const QString line = messages.at(position++);
    // Skipped without moving nextLine, so the following entry goes out on the next tick.
    if (line.isEmpty())
        return;
    // The advertisement goes to the players but is not the administrator's message to show.
    if (line != messages.last())
        host.showCurrentServMess(line);
    channel.talkToServer(sayLine(line));
    // Added to the old deadline rather than to the present time, so late ticks do not stretch the
    // spacing.
    deadlines.nextLine += seconds(host.supervisionSettings().servMessWait);
}

void Supervisor::endOfSupervision() {
    console.append(closingLine());
    clock.sleepFor(tick);
    host.setIdleControls();
    host.deleteScript();
    const SupervisionSettings settings = host.supervisionSettings();
    if (settings.showInMRVServerList && settings.isOnlineServer)
        host.signOff();
    host.serverIsNotRunning();
    clock.sleepFor(tick);
    if (flags.banListChanged)
        host.rebuildBanList();
    host.clearBadge();
    host.hideManagementWindow();
    flags.gameIsRunning = false;
    // Comes last, so output is still delivered during the steps and pauses above.
    host.stopOutputDelivery();
}
