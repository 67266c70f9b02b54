/*
 * Turns scheduled tasks into a property list array and such an array back into tasks. Reading is
 * lenient about how a value is stored but strict about the outcome: taskOf gathers an entry's
 * values through textOf, numberOf and onOf, then leaves the last word to tidyScheduledTask. An
 * entry refused at either step is counted by read instead of ending the reading, so one bad entry
 * does not cost the others.
 */
#include "settings/ScheduleDocument.h"

namespace {

std::optional<QString> textOf(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text ? QString::fromUtf8(text, static_cast<qsizetype>(length)) : QString();
}

// An integer above maximumEveryMinutes comes back as -1: still a number, but one that the callers'
// range checks refuse, and one that cannot overflow qint64. A number stored as text is not capped
// here, so callers must check the upper end too.
std::optional<qint64> numberOf(plist_t node) {
    if (!node)
        return std::nullopt;
    if (plist_get_node_type(node) == PLIST_UINT) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return value > uint64_t(maximumEveryMinutes) ? qint64(-1) : qint64(value);
    }
    if (const std::optional<QString> text = textOf(node)) {
        bool ok = false;
        const qint64 value = text->trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

bool onOf(plist_t node) {
    if (node && plist_get_node_type(node) == PLIST_BOOLEAN) {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    // Text other than "1" is false, "true" included. So is an absent node, because an empty
    // optional never equals a string.
    return textOf(node) == QStringLiteral("1");
}

std::optional<ScheduledTask> taskOf(plist_t entry) {
    if (!entry || plist_get_node_type(entry) != PLIST_DICT)
        return std::nullopt;
    const auto item = [entry](const char* name) { return plist_dict_get_item(entry, name); };
    ScheduledTask task;
    const std::optional<ScheduledTask::Action> action =
        ScheduleText::actionNamed(textOf(item("action")).value_or(QString()));
    if (!action)
        return std::nullopt;
    task.action = *action;
    task.argument = textOf(item("argument")).value_or(QString());
    // When "at" is present it decides alone: an unreadable time refuses the entry even if a usable
    // "every" stands beside it.
    if (const plist_t at = item("at")) {
        task.at = ScheduleText::timeFrom(textOf(at).value_or(QString()));
        if (!task.at)
            return std::nullopt;
    } else {
        const qint64 every = numberOf(item("every")).value_or(0);
        // The range is tested before the cast, so a huge number cannot be cut down to a plausible
        // int. 10080 is kept; 10081 becomes 0, which tidyScheduledTask refuses.
        task.everyMinutes = every >= 1 && every <= maximumEveryMinutes ? int(every) : 0;
    }
    if (const plist_t warn = item("warn"); warn && plist_get_node_type(warn) == PLIST_ARRAY) {
        // The numbers pass through text so that warningsFrom applies its rules here as well: 5,
        // 10, 5 becomes 10, 5. An empty array therefore means no warnings, unlike an absent one.
        QStringList minutes;
        for (uint32_t i = 0; i < plist_array_get_size(warn); ++i)
            if (const std::optional<qint64> minute = numberOf(plist_array_get_item(warn, i));
                minute && *minute >= 1)
                minutes << QString::number(*minute);
        task.warnMinutes = ScheduleText::warningsFrom(minutes.join(u' '));
    }
    task.whenEmpty = onOf(item("whenEmpty"));
    return tidyScheduledTask(task);
}

} // namespace

namespace ScheduleDocument {

plist_t node(const QList<ScheduledTask>& tasks) {
    plist_t array = plist_new_array();
    for (const ScheduledTask& task : tasks) {
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "action",
                            plist_new_string(ScheduleText::actionName(task.action).toUtf8().constData()));
        plist_dict_set_item(entry, "argument", plist_new_string(task.argument.toUtf8().constData()));
        // Just one of the two keys is written, as taskOf expects. A negative interval is raised to
        // 0, since the unsigned cast would make an enormous number of it.
        if (task.at)
            plist_dict_set_item(entry, "at",
                                plist_new_string(ScheduleText::timeText(*task.at).toUtf8().constData()));
        else
            plist_dict_set_item(entry, "every", plist_new_uint(uint64_t(std::max(task.everyMinutes, 0))));
        plist_t warn = plist_new_array();
        for (const int minute : task.warnMinutes)
            plist_array_append_item(warn, plist_new_uint(uint64_t(std::max(minute, 0))));
        plist_dict_set_item(entry, "warn", warn);
        plist_dict_set_item(entry, "whenEmpty", plist_new_bool(task.whenEmpty ? 1 : 0));
        // The array takes over entry, which already owns its items, so freeing the returned array
        // frees the whole tree.
        plist_array_append_item(array, entry);
    }
    return array;
}

Reading read(plist_t node) {
    Reading reading;
    // A missing node or one of another type counts as no schedule: no tasks, and nothing left out.
    if (!node || plist_get_node_type(node) != PLIST_ARRAY)
        return reading;
    const uint32_t size = plist_array_get_size(node);
    for (uint32_t i = 0; i < size; ++i) {
        const std::optional<ScheduledTask> task = taskOf(plist_array_get_item(node, i));
        // The loop runs on past the limit so that the count is complete: of 52 good entries, 50
        // are kept and leftOut is 2.
        if (task && reading.tasks.size() < maximumScheduledTasks)
            reading.tasks << *task;
        else
            ++reading.leftOut;
    }
    return reading;
}

QString leftOutLine(int count) {
    return QStringLiteral("The schedule in the document had %1 entry(ies) that could not be read: "
                          "they have been left out.")
        .arg(count);
}

} // namespace ScheduleDocument
