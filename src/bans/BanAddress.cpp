/*
 * Turns typed or reported address text into a BanAddress and back into text. parse and ofPlayer
 * both take the text apart with splitHostText, let inet_pton decide whether it is an address, and
 * turn an IPv4-mapped IPv6 address into IPv4. parse also reads a prefix and refuses what may not
 * be banned, while ofPlayer gives nothing for text with a prefix. Both end in the private
 * constructor, which clears the bits below the prefix, so two spellings of one range get equal
 * octets and the same text.
 */
#include "bans/BanAddress.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

constexpr int ipv4MappedPrefix = 96; // ::ffff:0:0/96 holds the IPv4 addresses

struct HostText {
    QString address;
    std::optional<QString> prefix; // the digits after "/"
};

// The address and its prefix in what was typed or pasted: brackets and a port (as the status
// answer shows a client) go, a single "/" separates the prefix.
std::optional<HostText> splitHostText(QStringView typed) {
    QString text = typed.trimmed().toString();
    HostText host;
    if (const qsizetype slash = text.indexOf(u'/'); slash >= 0) {
        host.prefix = text.mid(slash + 1);
        text.truncate(slash);
    }
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            return std::nullopt;
        // With "[::1]:12203" the closing bracket is at 4, so three characters from 1 on give
        // "::1".
        text = text.mid(1, close - 1);
    } else if (text.count(u':') == 1) {
        // An IPv6 address has at least two colons, so "2001:db8::1" stays whole here.
        text.truncate(text.indexOf(u':')); // an IPv4 address with its port
    }
    host.address = text;
    return host;
}

// The IPv4 address of a mapped one sits in octets 12 to 15, right after the twelve compared here.
bool isMappedIPv4(const std::array<std::uint8_t, 16>& octets) {
    static constexpr std::uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(octets.data(), prefix, sizeof prefix) == 0;
}

QString noAddressText(QStringView typed) {
    return QStringLiteral(
               "\"%1\" is no IP address: enter one such as 192.0.2.7, a range such as 10.1.2.0/24, "
               "or an IPv6 address such as 2001:db8::1.")
        .arg(typed.trimmed());
}

} // namespace

BanAddress::BanAddress(Family family, const std::array<std::uint8_t, 16>& address, int prefix)
    : addressFamily(family), octets(address), bits(prefix) {
    // The bits below the prefix name no part of the range.
    for (int i = bits; i < fullBits(); ++i)
        octets[static_cast<size_t>(i / 8)] &= static_cast<std::uint8_t>(~(1u << (7 - i % 8)));
}

BanAddress::Parsed BanAddress::parse(QStringView typed) {
    if (typed.trimmed().isEmpty())
        return {std::nullopt,
                QStringLiteral("Enter the address to ban, such as 192.0.2.7, or a range such as "
                               "10.1.2.0/24.")};
    const std::optional<HostText> host = splitHostText(typed);
    if (!host || host->address.isEmpty() || host->address.size() > 64)
        return {std::nullopt, noAddressText(typed)};
    const QByteArray ascii = host->address.toLatin1();
    std::array<std::uint8_t, 16> octets{};
    Family family = Family::IPv4;
    if (::inet_pton(AF_INET, ascii.constData(), octets.data()) == 1) {
        family = Family::IPv4;
    } else if (::inet_pton(AF_INET6, ascii.constData(), octets.data()) == 1) {
        family = Family::IPv6;
    } else {
        return {std::nullopt, noAddressText(typed)};
    }

    int full = family == Family::IPv4 ? 32 : 128;
    int prefix = full;
    if (host->prefix) {
        // One to three ASCII digits keep toInt from overflowing; isDigit alone would also let the
        // digits of other scripts through. A slash with nothing after it is refused, not taken as
        // a single address.
        bool number = !host->prefix->isEmpty() && host->prefix->size() <= 3;
        for (const QChar c : *host->prefix)
            number = number && c.isDigit() && c.unicode() < 128;
        if (!number)
            return {std::nullopt, noAddressText(typed)};
        prefix = host->prefix->toInt();
    }
    if (family == Family::IPv6 && isMappedIPv4(octets) && prefix >= ipv4MappedPrefix) {
        std::array<std::uint8_t, 16> ipv4{};
        std::memcpy(ipv4.data(), octets.data() + 12, 4);
        octets = ipv4;
        family = Family::IPv4;
        prefix -= ipv4MappedPrefix;
        full = 32;
    }
    // The limits are those of the family after the mapping. The check must come before the object
    // is made, because contains and BanMatcher read as many bits as the prefix says and would run
    // past the octets.
    const int narrowest = family == Family::IPv4 ? narrowestIPv4Prefix : narrowestIPv6Prefix;
    if (prefix < narrowest || prefix > full)
        return {std::nullopt,
                QStringLiteral("\"%1\" is no range that can be banned: an %2 range has %3 to %4 bits.")
                    .arg(typed.trimmed(),
                         family == Family::IPv4 ? QStringLiteral("IPv4") : QStringLiteral("IPv6"))
                    .arg(narrowest)
                    .arg(full)};

    const BanAddress address(family, octets, prefix);
    // ofPlayer is used because parse would come back to this line for the loopback address and
    // never end. The literals are valid addresses, so the optional is filled.
    const BanAddress loopback = *ofPlayer(family == Family::IPv4 ? u"127.0.0.1" : u"[::1]");
    if (address.contains(loopback))
        return {std::nullopt, QStringLiteral("%1 holds %2, the address of this computer itself.")
                                  .arg(address.text(), loopback.text())};
    const QString text = address.text();
    if (text == QLatin1String("0.0.0.0") || text == QLatin1String("::"))
        return {std::nullopt, QStringLiteral("%1 is the address of no computer.").arg(text)};
    if (text == QLatin1String("255.255.255.255"))
        return {std::nullopt,
                QStringLiteral("255.255.255.255 is the address of every computer on the network.")};
    return {address, QString()};
}

std::optional<BanAddress> BanAddress::ofPlayer(QStringView address) {
    const std::optional<HostText> host = splitHostText(address);
    if (!host || host->prefix || host->address.isEmpty() || host->address.size() > 64)
        return std::nullopt;
    const QByteArray ascii = host->address.toLatin1();
    std::array<std::uint8_t, 16> octets{};
    if (::inet_pton(AF_INET, ascii.constData(), octets.data()) == 1)
        return BanAddress(Family::IPv4, octets, 32);
    if (::inet_pton(AF_INET6, ascii.constData(), octets.data()) != 1)
        return std::nullopt;
    if (isMappedIPv4(octets)) {
        std::array<std::uint8_t, 16> ipv4{};
        std::memcpy(ipv4.data(), octets.data() + 12, 4);
        return BanAddress(Family::IPv4, ipv4, 32);
    }
    return BanAddress(Family::IPv6, octets, 128);
}

bool BanAddress::contains(const BanAddress& other) const {
    if (other.addressFamily != addressFamily || other.bits < bits)
        return false;
    for (int i = 0; i < bits; ++i)
        if (bit(i) != other.bit(i))
            return false;
    return true;
}

QString BanAddress::text() const {
    // inet_ntop writes one spelling for each address, which the text comparisons in BanEntries
    // rely on.
    char buffer[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(addressFamily == Family::IPv4 ? AF_INET : AF_INET6, octets.data(), buffer, sizeof buffer);
    QString text = QString::fromLatin1(buffer);
    if (isRange())
        text += u'/' + QString::number(bits);
    return text;
}
