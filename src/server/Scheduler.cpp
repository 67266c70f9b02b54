#include "server/Scheduler.h"

#include <algorithm>

namespace {

using Minutes = std::chrono::minutes;

QDate localDate(Clock::WallTime time) {
    return QDateTime::fromMSecsSinceEpoch(
               std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count())
        .date();
}

Clock::WallTime wallTimeOf(const QDateTime& time) {
    return Clock::WallTime(std::chrono::duration_cast<Clock::WallTime::duration>(
        std::chrono::milliseconds(time.toMSecsSinceEpoch())));
}

QDateTime dateTimeOf(Clock::WallTime time) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

// A clock set back by more than this is taken as a new start: the task's next time is counted
// afresh rather than awaited for days.
constexpr auto longestWait = std::chrono::hours(48);

QString inMinutes(int minutes) {
    return minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes);
}

} // namespace

QDateTime Scheduler::localTimeOn(const QDate& date, const QTime& time) {
    const QDateTime exact(date, time);
    if (exact.isValid() && exact.time() == time) {
        // On the day the clocks go back the time comes twice: the first one is meant, whichever
        // of them the conversion gave.
        for (const int shift : {3600, 1800}) {
            const QDateTime earlier = exact.addSecs(-shift);
            if (earlier.date() == date && earlier.time() == time)
                return earlier;
        }
        return exact;
    }
    // In the hour the clocks skip: the first minute of the day that exists after it.
    for (QTime later = time.addSecs(60); later > time; later = later.addSecs(60)) {
        const QDateTime candidate(date, later);
        if (candidate.isValid() && candidate.time() == later)
            return candidate;
    }
    return QDateTime(date.addDays(1), QTime(0, 0));
}

Scheduler::Scheduler(const QList<ScheduledTask>& tasks, Clock::TimePoint now, Clock::WallTime wallNow)
    : scheduled(tasks) {
    for (const ScheduledTask& given : tasks) {
        // The form's table may hold a row the run cannot carry out (no map yet): it waits.
        const std::optional<ScheduledTask> task = tidyScheduledTask(given);
        if (!task)
            continue;
        Entry entry;
        entry.task = *task;
        if (task->at) {
            armFrom(entry, wallNow);
        } else {
            entry.due = now + Minutes(std::max(task->everyMinutes, 1));
        }
        entries << entry;
    }
}

void Scheduler::armFrom(Entry& entry, Clock::WallTime wallNow) {
    // A time already past today is first due tomorrow: a start never runs a task at once.
    const QDate today = localDate(wallNow);
    const bool pastToday = wallTimeOf(localTimeOn(today, *entry.task.at)) <= wallNow;
    armAt(entry, pastToday ? today : today.addDays(-1));
}

void Scheduler::armAt(Entry& entry, const QDate& lastRun) {
    entry.lastRun = lastRun;
    entry.wallDue = wallTimeOf(localTimeOn(lastRun.addDays(1), *entry.task.at));
    entry.warned.clear();
}

Clock::Duration Scheduler::remaining(const Entry& entry, Clock::TimePoint now, Clock::WallTime wallNow) {
    if (entry.emptyWaitEnds)
        return *entry.emptyWaitEnds - now;
    if (entry.task.at)
        return std::chrono::duration_cast<Clock::Duration>(entry.wallDue - wallNow);
    return entry.due - now;
}

void Scheduler::warn(Entry& entry, Clock::Duration left, Step& step) {
    // A clock set back brings the warnings of the time still to come round again.
    entry.warned.removeIf([left](int minutes) { return left > Minutes(minutes + 1); });
    for (const int minutes : entry.task.warnMinutes) {
        if (entry.warned.contains(minutes) || left > Minutes(minutes))
            continue;
        entry.warned << minutes;
        // A warning whose moment passed unseen (the run started late, the clock jumped) would say
        // too much time; it is passed over.
        if (left > Minutes(minutes - 1) && left > Clock::Duration::zero())
            step.warnings << warningText(entry.task, minutes);
    }
}

void Scheduler::ran(Entry& entry, Clock::TimePoint now, Clock::WallTime wallNow) {
    entry.emptyWaitEnds.reset();
    entry.warned.clear();
    if (entry.task.at) {
        // The task ran for the date it was due on, also after a wait for the players past
        // midnight; after a longer gap (a suspension, a clock set forward) for today.
        const QDate dueDate = localDate(entry.wallDue);
        const bool late = wallNow - entry.wallDue > Minutes(maximumEmptyWaitMinutes + 1);
        armAt(entry, late ? std::max(localDate(wallNow), dueDate) : dueDate);
        return;
    }
    // Turns missed while the run was held up are not made up for.
    const Clock::Duration every = Minutes(std::max(entry.task.everyMinutes, 1));
    while (entry.due <= now)
        entry.due += every;
}

Scheduler::Step Scheduler::step(Clock::TimePoint now, Clock::WallTime wallNow, int players) {
    Step step;
    for (Entry& entry : entries) {
        if (entry.task.at && !entry.emptyWaitEnds && entry.wallDue - wallNow > longestWait)
            armFrom(entry, wallNow);
        const Clock::Duration left = remaining(entry, now, wallNow);
        warn(entry, left, step);
        if (left > Clock::Duration::zero() && !(entry.emptyWaitEnds && players == 0))
            continue;
        if (entry.task.whenEmpty && players > 0 && !entry.emptyWaitEnds) {
            entry.emptyWaitEnds = now + Minutes(maximumEmptyWaitMinutes);
            entry.warned.clear();
            step.consoleLines << waitingLine(entry.task);
            warn(entry, remaining(entry, now, wallNow), step);
            continue;
        }
        step.tasksDue << entry.task;
        ran(entry, now, wallNow);
    }
    return step;
}

std::optional<Scheduler::Next> Scheduler::next(Clock::TimePoint now, Clock::WallTime wallNow) const {
    std::optional<Next> first;
    Clock::Duration soonest{};
    for (const Entry& entry : entries) {
        const Clock::Duration left = std::max(remaining(entry, now, wallNow), Clock::Duration::zero());
        if (first && left >= soonest)
            continue;
        soonest = left;
        first = Next{entry.task,
                     dateTimeOf(wallNow + std::chrono::duration_cast<Clock::WallTime::duration>(left))};
    }
    return first;
}

QString Scheduler::warningText(const ScheduledTask& task, int minutes) {
    switch (task.action) {
    case ScheduledTask::Action::Restart:
        return QStringLiteral("The server restarts in %1.").arg(inMinutes(minutes));
    case ScheduledTask::Action::Map:
        return QStringLiteral("The server changes map to %1 in %2.").arg(task.argument, inMinutes(minutes));
    case ScheduledTask::Action::Command:
        break;
    }
    return QStringLiteral("The server runs a task in %1.").arg(inMinutes(minutes));
}

QString Scheduler::scheduledLine(const ScheduledTask& task) {
    return QStringLiteral("Schedule: %1.").arg(ScheduleText::describe(task));
}

QString Scheduler::leftOutLine(const ScheduledTask& task) {
    return QStringLiteral("Schedule: left out, as it lacks a map, a command or a time: %1.")
        .arg(ScheduleText::describe(task));
}

QString Scheduler::runningLine(const ScheduledTask& task) {
    return QStringLiteral("Scheduled task: %1.").arg(ScheduleText::describe(task));
}

QString Scheduler::waitingLine(const ScheduledTask& task) {
    return QStringLiteral("Scheduled task waits until no player is connected (at most %1 minutes): %2.")
        .arg(maximumEmptyWaitMinutes)
        .arg(ScheduleText::describe(task));
}
