#pragma once

#include <QList>
#include <QStringList>

// Editing steps on the map rotation. Each returns what the editor has to show (beeps, the new
// selection); a refused step leaves the rotation as it was.

// The rotation editor never lets the rotation grow beyond this many maps.
inline constexpr int maxRotationEntries = 50;

// Appends the available maps at the given rows (visited in ascending order) while the rotation
// has room. Returns the number of rows that did not fit, one beep each.
int addMapsToRotation(QStringList& rotation, const QStringList& available, QList<int> rows);

// Removes the rotation entries at the given rows, never the last remaining entry. Returns the
// number of rows refused, one beep each.
int removeMapsFromRotation(QStringList& rotation, QList<int> rows);

// The outcome of moving the selected block of rows by one.
struct RotationMove {
    bool moved = false;   // the rotation changed (and so the configuration is edited)
    QList<int> selection; // rows to select afterwards, ascending
    int scrollRow = -1;   // row to scroll into view; -1 for none
};

// The block runs from the lowest selected row over as many rows as are selected. Moving it swaps
// it with its neighbour; at the top or bottom nothing changes.
RotationMove moveRotationBlockUp(QStringList& rotation, QList<int> rows);
RotationMove moveRotationBlockDown(QStringList& rotation, QList<int> rows);
