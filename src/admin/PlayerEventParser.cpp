#include "admin/PlayerEventParser.h"

namespace {

using Kind = PlayerEvent::Kind;

const QLatin1String connectingVerb("is preparing for deployment");
const QLatin1String enteredVerb("has entered the battle");
const QLatin1String leftVerb("has left the battle");
const QLatin1String nameIsVerb("is using this name");
const QLatin1String renameStart("has changed name (old name was '");
const QLatin1String renameEnd("')");
const QLatin1String saysStart("says @");
const QLatin1String shoutsStart("shouts @");
const QLatin1String filteredOutMark(" (filtered out)");

// What follows the name: the kind of event and its details, or nothing when the tail is none of
// the engine's.
std::optional<PlayerEvent> readTail(QStringView tail) {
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
            tail.sliced(renameStart.size(), tail.size() - renameStart.size() - renameEnd.size()).toString();
        return event;
    }
    QStringView rest;
    if (tail.startsWith(saysStart)) {
        rest = tail.sliced(saysStart.size());
    } else if (tail.startsWith(shoutsStart)) {
        rest = tail.sliced(shoutsStart.size());
        event.shout = true;
    } else {
        return std::nullopt;
    }
    event.kind = Kind::Chat;
    if (rest.startsWith(u"all")) {
        event.channel = PlayerEvent::Channel::All;
        rest = rest.sliced(3);
    } else if (rest.startsWith(u"team")) {
        event.channel = PlayerEvent::Channel::Team;
        rest = rest.sliced(4);
    } else if (rest.startsWith(u'#')) {
        qsizetype digits = 1;
        while (digits < rest.size() && digits <= 3 && rest[digits].isDigit())
            ++digits;
        if (digits == 1)
            return std::nullopt;
        event.channel = PlayerEvent::Channel::Private;
        event.toClient = rest.sliced(1, digits - 1).toInt();
        rest = rest.sliced(digits);
    } else {
        return std::nullopt;
    }
    if (rest.startsWith(filteredOutMark)) {
        event.filteredOut = true;
        rest = rest.sliced(filteredOutMark.size());
    }
    if (rest == u":")
        return event;
    if (!rest.startsWith(u": "))
        return std::nullopt;
    event.text = rest.sliced(2).toString();
    return event;
}

// The first place where a chat tail may begin after a name: " says @" or " shouts @".
qsizetype firstChatVerb(QStringView rest) {
    const qsizetype says = rest.indexOf(QLatin1String(" says @"));
    const qsizetype shouts = rest.indexOf(QLatin1String(" shouts @"));
    if (says < 0)
        return shouts;
    if (shouts < 0)
        return says;
    return std::min(says, shouts);
}

// The reading of a line whose name is not the one known for its slot: for a known client a chat
// first (a chat text may end like another event), then the events that end the line, then a
// rename. A client not known can only be joining, so its line is no chat.
std::optional<PlayerEvent> readWithoutKnownName(QStringView rest, bool knownClient) {
    if (const qsizetype at = knownClient ? firstChatVerb(rest) : -1; at > 0) {
        if (std::optional<PlayerEvent> event = readTail(rest.sliced(at + 1))) {
            event->name = rest.first(at).toString();
            return event;
        }
    }
    for (const QLatin1String verb : {connectingVerb, enteredVerb, leftVerb, nameIsVerb}) {
        if (rest.size() > verb.size() + 1 && rest.endsWith(verb) &&
            rest[rest.size() - verb.size() - 1] == u' ') {
            std::optional<PlayerEvent> event = readTail(rest.last(verb.size()));
            event->name = rest.first(rest.size() - verb.size() - 1).toString();
            return event;
        }
    }
    const qsizetype rename = rest.indexOf(QLatin1String(" ") + renameStart);
    if (rename > 0) {
        if (std::optional<PlayerEvent> event = readTail(rest.sliced(rename + 1))) {
            event->name = rest.first(rename).toString();
            return event;
        }
    }
    return std::nullopt;
}

} // namespace

QString PlayerEventParser::addressWithoutPort(QStringView address) {
    if (address.startsWith(u'[')) {
        const qsizetype close = address.indexOf(u']');
        return close > 0 ? address.sliced(1, close - 1).toString() : address.toString();
    }
    const qsizetype colon = address.lastIndexOf(u':');
    // An IPv4 address and its port; "loopback" and "bot" stand without one.
    if (colon > 0 && address.indexOf(u':') == colon)
        return address.first(colon).toString();
    return address.toString();
}

std::optional<PlayerEvent> PlayerEventParser::parse(QStringView line, const QDateTime& time) {
    if (!mayBeEvent(line))
        return std::nullopt;
    qsizetype at = 2;
    while (at < line.size() && at < 6 && line[at].isDigit())
        ++at;
    if (at == 2 || !line.sliced(at).startsWith(u" | "))
        return std::nullopt;
    const int number = line.sliced(2, at - 2).toInt();
    at += 3;
    const qsizetype close = line.indexOf(u"} ", at);
    if (close <= at)
        return std::nullopt;
    const QStringView contextAddress = line.sliced(at, close - at);
    if (contextAddress.contains(u' '))
        return std::nullopt;
    const QString address = addressWithoutPort(contextAddress);
    const QStringView rest = line.sliced(close + 2);

    const auto known = clients.constFind(number);
    const bool sameClient = known != clients.cend() && !known->address.isEmpty() && known->address == address;
    std::optional<PlayerEvent> event;
    if (sameClient && !known->name.isEmpty() && rest.size() > known->name.size() &&
        rest.startsWith(known->name) && rest[known->name.size()] == u' ') {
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
    event->address = address;
    event->time = time;
    switch (event->kind) {
    case Kind::Connecting:
    case Kind::Entered:
    case Kind::NameIs:
    case Kind::Renamed:
        clients.insert(number, {address, event->name, time});
        break;
    case Kind::Left:
        // Kept as gone, so that a poll answered before the leave does not bring it back.
        clients.insert(number, {QString(), QString(), time});
        break;
    case Kind::Chat:
    case Kind::MapLoaded:
        break;
    }
    return event;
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
