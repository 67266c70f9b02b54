/*
 * Maps ServerSettings to and from the property-list document through one table, documentTable,
 * which pairs each key with its kind and the field it fills. Writing walks the table to build the
 * tree, serialises it and passes the bytes to the atomic write. Reading takes two steps:
 * readConfigDocument collects the raw values into a LoadedDocument without touching any settings,
 * then applyDocument cuts, converts and copies them. The ban list is settled last, from either of
 * its two keys. A new setting of an existing kind needs just a table row, while a new kind needs a
 * case in valueNode, readConfigDocument and applyDocument.
 */
#include "settings/ConfigDocument.h"

#include "settings/AtomicFileWrite.h"
#include "settings/BanEntriesPropertyList.h"
#include "settings/FormRules.h"
#include "settings/IntegerReading.h"
#include "settings/PropertyListGuard.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <plist/plist.h>

namespace {

// PlainBanList is the ban list as older versions read it (single IPv4 addresses), BanEntries the
// whole ban list with reasons and times.
enum class KeyKind { Version, Text, OnOff, Slider, List, PlainBanList, BanEntries, GameType };

// One key of the document and the field it stores. A text key also stores the number fields that
// have no slider; a slider key stores the text of the slider's field and sets the slider from it.
struct DocumentKey {
    const char* name;
    KeyKind kind;
    // The kind decides which of these pointers are set: Text uses text, Slider uses text and
    // slider, OnOff uses onOff, List uses list. The remaining kinds leave them all null and are
    // handled by name in the switches, so a row whose kind and pointer disagree would dereference
    // a null member pointer.
    QString ServerSettings::*text = nullptr;
    int ServerSettings::*slider = nullptr;
    bool ServerSettings::*onOff = nullptr;
    QStringList ServerSettings::*list = nullptr;
};

constexpr DocumentKey textKey(const char* name, QString ServerSettings::*text) {
    return {name, KeyKind::Text, text};
}

constexpr DocumentKey sliderKey(const char* name, QString ServerSettings::*text,
                                int ServerSettings::*slider) {
    return {name, KeyKind::Slider, text, slider};
}

// The initialiser is positional, so the nullptrs stand for the members before onOff; reordering
// DocumentKey means changing these helpers too.
constexpr DocumentKey onOffKey(const char* name, bool ServerSettings::*onOff) {
    return {name, KeyKind::OnOff, nullptr, nullptr, onOff};
}

constexpr DocumentKey listKey(const char* name, QStringList ServerSettings::*list) {
    return {name, KeyKind::List, nullptr, nullptr, nullptr, list};
}

using S = ServerSettings;

// In the order the writer adds them. Readers of earlier documents look keys up by name, so the
// order carries no meaning for them, but keeping it makes documents comparable line by line.
constexpr DocumentKey documentTable[] = {
    {"mrvversion", KeyKind::Version},
    textKey("serverName", &S::serverName),
    textKey("serverLocation", &S::serverLocation),
    textKey("serverHours", &S::serverHours),
    textKey("adminName", &S::adminName),
    textKey("adminEmail", &S::adminEmail),
    textKey("servMessTime", &S::servMessTime),
    textKey("servMessWait", &S::servMessWait),
    textKey("servMessText", &S::servMessText),
    onOffKey("enableServMess", &S::enableServMess),
    onOffKey("leadMessEnabled", &S::leadMessEnabled),
    sliderKey("maxPingLabel", &S::maxPingLabel, &S::maxPing),
    sliderKey("maxPlayersLabel", &S::maxPlayersLabel, &S::maxPlayers),
    sliderKey("maxReconnectLabel", &S::maxReconnectLabel, &S::maxReconnect),
    sliderKey("minPingLabel", &S::minPingLabel, &S::minPing),
    sliderKey("netPortLabel", &S::netPortLabel, &S::netPort),
    onOffKey("setGameSpy", &S::setGameSpy),
    onOffKey("showInMRVServerList", &S::showInMRVServerList),
    textKey("setRconPass", &S::setRconPass),
    onOffKey("isOnlineServer", &S::isOnlineServer),
    textKey("onlineServer1", &S::onlineServer1),
    textKey("onlineServer2", &S::onlineServer2),
    textKey("onlineServer3", &S::onlineServer3),
    sliderKey("joinTimeLabel", &S::joinTimeLabel, &S::joinTime),
    sliderKey("respawnTimeLabel", &S::respawnTimeLabel, &S::respawnTime),
    sliderKey("spectateTimeLabel", &S::spectateTimeLabel, &S::spectateTime),
    sliderKey("kickTimeLabel", &S::kickTimeLabel, &S::kickTime),
    sliderKey("muteMessagesLabel", &S::muteMessagesLabel, &S::muteMessages),
    sliderKey("unmuteTimeLabel", &S::unmuteTimeLabel, &S::unmuteTime),
    onOffKey("setDiffMapVersion", &S::setDiffMapVersion),
    onOffKey("enableAutoKick", &S::enableAutoKick),
    {"banList", KeyKind::PlainBanList},
    sliderKey("fragLimitLabel", &S::fragLimitLabel, &S::fragLimit),
    sliderKey("timeLimitLabel", &S::timeLimitLabel, &S::timeLimit),
    sliderKey("roundLimitLabel", &S::roundLimitLabel, &S::roundLimit),
    sliderKey("captureLimitLabel", &S::captureLimitLabel, &S::captureLimit),
    textKey("gravityLabel", &S::gravityLabel),
    textKey("botsLabel", &S::botsLabel),
    onOffKey("setAllowVoting", &S::setAllowVoting),
    onOffKey("setForceBalance", &S::setForceBalance),
    onOffKey("setFriendlyFire", &S::setFriendlyFire),
    onOffKey("setSpectateOwn", &S::setSpectateOwn),
    onOffKey("setAllowCheating", &S::setAllowCheating),
    textKey("teamKillWarn", &S::teamKillWarn),
    textKey("teamKillKick", &S::teamKillKick),
    onOffKey("dropHealthPack", &S::dropHealthPack),
    onOffKey("enableRealism", &S::enableRealism),
    // Added later: absent from older documents, which read it as off, and passed over by the
    // older versions, which read only the keys they know.
    onOffKey("enableIPv6", &S::enableIPv6),
    {"banEntries", KeyKind::BanEntries},
    listKey("selectedMaps", &S::selectedMapArray),
    {"gameType", KeyKind::GameType},
};

plist_t stringNode(const QString& value) {
    return plist_new_string(value.toUtf8().constData());
}

// Appending hands each string node to the array, which the caller then owns along with its
// contents.
plist_t arrayNode(const QStringList& values) {
    plist_t array = plist_new_array();
    for (const QString& value : values)
        plist_array_append_item(array, stringNode(value));
    return array;
}

QString onOffText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Makes a new node for one key; the caller owns it until it is put into a dictionary. The version
// comes from ownVersion, not from the settings.
plist_t valueNode(const DocumentKey& key, const ServerSettings& settings, const QString& ownVersion) {
    switch (key.kind) {
    case KeyKind::Version:
        return stringNode(ownVersion);
    case KeyKind::Text:
    // A slider is saved as the text of its field; its integer is not written, since applyDocument
    // reads it back out of that text.
    case KeyKind::Slider:
        return stringNode(settings.*key.text);
    case KeyKind::OnOff:
        return stringNode(onOffText(settings.*key.onOff));
    case KeyKind::List:
        return arrayNode(settings.*key.list);
    case KeyKind::PlainBanList:
        // Just the entries that can be given as single IPv4 addresses; the whole list goes out
        // under "banEntries".
        return arrayNode(settings.banEntries.plainIPv4Addresses());
    case KeyKind::BanEntries:
        return banEntriesNode(settings.banEntries);
    case KeyKind::GameType:
        return stringNode(QString::number(settings.gameType));
    }
    // Reached by none of the listed kinds; it gives the function a return value on every path.
    return stringNode(QString());
}

// Tells a missing or wrongly typed node (nullopt) from an empty string, so that applyDocument can
// keep the current field for the first and clear it for the second.
std::optional<QString> stringValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text)
        return QString();
    return QString::fromUtf8(text, static_cast<qsizetype>(length));
}

// Elements that are not strings are passed over while the rest keep their order: an array of "a",
// a number and "b" gives "a", "b".
std::optional<QStringList> stringArrayValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_ARRAY)
        return std::nullopt;
    QStringList values;
    const uint32_t size = plist_array_get_size(node);
    for (uint32_t i = 0; i < size; ++i) {
        if (const std::optional<QString> value = stringValue(plist_array_get_item(node, i)))
            values.append(*value);
    }
    return values;
}

// A document's value for a text field, cut to the field's limit; a cut adds its console line.
QString withinLimit(const QString& value, QString ServerSettings::*field, QStringList& cutLines) {
    // The limit table is searched by member pointer, as the console line needs the whole limit
    // record and not just its length.
    for (const TextFieldLimit& limit : textFieldLimits()) {
        if (limit.field != field)
            continue;
        // A value exactly at the limit passes whole and adds no line.
        if (value.size() <= limit.maximumLength)
            return value;
        cutLines.append(documentValueCutLine(limit));
        return cutToLength(value, limit.maximumLength);
    }
    // A field without a row in the table is still held to maximumLengthOf, but a cut here goes
    // unreported.
    return cutToLength(value, maximumLengthOf(field));
}

} // namespace

QStringList documentKeys() {
    QStringList keys;
    for (const DocumentKey& key : documentTable)
        keys.append(QString::fromLatin1(key.name));
    return keys;
}

QByteArray configDocumentBytes(const ServerSettings& settings, const QString& ownVersion) {
    PropertyListTree root(plist_new_dict());
    for (const DocumentKey& key : documentTable)
        plist_dict_set_item(root.get(), key.name, valueNode(key, settings, ownVersion));
    char* xml = nullptr;
    uint32_t length = 0;
    // libplist allocates the buffer, QByteArray copies it, and plist_to_xml_free releases it. If
    // nothing was produced the pointer stays null and the length 0, which gives empty bytes;
    // writeConfigDocument treats those as a failure.
    plist_to_xml(root.get(), &xml, &length);
    QByteArray bytes(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return bytes;
}

FileWriteResult writeConfigDocument(const QString& path, const ServerSettings& settings,
                                    const QString& ownVersion) {
    const QByteArray bytes = configDocumentBytes(settings, ownVersion);
    // Stops before the write, so that an empty result cannot replace a good document.
    if (bytes.isEmpty())
        return {false, QStringLiteral("The document could not be put together.")};
    // The document holds the rcon password, so a new one is readable by its owner only. Saving
    // over an existing document keeps the permissions the administrator gave it.
    return writeFileAtomically(path, bytes, 0600, ExistingFileMode::Keep);
}

std::optional<LoadedDocument> readConfigDocument(const QByteArray& bytes) {
    // Checked before parsing, so the size limit also holds for bytes that did not come through
    // readConfigDocumentFile.
    if (bytes.size() > maximumDocumentSize)
        return std::nullopt;
    const PropertyListTree root = parsePropertyList(bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;

    LoadedDocument document;
    for (const DocumentKey& key : documentTable) {
        // Null for an absent key; the value helpers take null as "no value", so absent and wrongly
        // typed keys are both left unset in the document. Keys outside the table are not looked
        // at.
        const plist_t node = plist_dict_get_item(root.get(), key.name);
        const QString name = QString::fromLatin1(key.name);
        if (key.kind == KeyKind::List || key.kind == KeyKind::PlainBanList) {
            if (const std::optional<QStringList> values = stringArrayValue(node))
                document.setStringArray(name, *values);
        } else if (key.kind == KeyKind::BanEntries) {
            // Set only when the node is an array, because documentBanEntries falls back to the
            // plain list when there are no stored entries.
            if (std::optional<QList<BanEntry>> entries = banEntriesValue(node))
                document.setBanEntries(*entries);
        } else if (const std::optional<QString> value = stringValue(node)) {
            document.setString(name, *value);
        }
    }
    return document;
}

std::optional<LoadedDocument> readConfigDocumentFile(const QString& path) {
    const QFileInfo info(path);
    // A first check by the reported size, which spares opening a file that is plainly too large.
    if (!info.isFile() || info.size() > maximumDocumentSize)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size may have grown since it was looked at; never read more than one byte past the limit.
    const QByteArray bytes = file.read(maximumDocumentSize + 1);
    // The extra byte makes an oversized file show: with the limit at 16777216, a file that has
    // grown yields 16777217 bytes and readConfigDocument refuses it.
    return readConfigDocument(bytes);
}

// Works through the table in key order, so the returned lines follow that order too. Absent keys
// differ by kind: texts and sliders keep the current value, on-off settings go off, lists become
// empty and the game type becomes 0.
QStringList applyDocument(const LoadedDocument& document, ServerSettings& settings, int gameTypeCount,
                          const QDateTime& now) {
    QStringList cutLines;
    for (const DocumentKey& key : documentTable) {
        const QString name = QString::fromLatin1(key.name);
        switch (key.kind) {
        // The version is not a setting; versionMatches compares it straight from the document.
        case KeyKind::Version:
            break;
        case KeyKind::Text:
            if (const std::optional<QString> value = document.string(name))
                settings.*key.text = withinLimit(*value, key.text, cutLines);
            break;
        case KeyKind::Slider:
            if (const std::optional<QString> value = document.string(name)) {
                settings.*key.text = withinLimit(*value, key.text, cutLines);
                // Reads the text already cut, so the slider agrees with what its field shows.
                settings.*key.slider = readInteger(settings.*key.text);
            }
            break;
        case KeyKind::OnOff:
            // An absent value compares unequal to "1", so it means off, as does any other text
            // such as "true" or "01".
            settings.*key.onOff = document.string(name) == QStringLiteral("1");
            break;
        case KeyKind::List:
            settings.*key.list = document.stringArray(name).value_or(QStringList());
            break;
        case KeyKind::PlainBanList:
        case KeyKind::BanEntries:
            break; // after the loop, when the admin name is known
        case KeyKind::GameType: {
            const int index = readInteger(document.string(name).value_or(QString()));
            // With a gameTypeCount of 5, index 4 is kept while 5 and -1 both become 0.
            settings.gameType = index >= 0 && index < gameTypeCount ? index : 0;
            break;
        }
        }
    }
    // Here settings.adminName is the document's name, already cut to its limit, or the earlier one
    // if the document has none. The previous ban list is replaced, not merged.
    settings.banEntries = documentBanEntries(document, settings.adminName, now);
    return cutLines;
}

BanEntries documentBanEntries(const LoadedDocument& document, const QString& adminName,
                              const QDateTime& now) {
    const std::optional<QList<BanEntry>> stored = document.banEntries();
    // Tests for presence, not content: a stored list that is empty means no bans, and "banList" is
    // then ignored. In the fallback, now is reduced to whole seconds because document dates hold
    // no fraction, so a creation time stays the same after saving and loading.
    if (!stored)
        return BanEntries::fromPlainAddresses(
            document.stringArray(QStringLiteral("banList")).value_or(QStringList()),
            QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), QTimeZone::utc()), adminName);
    QList<BanEntry> entries = *stored;
    // The "by" text holds an admin name, so it shares that field's limit.
    const int byLimit = maximumLengthOf(&ServerSettings::adminName);
    for (BanEntry& entry : entries) {
        entry.reason = cutToLength(entry.reason, BanEntry::maximumBanReasonLength);
        entry.by = cutToLength(entry.by, byLimit);
    }
    // Keeps the entries at the front of the list and drops those past the maximum.
    if (entries.size() > BanEntries::maximumEntries)
        entries.resize(BanEntries::maximumEntries);
    BanEntries bans(std::move(entries));
    bans.dropExpired(now);
    return bans;
}

bool versionMatches(const LoadedDocument& document, const QString& ownVersion) {
    return document.version() == ownVersion;
}
