#pragma once

#include "server/Clock.h"
#include "settings/ScheduledTask.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// When the tasks of a schedule are due, and what the players are told before: a plain value that
// the run's supervision thread asks once a tick, with the run's clock (for "every" tasks and the
// wait for an empty server) and the wall clock (for "at" tasks, in the system's local time).
//
// A task whose time passed while the program was suspended, or that a clock set forward jumped
// over, runs once, not once per missed turn; a clock set back does not run a task again. An "at"
// task runs at most once per local date: on the day the clocks go forward its time may not exist
// (it runs when the clocks have jumped), on the day they go back its time comes twice (it runs at
// the first only).
class Scheduler {
public:
    // What one look at the schedule finds to do now.
    struct Step {
        QStringList warnings;          // the texts to say to the players, in order
        QStringList consoleLines;      // the program's own lines (a task waiting for the players)
        QList<ScheduledTask> tasksDue; // to be carried out now, in the schedule's order
    };
    struct Next {
        ScheduledTask task;
        QDateTime when; // local time
    };

    Scheduler() = default;
    // Each task as tidyScheduledTask gives it; one it cannot mend is passed over.
    Scheduler(const QList<ScheduledTask>& tasks, Clock::TimePoint now, Clock::WallTime wallNow);

    // players: the players (not bots) of the last poll.
    Step step(Clock::TimePoint now, Clock::WallTime wallNow, int players);
    // The task that comes first, and when; nothing for an empty schedule.
    std::optional<Next> next(Clock::TimePoint now, Clock::WallTime wallNow) const;
    // The tasks as given.
    const QList<ScheduledTask>& tasks() const { return scheduled; }

    // "The server restarts in 5 minutes.", "The server changes map to obj/obj_team2 in 1 minute.",
    // "The server runs a task in 10 minutes."
    static QString warningText(const ScheduledTask& task, int minutes);
    // The console's lines of a schedule as the run takes it: "Schedule: restart every day at
    // 04:00.", and for a task it cannot carry out (a map change without a map) "Schedule: left out,
    // as it lacks a map, a command or a time: map every 30 minute(s)."
    static QString scheduledLine(const ScheduledTask& task);
    static QString leftOutLine(const ScheduledTask& task);
    // "Scheduled task: map obj/obj_team2 every day at 04:00."
    static QString runningLine(const ScheduledTask& task);
    // "Scheduled task waits until no player is connected (at most 60 minutes): restart every day at 04:00."
    static QString waitingLine(const ScheduledTask& task);
    // The local time of the date at that time of day; on a day the clocks go forward, a time they
    // jump over gives the first moment after the jump, a time that comes twice the first of them.
    static QDateTime localTimeOn(const QDate& date, const QTime& time);

private:
    struct Entry {
        ScheduledTask task;
        Clock::WallTime wallDue{}; // "at" tasks
        Clock::TimePoint due{};    // "every" tasks
        QDate lastRun;             // "at" tasks: the local date it last ran (or was passed over at the start)
        std::optional<Clock::TimePoint> emptyWaitEnds;
        QList<int> warned; // the warnings said or passed over for the coming time
    };

    static Clock::Duration remaining(const Entry& entry, Clock::TimePoint now, Clock::WallTime wallNow);
    static void armFrom(Entry& entry, Clock::WallTime wallNow);
    static void armAt(Entry& entry, const QDate& lastRun);
    static void warn(Entry& entry, Clock::Duration left, Step& step);
    static void ran(Entry& entry, Clock::TimePoint now, Clock::WallTime wallNow);

    QList<ScheduledTask> scheduled;
    QList<Entry> entries;
};
