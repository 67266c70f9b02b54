#include "maps/MapDiscovery.h"

#include <QDir>
#include <QFile>

#include <zip.h>

#include "maps/GameTypes.h"

namespace {

// The archive folders of the game, relative to the game folder, in the order they are scanned.
const QStringList& scannedFolders() {
    static const QStringList folders = QStringLiteral("/main,/mainta,/maintt").split(QLatin1Char(','));
    return folders;
}

// The archive folder element that the maps of a game type live under, and the ending their
// names must have; empty folder for a type that takes no archive maps.
struct MapFamily {
    QString folder;
    QString nameEnding;
};

MapFamily mapFamily(int tag) {
    switch (tag) {
    case 1:
    case 2:
    case 3:
        return {QStringLiteral("dm"), {}};
    case 4:
        return {QStringLiteral("obj"), {}};
    case 5:
        return {QStringLiteral("obj"), QStringLiteral("_tow")};
    case 6:
        return {QStringLiteral("lib"), QStringLiteral("_lib")};
    default:
        return {};
    }
}

} // namespace

bool isAddOnArchive(const QString& fileName) {
    const QString lower = fileName.toLower();
    return lower.endsWith(QLatin1String(".pk3")) && !lower.startsWith(QLatin1String("pak"));
}

QStringList archiveEntryNames(const QString& archivePath) {
    QStringList names;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (name != nullptr)
            names.append(QString::fromUtf8(name));
    }
    // Read-only: nothing to write back, so the archive is discarded rather than closed.
    zip_discard(archive);
    return names;
}

std::optional<QString> mapNameFromEntry(const QString& entry, int tag) {
    if (!entry.toLower().endsWith(QLatin1String(".bsp")))
        return std::nullopt;
    const QStringList pieces = entry.split(QLatin1Char('/'));
    // The game finds a map of a type at maps/<type>/<name>.bsp; a shorter entry has no type
    // and a deeper one would give a truncated name the server cannot load, so both are left out.
    if (pieces.size() != 3 || pieces.at(0).toLower() != QLatin1String("maps"))
        return std::nullopt;
    const MapFamily family = mapFamily(tag);
    if (family.folder.isEmpty() || pieces.at(1).toLower() != family.folder)
        return std::nullopt;
    QString name = pieces.at(2);
    name.chop(4);
    if (name.isEmpty())
        return std::nullopt;
    QString mapName = pieces.at(1) + QLatin1Char('/') + name;
    if (!family.nameEnding.isEmpty() && !mapName.toLower().endsWith(family.nameEnding))
        return std::nullopt;
    return mapName;
}

QStringList getMapsFromDisk(const QString& gameFolder, int tag) {
    QStringList maps = defaultMapArray(tag, true);
    for (const QString& element : scannedFolders()) {
        const QString folderPath = gameFolder + element;
        const QDir folder(folderPath);
        if (!folder.exists())
            continue;
        const QStringList entries = folder.entryList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QString& fileName : entries) {
            if (!isAddOnArchive(fileName))
                continue;
            const QStringList names = archiveEntryNames(folder.filePath(fileName));
            for (const QString& entry : names) {
                if (const std::optional<QString> mapName = mapNameFromEntry(entry, tag))
                    maps.append(*mapName);
            }
        }
    }
    return maps;
}

QString joinMapList(const QStringList& maps) {
    return maps.join(QLatin1Char(' '));
}
