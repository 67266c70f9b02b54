#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The maps that can be chosen for a game type: the built-in names, then the maps found in the
// add-on archives (*.pk3 not named pak*) of the game's main, mainta and maintt folders, in the
// order the folders list them. Nothing is sorted and nothing is removed as a duplicate.
QStringList getMapsFromDisk(const QString& gameFolder, int tag);

// The names of the entries of one zip archive in the archive's own order; empty when the
// archive cannot be opened or read.
QStringList archiveEntryNames(const QString& archivePath);

// The map name that an archive entry gives for the game type with the given tag, if any:
// "maps/dm/mp_harbour_dm.bsp" gives "dm/mp_harbour_dm" for the dm types.
std::optional<QString> mapNameFromEntry(const QString& entry, int tag);

// Whether a folder entry is an add-on map archive rather than one of the game's own archives.
bool isAddOnArchive(const QString& fileName);

// A map list as the server and the map selector take it: the names joined by single spaces.
QString joinMapList(const QStringList& maps);
