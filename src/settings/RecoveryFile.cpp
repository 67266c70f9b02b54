/*
 * Keeps one edited configuration on disk as a property list document and later tells which
 * document it came from and when it was saved. A save turns the settings into bytes, checks their
 * size, adds the document's path to the root dictionary, checks that the result can be read back
 * and only then touches the disk. Nothing is held in memory between calls: the file itself is all
 * that a save, a later read and a removal share.
 */
#include "settings/RecoveryFile.h"

#include "settings/AtomicFileWrite.h"
#include "settings/ConfigDocument.h"
#include "settings/PropertyListGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString recoveryFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/morvane/recovery.mrvsrv");
}

bool saveRecoveryFile(const QByteArray& documentBytes) {
    const QString path = recoveryFilePath();
    // mkpath also succeeds when the folder is already there, so only a folder that cannot be made
    // ends the save here.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // Mode 0600 from the first byte: the configuration holds the rcon password.
    return writeFileAtomically(path, documentBytes, 0600, ExistingFileMode::Replace).written;
}

namespace {

constexpr const char* documentPathKey = "recoveredDocumentPath";

QByteArray xmlBytes(plist_t root) {
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // The byte array copies the text, so the library's buffer can be freed at once. A conversion
    // that leaves xml null gives an empty array, which the save reports as Failed.
    QByteArray bytes(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return bytes;
}

// The document's bytes with the path as one more key of its root dictionary.
QByteArray withDocumentPath(const QByteArray& document, const QString& documentPath) {
    const PropertyListTree root = parsePropertyList(document);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return {};
    // The dictionary owns the new string node from here on, so it is not freed separately.
    plist_dict_set_item(root.get(), documentPathKey, plist_new_string(documentPath.toUtf8().constData()));
    return xmlBytes(root.get());
}

} // namespace

RecoverySave saveRecoveryConfiguration(const ServerSettings& settings, const QString& ownVersion,
                                       const QString& documentPath) {
    QByteArray bytes = configDocumentBytes(settings, ownVersion);
    // The size first: a document beyond the reader's limits is not parsed again to add the path.
    if (bytes.size() > maximumDocumentSize || !propertyListFitsLimits(bytes))
        return RecoverySave::TooLarge;
    if (!documentPath.isEmpty())
        bytes = withDocumentPath(bytes, documentPath);
    // withDocumentPath returns nothing when the document does not parse or its root is no
    // dictionary. Stopping here keeps an earlier recovery file from being replaced by an empty
    // one.
    if (bytes.isEmpty())
        return RecoverySave::Failed;
    // What is kept must be what the start reads back, the path included.
    if (bytes.size() > maximumDocumentSize || !readConfigDocument(bytes))
        return RecoverySave::TooLarge;
    return saveRecoveryFile(bytes) ? RecoverySave::Saved : RecoverySave::Failed;
}

QString recoveryDocumentPath() {
    QFile file(recoveryFilePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumDocumentSize)
        return {};
    const PropertyListTree root = parsePropertyList(file.read(maximumDocumentSize));
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return {};
    const plist_t node = plist_dict_get_item(root.get(), documentPathKey);
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    uint64_t length = 0;
    // The text belongs to the node, so it is copied into a QString before root goes out of scope.
    const char* text = plist_get_string_ptr(node, &length);
    return text ? QString::fromUtf8(text, static_cast<qsizetype>(length)) : QString();
}

std::optional<QDateTime> recoveryFileTime() {
    const QFileInfo info(recoveryFilePath());
    if (!info.isFile())
        return std::nullopt;
    return info.lastModified();
}

bool removeRecoveryFile() {
    const QString path = recoveryFilePath();
    // QFile::remove fails on a missing file, which counts as success here, hence the existence
    // test before it.
    return !QFileInfo::exists(path) || QFile::remove(path);
}
