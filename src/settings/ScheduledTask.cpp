/*
 * Translates the parts of a scheduled task to and from text, and brings a whole task within its
 * limits. The readers accept looser text than the writers produce, so what is written reads back.
 * tidyScheduledTask cleans the argument first, then settles the time, and last sends the warnings
 * through their own writer and reader, so a list set in code obeys the same rules as one typed in.
 */
#include "settings/ScheduledTask.h"

#include <QRegularExpression>

#include <algorithm>

namespace ScheduleText {

QString actionName(ScheduledTask::Action action) {
    switch (action) {
    case ScheduledTask::Action::Restart:
        return QStringLiteral("restart");
    case ScheduledTask::Action::Map:
        return QStringLiteral("map");
    case ScheduledTask::Action::Command:
        return QStringLiteral("command");
    }
    return {};
}

// Comparing with actionName keeps the names in one place. A new action must also join this list,
// or its name could be written but not read back.
std::optional<ScheduledTask::Action> actionNamed(const QString& name) {
    for (const auto action :
         {ScheduledTask::Action::Restart, ScheduledTask::Action::Map, ScheduledTask::Action::Command})
        if (actionName(action) == name.trimmed().toLower())
            return action;
    return std::nullopt;
}

QString timeText(const QTime& time) {
    return time.toString(QStringLiteral("HH:mm"));
}

std::optional<QTime> timeFrom(const QString& text) {
    // "4:05" reads as 04:05, while "24:00" and "4:5" do not match. Whatever matches is a valid
    // time of day.
    static const QRegularExpression form(QStringLiteral("^([01]?[0-9]|2[0-3]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return QTime(match.captured(1).toInt(), match.captured(2).toInt());
}

QString warningsText(const QList<int>& minutes) {
    QStringList texts;
    for (const int minute : minutes)
        texts << QString::number(minute);
    return texts.join(QStringLiteral(", "));
}

QList<int> warningsFrom(const QString& text) {
    QList<int> minutes;
    // Six digits at most always fit an int. From "10, 5, 5, 2000" come 10 and 5: the second 5 is a
    // repeat and 2000 exceeds a day's 1440 minutes.
    static const QRegularExpression number(QStringLiteral("\\d{1,6}"));
    for (const QRegularExpressionMatch& match : number.globalMatch(text)) {
        const int minute = match.captured().toInt();
        if (minute >= 1 && minute <= maximumWarnMinutes && !minutes.contains(minute))
            minutes << minute;
    }
    // Sorting comes before the cut, so when there are too many warnings the smallest ones are
    // dropped.
    std::sort(minutes.begin(), minutes.end(), std::greater<>());
    return minutes.mid(0, maximumWarnings);
}

QString describe(const ScheduledTask& task) {
    QString what = actionName(task.action);
    if (task.action == ScheduledTask::Action::Map && !task.argument.isEmpty())
        what += QLatin1Char(' ') + task.argument;
    else if (task.action == ScheduledTask::Action::Command && !task.argument.isEmpty())
        what += QStringLiteral(" \"%1\"").arg(task.argument);
    if (task.at)
        return what + QStringLiteral(" every day at ") + timeText(*task.at);
    return what + QStringLiteral(" every %1 minute(s)").arg(task.everyMinutes);
}

} // namespace ScheduleText

namespace {

// The command up to the first ";" (the console's end of a command) or "//" (its start of a comment)
// outside quotes: what follows would run as a command of its own or be dropped.
QString firstCommand(const QString& text) {
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // For example, say "a;b"; quit becomes say "a;b", because the first semicolon is inside
        // quotes.
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u';' || (c == u'/' && i + 1 < text.size() && text.at(i + 1) == u'/')))
            return text.first(i).trimmed();
    }
    return text;
}

} // namespace

std::optional<ScheduledTask> tidyScheduledTask(ScheduledTask task) {
    // This turns line breaks and tabs into single spaces, keeping the argument on one line, and
    // removes a leading space that would hide the slash from the next test.
    task.argument = task.argument.simplified();
    if (task.action == ScheduledTask::Action::Command && task.argument.startsWith(QLatin1Char('/')))
        task.argument = task.argument.mid(1).trimmed();
    if (task.action == ScheduledTask::Action::Command)
        task.argument = firstCommand(task.argument);
    task.argument = task.argument.left(maximumTaskArgumentLength);
    // Tested after the cuts because they can leave nothing: the command "; quit" ends up empty and
    // is refused.
    if (task.action == ScheduledTask::Action::Restart)
        task.argument.clear();
    else if (task.argument.isEmpty())
        return std::nullopt;
    if (task.at) {
        // Seconds are dropped because timeText does not write them. With the unused interval
        // zeroed as well, a task still compares equal after being stored and read back.
        task.at = QTime(task.at->hour(), task.at->minute());
        task.everyMinutes = 0;
    } else if (task.everyMinutes < 1 || task.everyMinutes > maximumEveryMinutes) {
        return std::nullopt;
    }
    task.warnMinutes = ScheduleText::warningsFrom(ScheduleText::warningsText(task.warnMinutes));
    return task;
}
