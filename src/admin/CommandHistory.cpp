/*
 * One index walks the sent lines; when it equals their count it stands for the unsent draft, which
 * is where add leaves it.
 */
#include "admin/CommandHistory.h"

void CommandHistory::add(const QString& line) {
    if (sent.isEmpty() || sent.constLast() != line)
        sent.append(line);
    position = sent.size();
    draft.clear();
}

std::optional<QString> CommandHistory::previous(const QString& current) {
    if (position == 0)
        return std::nullopt;
    // Saved only when leaving the draft, since on further steps current is a recalled line.
    if (position == sent.size())
        draft = current;
    return sent.at(--position);
}

std::optional<QString> CommandHistory::next() {
    if (position >= sent.size())
        return std::nullopt;
    ++position;
    return position == sent.size() ? draft : sent.at(position);
}
