/*
 * Turns a ban list into libplist nodes and back. Writing builds one dictionary per entry and hands
 * each to the array, so the caller ends up owning a single tree. Reading checks the type of a node
 * before taking its value, and only a missing address costs the entry; other unusable values fall
 * back to defaults.
 */
#include "settings/BanEntriesPropertyList.h"

#include <QTimeZone>

namespace {

// Property-list dates count seconds from the first of January 2001, UTC.
constexpr qint64 propertyListEpoch = 978307200;

plist_t stringNode(const QString& value) {
    return plist_new_string(value.toUtf8().constData());
}

// Shifts Unix time to the property-list epoch: 2001-01-01 00:01:00 UTC is 978307260, stored as 60.
// Fractions of a second are dropped.
plist_t dateNode(const QDateTime& time) {
    return plist_new_date(static_cast<int32_t>(time.toSecsSinceEpoch() - propertyListEpoch), 0);
}

std::optional<QString> stringValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    // The text pointer stays the node's own; fromUtf8 copies it, so the result outlives the tree.
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return text ? QString::fromUtf8(text, static_cast<qsizetype>(length)) : QString();
}

std::optional<QDateTime> dateValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_DATE)
        return std::nullopt;
    int32_t seconds = 0;
    int32_t microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    // Widened to 64 bits before the epoch is added, as the sum can pass the int32_t range.
    return QDateTime::fromSecsSinceEpoch(qint64(seconds) + propertyListEpoch, QTimeZone::utc());
}

} // namespace

plist_t banEntriesNode(const BanEntries& entries) {
    plist_t array = plist_new_array();
    for (const BanEntry& entry : entries) {
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "address", stringNode(entry.address));
        plist_dict_set_item(dict, "reason", stringNode(entry.reason));
        // An invalid time leaves the key out, and banEntriesValue turns the absent key back into
        // an invalid QDateTime.
        if (entry.created.isValid())
            plist_dict_set_item(dict, "created", dateNode(entry.created));
        plist_dict_set_item(dict, "by", stringNode(entry.by));
        if (entry.until && entry.until->isValid())
            plist_dict_set_item(dict, "until", dateNode(*entry.until));
        plist_array_append_item(array, dict);
    }
    return array;
}

std::optional<QList<BanEntry>> banEntriesValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_ARRAY)
        return std::nullopt;
    QList<BanEntry> entries;
    const uint32_t size = plist_array_get_size(node);
    entries.reserve(size);
    for (uint32_t i = 0; i < size; ++i) {
        const plist_t dict = plist_array_get_item(node, i);
        if (!dict || plist_get_node_type(dict) != PLIST_DICT)
            continue;
        const std::optional<QString> address = stringValue(plist_dict_get_item(dict, "address"));
        if (!address || address->isEmpty())
            continue;
        BanEntry entry;
        entry.address = *address;
        entry.reason = stringValue(plist_dict_get_item(dict, "reason")).value_or(QString());
        entry.created = dateValue(plist_dict_get_item(dict, "created")).value_or(QDateTime());
        entry.by = stringValue(plist_dict_get_item(dict, "by")).value_or(QString());
        // Stays an optional: without a date here the entry has no end.
        entry.until = dateValue(plist_dict_get_item(dict, "until"));
        entries.append(entry);
    }
    return entries;
}
