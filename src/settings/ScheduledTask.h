#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

// One entry of a configuration's schedule: a restart, a map change or a console command, either
// every day at a local time or every so many minutes, announced to the players beforehand and,
// when asked, held back while players are connected.
struct ScheduledTask {
    enum class Action { Restart, Map, Command };

    Action action = Action::Restart;
    // The map of a map change, the command (without a leading "/") of a console command.
    QString argument;
    // Every day at this local time (hours and minutes); when absent, every everyMinutes minutes.
    std::optional<QTime> at;
    int everyMinutes = 0;
    // The warnings to the players, in minutes before the task, largest first.
    QList<int> warnMinutes{10, 5, 1};
    // Waits until no player is connected, at most maximumEmptyWaitMinutes, then goes ahead.
    bool whenEmpty = false;

    bool operator==(const ScheduledTask&) const = default;
};

// The limits of a schedule as the program keeps it; a document's values beyond them are mended
// or left out when it is read.
inline constexpr int maximumScheduledTasks = 50;
// A week.
inline constexpr int maximumEveryMinutes = 7 * 24 * 60;
inline constexpr int maximumWarnings = 10;
// A day.
inline constexpr int maximumWarnMinutes = 24 * 60;
inline constexpr int maximumEmptyWaitMinutes = 60;
// A map name or a command goes into one console line.
inline constexpr int maximumTaskArgumentLength = 200;

namespace ScheduleText {

// "restart", "map", "command": the document's names of the actions.
QString actionName(ScheduledTask::Action action);
std::optional<ScheduledTask::Action> actionNamed(const QString& name);
// "04:00" for at times; a time of another form reads as nothing.
QString timeText(const QTime& time);
std::optional<QTime> timeFrom(const QString& text);
// "10, 5, 1", as the schedule's table shows and reads the warnings.
QString warningsText(const QList<int>& minutes);
// The warnings of a text such as "10, 5, 1": numbers between 1 and maximumWarnMinutes, largest
// first, each once, at most maximumWarnings of them; anything else in the text is passed over.
QList<int> warningsFrom(const QString& text);
// What the task does and when, for the console and the status file: "restart every day at 04:00",
// "map obj/obj_team2 every 90 minutes", "command \"g_gravity 600\" every day at 12:30".
QString describe(const ScheduledTask& task);

} // namespace ScheduleText

// A task as the program can carry it out: an action with its argument (a map or a command needs
// one), one of at or every (at least one minute), warnings within their limits. Empty when the
// task cannot be mended into one; the argument is cut to its limit and the warnings tidied. A
// command keeps only its first command: the text before a ";" or "//" outside quotes.
std::optional<ScheduledTask> tidyScheduledTask(ScheduledTask task);
