#include "admin/PlayerEventParser.h"

// The parser reads the line's bytes as they are (7-bit ASCII, as the console shows them), so a
// line costs no decoding; only the texts an event keeps are made into strings.

namespace {

using Kind = PlayerEvent::Kind;
using Bytes = QLatin1String;

const Bytes connectingVerb("is preparing for deployment");
const Bytes enteredVerb("has entered the battle");
const Bytes leftVerb("has left the battle");
const Bytes nameIsVerb("is using this name");
const Bytes renameStart("has changed name (old name was '");
const Bytes renameEnd("')");
const Bytes saysStart("says @");
const Bytes shoutsStart("shouts @");
const Bytes filteredOutMark(" (filtered out)");
const Bytes saysVerb(" says @");
const Bytes shoutsVerb(" shouts @");

bool isDigit(QLatin1Char c) {
    return c.toLatin1() >= '0' && c.toLatin1() <= '9';
}

// A chat tail: "says @all: ...", "says @team (filtered out): ...", "shouts @#3: ...".
std::optional<PlayerEvent> readChatTail(Bytes tail) {
    PlayerEvent event;
    Bytes rest;
    if (tail.startsWith(saysStart)) {
        rest = tail.sliced(saysStart.size());
    } else if (tail.startsWith(shoutsStart)) {
        rest = tail.sliced(shoutsStart.size());
        event.shout = true;
    } else {
        return std::nullopt;
    }
    event.kind = Kind::Chat;
    if (rest.startsWith(Bytes("all"))) {
        event.channel = PlayerEvent::Channel::All;
        rest = rest.sliced(3);
    } else if (rest.startsWith(Bytes("team"))) {
        event.channel = PlayerEvent::Channel::Team;
        rest = rest.sliced(4);
    } else if (rest.startsWith(QLatin1Char('#'))) {
        qsizetype digits = 1;
        while (digits < rest.size() && digits <= 3 && isDigit(rest[digits]))
            ++digits;
        if (digits == 1)
            return std::nullopt;
        event.channel = PlayerEvent::Channel::Private;
        event.toClient = 0;
        for (qsizetype i = 1; i < digits; ++i)
            event.toClient = event.toClient * 10 + (rest[i].toLatin1() - '0');
        rest = rest.sliced(digits);
    } else {
        return std::nullopt;
    }
    if (rest.startsWith(filteredOutMark)) {
        event.filteredOut = true;
        rest = rest.sliced(filteredOutMark.size());
    }
    if (rest == Bytes(":"))
        return event;
    if (!rest.startsWith(Bytes(": ")))
        return std::nullopt;
    event.text = QString(rest.sliced(2));
    return event;
}

// What follows the name: the kind of event and its details, or nothing when the tail is none of
// the engine's.
std::optional<PlayerEvent> readTail(Bytes tail) {
    PlayerEvent event;
    if (tail == connectingVerb) {
        event.kind = Kind::Connecting;
        return event;
    }
    if (tail == enteredVerb) {
        event.kind = Kind::Entered;
        return event;
    }
    if (tail == leftVerb) {
        event.kind = Kind::Left;
        return event;
    }
    if (tail == nameIsVerb) {
        event.kind = Kind::NameIs;
        return event;
    }
    if (tail.startsWith(renameStart) && tail.endsWith(renameEnd) &&
        tail.size() >= renameStart.size() + renameEnd.size()) {
        event.kind = Kind::Renamed;
        event.oldName =
            QString(tail.sliced(renameStart.size(), tail.size() - renameStart.size() - renameEnd.size()));
        return event;
    }
    return readChatTail(tail);
}

// The first place where a chat tail may begin after a name: " says @" or " shouts @".
qsizetype firstChatVerb(Bytes rest) {
    const qsizetype says = rest.indexOf(saysVerb);
    const qsizetype shouts = rest.indexOf(shoutsVerb);
    if (says < 0)
        return shouts;
    if (shouts < 0)
        return says;
    return std::min(says, shouts);
}

// The reading of a line whose name is not the one known for its slot: for a known client a chat
// first (a chat text may end like another event), then the events that end the line, then a
// rename. A client not known can only be joining, so its line is no chat.
std::optional<PlayerEvent> readWithoutKnownName(Bytes rest, bool knownClient) {
    if (const qsizetype at = knownClient ? firstChatVerb(rest) : -1; at > 0) {
        if (std::optional<PlayerEvent> event = readTail(rest.sliced(at + 1))) {
            event->name = QString(rest.first(at));
            return event;
        }
    }
    for (const Bytes verb : {connectingVerb, enteredVerb, leftVerb, nameIsVerb}) {
        if (rest.size() > verb.size() + 1 && rest.endsWith(verb) &&
            rest[rest.size() - verb.size() - 1] == QLatin1Char(' ')) {
            std::optional<PlayerEvent> event = readTail(rest.last(verb.size()));
            event->name = QString(rest.first(rest.size() - verb.size() - 1));
            return event;
        }
    }
    const qsizetype rename = rest.indexOf(Bytes(" has changed name (old name was '"));
    if (rename > 0) {
        if (std::optional<PlayerEvent> event = readTail(rest.sliced(rename + 1))) {
            event->name = QString(rest.first(rename));
            return event;
        }
    }
    return std::nullopt;
}

template <typename View> View hostOf(View address) {
    if (address.startsWith(u'[')) {
        const qsizetype close = address.indexOf(u']');
        return close > 0 ? address.sliced(1, close - 1) : address;
    }
    const qsizetype colon = address.lastIndexOf(u':');
    // An IPv4 address and its port; "loopback" and "bot" stand without one.
    if (colon > 0 && address.indexOf(u':') == colon)
        return address.first(colon);
    return address;
}

} // namespace

QString PlayerEventParser::addressWithoutPort(QStringView address) {
    return hostOf(address).toString();
}

std::optional<PlayerEvent> PlayerEventParser::parse(QStringView line, const QDateTime& time) {
    if (!mayBeEvent(line))
        return std::nullopt;
    // A character beyond Latin-1 is shown as the console shows a byte beyond ASCII.
    const QByteArray bytes = line.toLatin1();
    return parse(QByteArrayView(bytes), time);
}

std::optional<PlayerEvent> PlayerEventParser::parse(QByteArrayView lineBytes, const QDateTime& time) {
    const Bytes line(lineBytes.data(), lineBytes.size());
    if (!line.startsWith(Bytes("{#")))
        return std::nullopt;
    qsizetype at = 2;
    while (at < line.size() && at < 6 && isDigit(line[at]))
        ++at;
    if (at == 2 || !line.sliced(at).startsWith(Bytes(" | ")))
        return std::nullopt;
    int number = 0;
    for (qsizetype i = 2; i < at; ++i)
        number = number * 10 + (line[i].toLatin1() - '0');
    at += 3;
    const qsizetype close = line.indexOf(QLatin1Char('}'), at);
    if (close <= at || close + 1 >= line.size() || line[close + 1] != QLatin1Char(' '))
        return std::nullopt;
    const Bytes contextAddress = line.sliced(at, close - at);
    if (contextAddress.contains(QLatin1Char(' ')))
        return std::nullopt;
    const Bytes host = hostOf(contextAddress);
    const Bytes rest = line.sliced(close + 2);

    const auto known = clients.constFind(number);
    const bool sameClient = known != clients.cend() && !known->address.isEmpty() && known->address == host;
    std::optional<PlayerEvent> event;
    if (sameClient && !known->name.isEmpty() && rest.size() > known->name.size() &&
        rest.first(known->name.size()) == known->name && rest[known->name.size()] == QLatin1Char(' ')) {
        event = readTail(rest.sliced(known->name.size() + 1));
        if (event)
            event->name = known->name;
    }
    if (!event)
        event = readWithoutKnownName(rest, sameClient);
    if (!event)
        return std::nullopt;
    // A slot becomes known by a connection (or an entry, for a run that began after it); any
    // other event must come from the client the slot is known to hold.
    const bool joins = event->kind == Kind::Connecting || event->kind == Kind::Entered;
    if (!joins && !sameClient)
        return std::nullopt;
    event->client = number;
    // The known client's own text where it is the same: a line costs no copy of it.
    event->address = sameClient ? known->address : QString(host);
    event->time = time;
    remember(*event);
    return event;
}

void PlayerEventParser::remember(const PlayerEvent& event) {
    switch (event.kind) {
    case Kind::Connecting:
    case Kind::Entered:
    case Kind::NameIs:
    case Kind::Renamed:
        clients.insert(event.client, {event.address, event.name, event.time});
        break;
    case Kind::Left:
        // Kept as gone, so that a poll answered before the leave does not bring it back.
        clients.insert(event.client, {QString(), QString(), event.time});
        break;
    case Kind::Chat:
    case Kind::MapLoaded:
        break;
    }
}

void PlayerEventParser::learnPoll(const QList<PlayerRecord>& records, const QDateTime& time) {
    const QDateTime recent = time.addSecs(-eventOutweighsPollSeconds);
    QHash<int, Client> learned;
    for (auto it = clients.cbegin(); it != clients.cend(); ++it)
        if (it->learnedFromLine.isValid() && it->learnedFromLine >= recent)
            learned.insert(it.key(), *it);
    for (const PlayerRecord& record : records) {
        if (record.isBot() || record.number.trimmed().isEmpty())
            continue;
        const QString name = record.plainName().trimmed();
        if (name.isEmpty() || learned.contains(record.clientNumber()))
            continue;
        learned.insert(record.clientNumber(), {record.address.trimmed(), name, {}});
    }
    clients = std::move(learned);
}

std::optional<PlayerEventParser::Client> PlayerEventParser::client(int number) const {
    const auto found = clients.constFind(number);
    if (found == clients.cend() || found->address.isEmpty())
        return std::nullopt;
    return *found;
}
