#pragma once

#include <QString>
#include <QStringList>

// The game types of the gameType pop-up. Documents store the position of the selected item, so
// the order of the items must never change; the server is told the item's tag (1 to 6).
int gameTypeCount();
// The tag of the item at index; 0 (a type without maps) for an index outside the pop-up.
int gameTypeTag(int index);
// The title shown for the item at index; empty outside the pop-up.
QString gameTypeTitle(int index);

// The stock maps of the game type with the given tag, in the order the game ships them. The
// available list of the dm types also offers the seven original-game maps after the stock ones.
QStringList defaultMapArray(int tag, bool availableList);
