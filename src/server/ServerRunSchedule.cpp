/*
 * On a supervision tick with no stop or restart under way, scheduleStep asks the scheduler what is
 * due, reports its lines, sends its warnings to the server and passes due tasks to carryOut. Map
 * changes and commands go through the action queue, while a restart only raises restartScheduled,
 * which endForScheduledRestart takes back once the server has gone. notify puts each notice
 * through the limiter and sends on what that admits; releaseNotices sends what the limiter lets go
 * later. The mutex guards nextTask, and noticeMutex the limiter.
 */
#include "server/ServerRun.h"

#include "admin/ConsoleCommands.h"
#include "admin/SayLine.h"
#include "online/Webhooks.h"
#include "server/ActionQueue.h"

#include <QDateTime>

#include <algorithm>

// The run's schedule (warnings, map changes, commands and restarts on the supervision tick) and
// its notices to the administrator.

namespace {

// Bots do not count: three records, two of them bots, give 1.
int connectedPlayers(const QList<PlayerRecord>& records) {
    return int(std::count_if(records.cbegin(), records.cend(),
                             [](const PlayerRecord& record) { return !record.isBot(); }));
}

QString restartLine() {
    return QStringLiteral("The server quit for its scheduled restart and is started again.");
}

} // namespace

// The other tasks keep their order, and refusals are appended to whatever refusedLines already
// holds.
QList<ScheduledTask> ServerRun::scheduleForAttachedRun(const QList<ScheduledTask>& tasks,
                                                       QStringList& refusedLines) {
    QList<ScheduledTask> kept;
    for (const ScheduledTask& task : tasks) {
        if (task.action != ScheduledTask::Action::Restart) {
            kept << task;
            continue;
        }
        refusedLines << QStringLiteral(
                            "The scheduled task \"%1\" is left out: this program did not start the "
                            "server, so it cannot start it again.")
                            .arg(ScheduleText::describe(task));
    }
    return kept;
}

// Gives a copy under the lock, because the supervision thread rewrites nextTask as it ticks.
std::optional<Scheduler::Next> ServerRun::nextScheduledTask() const {
    std::lock_guard lock(mutex);
    return nextTask;
}

void ServerRun::scheduleStep(const ServerSettings& now) {
    // A schedule changed during the run (the window's table) counts from now.
    if (now.schedule != scheduler.tasks()) {
        scheduler = Scheduler(now.schedule, clock.now(), clock.wallNow());
        QString lines;
        for (const ScheduledTask& task : now.schedule) {
            const std::optional<ScheduledTask> tidy = tidyScheduledTask(task);
            lines +=
                (tidy ? Scheduler::scheduledLine(*tidy) : Scheduler::leftOutLine(task)) + QLatin1Char('\n');
        }
        if (!lines.isEmpty())
            report(QLatin1Char('\n') + lines);
    }
    if (scheduler.tasks().isEmpty()) {
        std::lock_guard lock(mutex);
        // Otherwise nextScheduledTask would go on giving a task from the schedule that was
        // emptied.
        nextTask.reset();
        return;
    }
    const Scheduler::Step step =
        scheduler.step(clock.now(), clock.wallNow(), connectedPlayers(playerArray.copy()));
    for (const QString& line : step.consoleLines)
        report(QLatin1Char('\n') + line + QLatin1Char('\n'));
    for (const QString& warning : step.warnings)
        channel.talkToServer(sayLine(warning));
    for (const ScheduledTask& task : step.tasksDue)
        carryOut(task);
    std::lock_guard lock(mutex);
    nextTask = scheduler.next(clock.now(), clock.wallNow());
}

void ServerRun::carryOut(const ScheduledTask& task) {
    report(QLatin1Char('\n') + Scheduler::runningLine(task) + QLatin1Char('\n'));
    QStringList lines;
    switch (task.action) {
    case ScheduledTask::Action::Restart:
        // The quit goes on as a stop's would (SIGTERM and SIGKILL for a server that does not
        // listen); the end then starts the same configuration again, past the crash guard.
        restartScheduled = true;
        // Nothing is sent here: runTick sees the flag right after scheduleStep, starts the quit in
        // the same tick and runs no further schedule steps while the flag is up.
        return;
    case ScheduledTask::Action::Map:
        // Only the last of the map change lines is sent; constLast needs the list to hold at least
        // one.
        lines << ConsoleCommands::mapChangeLines(task.argument).constLast();
        break;
    case ScheduledTask::Action::Command:
        lines << ConsoleCommands::consoleFieldLine(QLatin1Char('/') + task.argument);
        break;
    }
    // In turn with the administrator's actions, as theirs would.
    if (actions)
        actions->post([this, lines] {
            // This runs later on the queue, so stopAsked is read again before each line and a stop
            // asked meanwhile drops the rest.
            for (const QString& line : lines)
                if (!stopAsked)
                    channel.talkToServer(line);
        });
}

bool ServerRun::endForScheduledRestart() {
    // The exchange comes first so that the flag is cleared even when a stop wins; left up, it
    // would make runTick quit the next process on its first tick.
    if (!restartScheduled.exchange(false) || stopAsked)
        return false;
    report(QLatin1Char('\n') + restartLine() + QLatin1Char('\n'));
    notify(NotificationEvent::ScheduledRestart, QStringLiteral("The server was restarted as scheduled."));
    return true;
}

void ServerRun::notify(NotificationEvent event, const QString& text) {
    Notice notice;
    notice.event = event;
    // Not the run's mutex: a notice may be given while it is held.
    notice.server = config.settings.serverName;
    notice.text = text;
    notice.time = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow().time_since_epoch()).count());
    std::optional<Notice> admitted;
    {
        // The lock covers the limiter alone, so sending and the signal's direct receivers do not
        // hold up other notices.
        std::lock_guard lock(noticeMutex);
        admitted = limiter.admit(notice, clock.now());
    }
    if (!admitted)
        return;
    if (webhooks)
        webhooks->send(*admitted);
    emit notified(*admitted);
}

void ServerRun::releaseNotices() {
    QList<Notice> due;
    {
        std::lock_guard lock(noticeMutex);
        due = limiter.release(clock.now());
    }
    // These have been through the limiter already and are sent without a second admit, after the
    // lock is released.
    for (const Notice& notice : due) {
        if (webhooks)
            webhooks->send(notice);
        emit notified(notice);
    }
}
