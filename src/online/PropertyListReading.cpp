#include "online/PropertyListReading.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};

std::optional<QString> stringValue(plist_t node) {
    if (plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    char* text = nullptr;
    plist_get_string_val(node, &text);
    if (!text)
        return std::nullopt;
    QString value = QString::fromUtf8(text);
    free(text);
    return value;
}

} // namespace

std::optional<QVariantMap> readPlistDictionary(const QByteArray& document) {
    if (document.isEmpty() || document.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    plist_t parsed = nullptr;
    plist_from_memory(document.constData(), static_cast<uint32_t>(document.size()), &parsed);
    const std::unique_ptr<void, PlistDeleter> root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;

    QVariantMap entries;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(root.get(), &iterator);
    if (!iterator)
        return entries;
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root.get(), iterator, &key, &value);
        if (!key)
            break;
        const QString name = QString::fromUtf8(key);
        free(key);
        if (const std::optional<QString> text = stringValue(value))
            entries.insert(name, *text);
        else
            entries.insert(name, QVariant());
    }
    free(iterator);
    return entries;
}

std::optional<QString> plistText(const QVariantMap& dictionary, const QString& key) {
    const auto entry = dictionary.constFind(key);
    if (entry == dictionary.constEnd() || entry->typeId() != QMetaType::QString)
        return std::nullopt;
    return entry->toString();
}
