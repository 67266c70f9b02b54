#pragma once

#include <QList>

#include "admin/PlayerEvent.h"

// The last chat lines of a run without a desktop, for its status file.
class ChatTail {
public:
    static constexpr qsizetype kept = 20;

    // Keeps the chat among the events, the last kept lines of all.
    void add(const QList<PlayerEvent>& events);
    const QList<PlayerEvent>& lines() const { return last; }
    void clear() { last.clear(); }

private:
    QList<PlayerEvent> last;
};
