/*
 * Reads a property list into a flat map and looks texts up in it. readPlistDictionary() walks the
 * root dictionary and passes each value through stringValue(). The map it returns holds copies, so
 * plistText() can read it long after the parsed tree is gone.
 */
#include "online/PropertyListReading.h"

#include "settings/PropertyListGuard.h"

#include <cstdlib>

namespace {

std::optional<QString> stringValue(plist_t node) {
    if (plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    char* text = nullptr;
    plist_get_string_val(node, &text);
    if (!text)
        return std::nullopt;
    QString value = QString::fromUtf8(text);
    // The library allocates this text for the caller, so it is freed once the QString holds its
    // own copy.
    free(text);
    return value;
}

} // namespace

std::optional<QVariantMap> readPlistDictionary(const QByteArray& document) {
    // A reply is read like a document from the disk: the guard measures it first.
    const PropertyListTree root = parsePropertyList(document);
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
        // The value still belongs to the tree, so unlike the key it is not freed here.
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
    // Without the type test, an entry stored as a null QVariant would come back as an empty text.
    if (entry == dictionary.constEnd() || entry->typeId() != QMetaType::QString)
        return std::nullopt;
    return entry->toString();
}
