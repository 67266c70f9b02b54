#pragma once

#include <QList>
#include <QString>

#include "admin/PlayerEvent.h"
#include "admin/PlayerRecord.h"

// Something that keeps what each complete poll of a run found, such as the player history. The run
// calls it on its own thread, after every poll whose status block was complete, and once more when
// its supervision ends; a recorder does its own work there and never stops the run.
class PollRecorder {
public:
    virtual ~PollRecorder() = default;

    // The players of one complete status block, in list order. Returns a line for the run's console
    // (a problem the administrator should know of), or an empty text.
    virtual QString recordPoll(const QList<PlayerRecord>& records) = 0;
    // The players' events read from the console since the last call (joins, leaves, chat), in
    // order; called on the same thread, before each poll is recorded and on the run's tick.
    // Returns a line for the console, or an empty text.
    virtual QString recordEvents(const QList<PlayerEvent>& events) {
        (void)events;
        return {};
    }
    // The run's supervision is ending: whatever the recorder holds open on this thread is closed.
    virtual void runEnding() = 0;
    // The server the run's polls are of: its address and port, and its name; said before the run
    // starts. A recorder of one server may ignore it.
    virtual void serverIs(const QString& address, const QString& name) {
        (void)address;
        (void)name;
    }
};
