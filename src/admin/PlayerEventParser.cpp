#include "admin/PlayerEventParser.h"

#include <string_view>

// The parser reads the line's bytes as they are (7-bit ASCII, as the console shows them), so a
// line costs no decoding; only the texts an event keeps are made into strings. The bytes are read
// as std::string_view, whose searches and comparisons are memchr and memcmp: Qt's Latin-1 views
// go through its general string comparisons, which cost several times more on every line.

namespace {

using Kind = PlayerEvent::Kind;
using Bytes = std::string_view;
using namespace std::string_view_literals;

constexpr Bytes connectingVerb("is preparing for deployment");
constexpr Bytes enteredVerb("has entered the battle");
constexpr Bytes leftVerb("has left the battle");
constexpr Bytes nameIsVerb("is using this name");
constexpr Bytes renameStart("has changed name (old name was '");
constexpr Bytes renameEnd("')");
constexpr Bytes saysStart("says @");
constexpr Bytes shoutsStart("shouts @");
constexpr Bytes filteredOutMark(" (filtered out)");
constexpr Bytes saysVerb(" says @");
constexpr Bytes shoutsVerb(" shouts @");

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

qsizetype size(Bytes bytes) {
    return static_cast<qsizetype>(bytes.size());
}

// Where needle first is in bytes at or after from, or -1.
template <typename Needle> qsizetype indexOf(Bytes bytes, Needle needle, qsizetype from = 0) {
    const size_t at = bytes.find(needle, static_cast<size_t>(from));
    return at == Bytes::npos ? -1 : static_cast<qsizetype>(at);
}

QString text(Bytes bytes) {
    return QString::fromLatin1(bytes.data(), size(bytes));
}

// A chat tail: "says @all: ...", "says @team (filtered out): ...", "shouts @#3: ...". The event
// is filled in place; when the tail is none, what was filled is left for the caller to clear.
bool readChatTail(Bytes tail, PlayerEvent& event) {
    Bytes rest;
    if (tail.starts_with(saysStart)) {
        rest = tail.substr(saysStart.size());
    } else if (tail.starts_with(shoutsStart)) {
        rest = tail.substr(shoutsStart.size());
        event.shout = true;
    } else {
        return false;
    }
    event.kind = Kind::Chat;
    if (rest.starts_with("all"sv)) {
        event.channel = PlayerEvent::Channel::All;
        rest.remove_prefix(3);
    } else if (rest.starts_with("team"sv)) {
        event.channel = PlayerEvent::Channel::Team;
        rest.remove_prefix(4);
    } else if (rest.starts_with('#')) {
        size_t digits = 1;
        while (digits < rest.size() && digits <= 3 && isDigit(rest[digits]))
            ++digits;
        if (digits == 1)
            return false;
        event.channel = PlayerEvent::Channel::Private;
        event.toClient = 0;
        for (size_t i = 1; i < digits; ++i)
            event.toClient = event.toClient * 10 + (rest[i] - '0');
        rest.remove_prefix(digits);
    } else {
        return false;
    }
    if (rest.starts_with(filteredOutMark)) {
        event.filteredOut = true;
        rest.remove_prefix(filteredOutMark.size());
    }
    if (rest == ":"sv)
        return true;
    if (!rest.starts_with(": "sv))
        return false;
    event.text = text(rest.substr(2));
    return true;
}

// What follows the name: the kind of event and its details, or false when the tail is none of
// the engine's (and the event is then to be cleared).
bool readTail(Bytes tail, PlayerEvent& event) {
    if (tail == connectingVerb) {
        event.kind = Kind::Connecting;
        return true;
    }
    if (tail == enteredVerb) {
        event.kind = Kind::Entered;
        return true;
    }
    if (tail == leftVerb) {
        event.kind = Kind::Left;
        return true;
    }
    if (tail == nameIsVerb) {
        event.kind = Kind::NameIs;
        return true;
    }
    if (tail.starts_with(renameStart) && tail.ends_with(renameEnd) &&
        tail.size() >= renameStart.size() + renameEnd.size()) {
        event.kind = Kind::Renamed;
        event.oldName =
            text(tail.substr(renameStart.size(), tail.size() - renameStart.size() - renameEnd.size()));
        return true;
    }
    return readChatTail(tail, event);
}

// The first place where a chat tail may begin after a name: " says @" or " shouts @".
qsizetype firstChatVerb(Bytes rest) {
    const qsizetype says = indexOf(rest, saysVerb);
    const qsizetype shouts = indexOf(rest, shoutsVerb);
    if (says < 0)
        return shouts;
    if (shouts < 0)
        return says;
    return std::min(says, shouts);
}

// The reading of a line whose name is not the one known for its slot: for a known client a chat
// first (a chat text may end like another event), then the events that end the line, then a
// rename. A client not known can only be joining, so its line is no chat. Each reading starts
// from a fresh event.
bool readWithoutKnownName(Bytes rest, bool knownClient, PlayerEvent& event) {
    if (const qsizetype at = knownClient ? firstChatVerb(rest) : -1; at > 0) {
        event = PlayerEvent();
        if (readTail(rest.substr(size_t(at) + 1), event)) {
            event.name = text(rest.substr(0, size_t(at)));
            return true;
        }
    }
    for (const Bytes verb : {connectingVerb, enteredVerb, leftVerb, nameIsVerb}) {
        if (rest.size() > verb.size() + 1 && rest.ends_with(verb) &&
            rest[rest.size() - verb.size() - 1] == ' ') {
            event = PlayerEvent();
            readTail(rest.substr(rest.size() - verb.size()), event);
            event.name = text(rest.substr(0, rest.size() - verb.size() - 1));
            return true;
        }
    }
    const qsizetype rename = indexOf(rest, Bytes(" has changed name (old name was '"));
    if (rename > 0) {
        event = PlayerEvent();
        if (readTail(rest.substr(size_t(rename) + 1), event)) {
            event.name = text(rest.substr(0, size_t(rename)));
            return true;
        }
    }
    return false;
}

// An IPv6 address without its brackets, an IPv4 address without its port; "loopback" and "bot"
// stand without one.
QStringView hostOf(QStringView address) {
    if (address.startsWith(u'[')) {
        const qsizetype close = address.indexOf(u']');
        return close > 0 ? address.sliced(1, close - 1) : address;
    }
    const qsizetype colon = address.lastIndexOf(u':');
    if (colon > 0 && address.indexOf(u':') == colon)
        return address.first(colon);
    return address;
}

// The same for the bytes of a line.
Bytes hostOf(Bytes address) {
    if (address.starts_with('[')) {
        const qsizetype close = indexOf(address, ']');
        return close > 0 ? address.substr(1, size_t(close) - 1) : address;
    }
    const size_t colon = address.rfind(':');
    if (colon != Bytes::npos && colon > 0 && address.find(':') == colon)
        return address.substr(0, colon);
    return address;
}

// A known text as the line's bytes would hold it; empty when it cannot be in a line (it holds a
// character beyond Latin-1), so that it matches no line, as the text itself would not.
QByteArray lineBytes(const QString& known) {
    for (const QChar c : known)
        if (c.unicode() > 0xff)
            return {};
    return known.toLatin1();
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

std::optional<PlayerEvent> PlayerEventParser::parse(QByteArrayView line, const QDateTime& time) {
    PlayerEvent event;
    if (!read(line, time, event))
        return std::nullopt;
    return event;
}

bool PlayerEventParser::parseInto(QByteArrayView line, const QDateTime& time, QList<PlayerEvent>& events) {
    if (!line.startsWith("{#"))
        return false;
    events.emplaceBack();
    if (read(line, time, events.last()))
        return true;
    events.removeLast();
    return false;
}

bool PlayerEventParser::read(QByteArrayView lineBytes, const QDateTime& time, PlayerEvent& event) {
    const Bytes line(lineBytes.data(), size_t(lineBytes.size()));
    if (!line.starts_with("{#"sv))
        return false;
    size_t at = 2;
    while (at < line.size() && at < 6 && isDigit(line[at]))
        ++at;
    if (at == 2 || !line.substr(at).starts_with(" | "sv))
        return false;
    int number = 0;
    for (size_t i = 2; i < at; ++i)
        number = number * 10 + (line[i] - '0');
    at += 3;
    const qsizetype close = indexOf(line, '}', qsizetype(at));
    if (close <= qsizetype(at) || close + 1 >= size(line) || line[size_t(close) + 1] != ' ')
        return false;
    const Bytes contextAddress = line.substr(at, size_t(close) - at);
    if (contextAddress.find(' ') != Bytes::npos)
        return false;
    const Bytes host = hostOf(contextAddress);
    const Bytes rest = line.substr(size_t(close) + 2);

    const auto known = clients.constFind(number);
    const bool sameClient =
        known != clients.cend() && !known->addressBytes.isEmpty() && Bytes(known->addressBytes) == host;
    bool readKnown = false;
    if (sameClient && !known->nameBytes.isEmpty()) {
        const Bytes name(known->nameBytes);
        if (rest.size() > name.size() && rest.starts_with(name) && rest[name.size()] == ' ') {
            readKnown = readTail(rest.substr(name.size() + 1), event);
            if (readKnown)
                event.name = known->client.name;
        }
    }
    if (!readKnown && !readWithoutKnownName(rest, sameClient, event))
        return false;
    // A slot becomes known by a connection (or an entry, for a run that began after it); any
    // other event must come from the client the slot is known to hold.
    const bool joins = event.kind == Kind::Connecting || event.kind == Kind::Entered;
    if (!joins && !sameClient)
        return false;
    event.client = number;
    // The known client's own text where it is the same: a line costs no copy of it.
    event.address = sameClient ? known->client.address : text(host);
    event.time = time;
    remember(event);
    return true;
}

PlayerEventParser::Slot::Slot(Client known)
    : client(std::move(known)), addressBytes(lineBytes(client.address)), nameBytes(lineBytes(client.name)) {}

void PlayerEventParser::remember(const PlayerEvent& event) {
    switch (event.kind) {
    case Kind::Connecting:
    case Kind::Entered:
    case Kind::NameIs:
    case Kind::Renamed:
        clients.insert(event.client, Slot({event.address, event.name, event.time}));
        break;
    case Kind::Left:
        // Kept as gone, so that a poll answered before the leave does not bring it back.
        clients.insert(event.client, Slot({QString(), QString(), event.time}));
        break;
    case Kind::Chat:
    case Kind::MapLoaded:
        break;
    }
}

void PlayerEventParser::learnPoll(const QList<PlayerRecord>& records, const QDateTime& time) {
    const QDateTime recent = time.addSecs(-eventOutweighsPollSeconds);
    QHash<int, Slot> learned;
    for (auto it = clients.cbegin(); it != clients.cend(); ++it)
        if (it->client.learnedFromLine.isValid() && it->client.learnedFromLine >= recent)
            learned.insert(it.key(), *it);
    for (const PlayerRecord& record : records) {
        if (record.isBot() || record.number.trimmed().isEmpty())
            continue;
        const QString name = record.plainName().trimmed();
        if (name.isEmpty() || learned.contains(record.clientNumber()))
            continue;
        learned.insert(record.clientNumber(), Slot({record.address.trimmed(), name, {}}));
    }
    clients = std::move(learned);
}

std::optional<PlayerEventParser::Client> PlayerEventParser::client(int number) const {
    const auto found = clients.constFind(number);
    if (found == clients.cend() || found->client.address.isEmpty())
        return std::nullopt;
    return found->client;
}
