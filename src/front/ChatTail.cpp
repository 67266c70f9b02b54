/*
 * Collects the chat of each batch and drops the oldest lines beyond the limit.
 */
#include "front/ChatTail.h"

void ChatTail::add(const QList<PlayerEvent>& events) {
    for (const PlayerEvent& event : events)
        if (event.isChat())
            last.append(event);
    if (last.size() > kept)
        last.remove(0, last.size() - kept);
}
