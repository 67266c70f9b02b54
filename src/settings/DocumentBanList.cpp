/*
 * Replaces the two ban-list keys in an existing document and writes the result back. The bytes
 * read once serve three purposes: the reader's checks, the tree that is edited, and finding out
 * which format to save in. Each failure returns its reason before the path is written to, and a
 * failed write passes on the reason from writeFileAtomically.
 */
#include "settings/DocumentBanList.h"

#include "settings/AtomicFileWrite.h"
#include "settings/BanEntriesPropertyList.h"

#include "settings/ConfigDocument.h"

#include <QFile>
#include <QFileInfo>

#include <plist/plist.h>

#include <memory>

namespace {

const char* const banListKey = "banList";
const char* const banEntriesKey = "banEntries";

// Frees the root with everything attached to it, including the ban nodes added later.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

QByteArray serialised(plist_t root, bool binary) {
    char* data = nullptr;
    uint32_t length = 0;
    if (binary)
        plist_to_bin(root, &data, &length);
    else
        plist_to_xml(root, &data, &length);
    QByteArray bytes(data, static_cast<qsizetype>(length));
    if (binary)
        plist_to_bin_free(data);
    else
        plist_to_xml_free(data);
    return bytes;
}

} // namespace

QString replaceDocumentBanList(const QString& path, const BanEntries& bans) {
    const QString damaged = QStringLiteral("the document is damaged");
    if (!QFileInfo(path).isFile())
        return QStringLiteral("the document is not there any more");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // One byte past the limit is enough for readConfigDocument to refuse an oversized file.
    const QByteArray bytes = file.read(maximumDocumentSize + 1);
    file.close();
    // The reader's checks (size, nesting, a dictionary at the root) come before the tree is built.
    if (!readConfigDocument(bytes))
        return damaged;
    // Parsed again as a raw tree, since a LoadedDocument receives only the keys ConfigDocument
    // knows and saving from it would lose the others.
    plist_t parsed = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &parsed);
    const PlistPtr root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return damaged;

    plist_t array = plist_new_array();
    for (const QString& address : bans.plainIPv4Addresses())
        plist_array_append_item(array, plist_new_string(address.toUtf8().constData()));
    // The dictionary takes ownership of the new node and frees the value it replaces; a missing
    // key is added.
    plist_dict_set_item(root.get(), banListKey, array);
    plist_dict_set_item(root.get(), banEntriesKey, banEntriesNode(bans));
    const bool binary = plist_is_binary(bytes.constData(), static_cast<uint32_t>(bytes.size())) != 0;
    const QByteArray updated = serialised(root.get(), binary);
    if (updated.isEmpty())
        return damaged;

    // Over an existing file the save keeps that file's permissions: the administrator's choice
    // for a document that holds the rcon password.
    if (const FileWriteResult written = writeFileAtomically(path, updated, 0600, ExistingFileMode::Keep);
        !written)
        return written.reason;
    return {};
}
