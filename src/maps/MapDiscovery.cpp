#include "maps/MapDiscovery.h"

#include <QDir>
#include <QFile>

#include <utility>

#include "maps/GameTypes.h"
#include "maps/ZipDirectory.h"
#include "maps/ZipLibrary.h"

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
    // Nearly every add-on archive is a plain one, whose names come from its directory alone;
    // libzip reads the rest.
    if (std::optional<QStringList> plain = ZipDirectory::plainEntryNames(archivePath))
        return *std::move(plain);
    QStringList names;
    const ZipLibrary* zip = ZipLibrary::get();
    if (zip == nullptr)
        return names;
    int error = 0;
    zip_t* archive = zip->open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error);
    if (archive == nullptr)
        return names;
    const zip_int64_t count = zip->getNumEntries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip->getName(archive, static_cast<zip_uint64_t>(i), 0);
        if (name != nullptr)
            names.append(QString::fromUtf8(name));
    }
    // Read-only: nothing to write back, so the archive is discarded rather than closed.
    zip->discard(archive);
    return names;
}

std::optional<QString> mapNameFromEntry(const QString& entry, int tag) {
    // Case-insensitive comparisons on views: a scan visits every entry of every add-on archive.
    if (!entry.endsWith(QLatin1String(".bsp"), Qt::CaseInsensitive))
        return std::nullopt;
    // The game finds a map of a type at maps/<type>/<name>.bsp; a shorter entry has no type
    // and a deeper one would give a truncated name the server cannot load, so both are left out.
    if (entry.count(QLatin1Char('/')) != 2)
        return std::nullopt;
    const qsizetype firstSlash = entry.indexOf(QLatin1Char('/'));
    const qsizetype secondSlash = entry.indexOf(QLatin1Char('/'), firstSlash + 1);
    const QStringView view(entry);
    if (view.left(firstSlash).compare(QLatin1String("maps"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const MapFamily family = mapFamily(tag);
    const QStringView folder = view.mid(firstSlash + 1, secondSlash - firstSlash - 1);
    if (family.folder.isEmpty() || folder.compare(family.folder, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QStringView name = view.mid(secondSlash + 1).chopped(4);
    if (name.isEmpty())
        return std::nullopt;
    if (!family.nameEnding.isEmpty() && !name.endsWith(family.nameEnding, Qt::CaseInsensitive))
        return std::nullopt;
    return folder.toString() + QLatin1Char('/') + name.toString();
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
