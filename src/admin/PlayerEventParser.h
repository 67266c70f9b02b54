#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

#include "admin/PlayerEvent.h"
#include "admin/PlayerRecord.h"

// Turns the engine's player lines ("{#<n> | <address>:<port>} <name> <what>") into events. The
// parser knows who is in each slot, from the last poll and from the connections it has read
// since, and reads a line as an event only when its client number and address are those it
// knows (a connection excepted, which is how a slot becomes known). The name is taken as the one
// known for the slot wherever the line begins with it, so a name holding " says @all: " or
// " has left the battle" cannot make a line read as another event. Every other line is console.
//
// Not thread-safe: one thread feeds it lines and polls.
class PlayerEventParser {
public:
    // Whether a line may be one at all: the cheap test done on every line of the console.
    static bool mayBeEvent(QStringView line) { return line.startsWith(u"{#"); }

    // One complete line, without its line feed; read at the given time.
    std::optional<PlayerEvent> parse(QStringView line, const QDateTime& time);
    // The same for the line's bytes as the server printed them, each byte beyond 7-bit ASCII (and
    // NUL) already made a "?" as the console shows it.
    std::optional<PlayerEvent> parse(QByteArrayView line, const QDateTime& time);
    // The same, the event (when the line is one) appended to events: it is made in place, where
    // a returned event would be moved a few times on its way there.
    bool parseInto(QByteArrayView line, const QDateTime& time, QList<PlayerEvent>& events);

    // How long what a line said of a slot outweighs a poll: the poll's answer may have been
    // printed before that line and be read after it.
    static constexpr int eventOutweighsPollSeconds = 5;

    // The clients of a complete poll (bots and empty slots left out), read at the given time,
    // replace what was known, but for the slots that lines spoke of since shortly before it.
    void learnPoll(const QList<PlayerRecord>& records, const QDateTime& time);
    // Whom the slot holds now; nothing when it is not known.
    struct Client {
        QString address;
        QString name;
        QDateTime learnedFromLine; // invalid when the poll told it
    };
    std::optional<Client> client(int number) const;
    // Forgets every slot (the server has gone).
    void forgetAll() { clients.clear(); }

    // The address of the engine's context as the status answer shows it: "192.0.2.10:12203" ->
    // "192.0.2.10", "[::1]:51234" -> "::1", "loopback" as it is.
    static QString addressWithoutPort(QStringView address);

private:
    // A slot's client with its address and name as a line's bytes hold them, so that a line is
    // compared byte for byte; each is empty where it cannot match a line.
    struct Slot {
        Slot() = default;
        explicit Slot(Client known);
        Client client;
        QByteArray addressBytes;
        QByteArray nameBytes;
    };

    // Reads the line into event, which comes in fresh; false when the line is no event.
    bool read(QByteArrayView line, const QDateTime& time, PlayerEvent& event);
    // What the event tells of its slot.
    void remember(const PlayerEvent& event);

    QHash<int, Slot> clients;
};
