/*
 * Edits the caller's rotation in place from a selection of rows. Each operation first sorts the
 * rows and drops repeats, so selection order has no effect. Adding and removing skip rows outside
 * the list without counting them as refused, while a move is refused as a whole.
 */
#include "maps/RotationEditing.h"

#include <algorithm>

namespace {

QList<int> ascending(QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    // std::unique drops only adjacent repeats, so the sort must come first.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

QList<int> rowRange(int first, int count) {
    QList<int> rows;
    for (int i = 0; i < count; ++i)
        rows.append(first + i);
    return rows;
}

} // namespace

int addMapsToRotation(QStringList& rotation, const QStringList& available, QList<int> rows) {
    int refused = 0;
    for (const int row : ascending(std::move(rows))) {
        if (row < 0 || row >= available.size())
            continue;
        // Checked for each row because every append uses up room: at 49 entries, three valid rows
        // add one and refuse two.
        if (rotation.size() < maxRotationEntries)
            rotation.append(available.at(row));
        else
            ++refused;
    }
    return refused;
}

int removeMapsFromRotation(QStringList& rotation, QList<int> rows) {
    int refused = 0;
    int removed = 0;
    for (const int row : ascending(std::move(rows))) {
        // Earlier removals shift later entries up, so rows 1 and 3 are removed at indexes 1 and 2.
        const int index = row - removed;
        if (index < 0 || index >= rotation.size())
            continue;
        if (rotation.size() >= 2) {
            rotation.removeAt(index);
            ++removed;
        } else {
            ++refused;
        }
    }
    return refused;
}

RotationMove moveRotationBlockUp(QStringList& rotation, QList<int> rows) {
    RotationMove move;
    rows = ascending(std::move(rows));
    if (rows.isEmpty())
        return move;
    const int count = static_cast<int>(rotation.size());
    const int first = rows.first();
    const int n = static_cast<int>(rows.size());
    if (first <= 0 || first + n > count) {
        move.selection = rows;
        move.scrollRow = 0;
        return move;
    }
    // The entry above the block goes below it: rows 2 and 3 give move(1, 3) and end at 1 and 2.
    rotation.move(first - 1, first + n - 1);
    move.moved = true;
    move.selection = rowRange(first - 1, n);
    move.scrollRow = first - 1;
    return move;
}

RotationMove moveRotationBlockDown(QStringList& rotation, QList<int> rows) {
    RotationMove move;
    rows = ascending(std::move(rows));
    if (rows.isEmpty())
        return move;
    const int count = static_cast<int>(rotation.size());
    const int first = rows.first();
    const int n = static_cast<int>(rows.size());
    if (first < 0 || first + n >= count) {
        move.selection = rows;
        return move;
    }
    rotation.move(first + n, first);
    move.moved = true;
    move.selection = rowRange(first + 1, n);
    // The block's new last row, the leading edge when moving down.
    move.scrollRow = first + n;
    return move;
}
