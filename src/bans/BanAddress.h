#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

struct BanAddressParsed;

// An address or a range of addresses that a ban covers, in the form the engine's "banaddr" takes:
// an IPv4 address with a prefix of 8 to 32 bits ("10.1.2.0/24"), or an IPv6 one with 32 to 128
// bits ("2001:db8::/32"). A prefix that wide would ban a whole continent, and one of 0 bits every
// player, so both are refused. An IPv4 address written as IPv6 ("::ffff:192.0.2.7") is the IPv4
// address it stands for, as the engine sees such a client.
class BanAddress {
public:
    enum class Family { IPv4, IPv6 };

    static constexpr int narrowestIPv4Prefix = 8;
    static constexpr int narrowestIPv6Prefix = 32;

    using Parsed = BanAddressParsed;

    // What the administrator types or pastes: "192.0.2.7", "10.1.2.0/24", "2001:db8::1",
    // "2001:db8::/48", also with blanks around it, in brackets, or with a port as the status answer
    // shows it ("192.0.2.7:12203", "[2001:db8::1]:12203"). Bits below the prefix are cleared, so
    // "10.1.2.3/24" is "10.1.2.0/24". This computer's own address, the unspecified address, the
    // broadcast address and any range holding this computer's address are refused.
    static Parsed parse(QStringView text);

    // A player's address from the status answer ("192.0.2.7:12203", "[2001:db8::1]:12203");
    // nothing for a bot, a local client or a parse failure ("IP Error").
    static std::optional<BanAddress> ofPlayer(QStringView address);

    Family family() const { return addressFamily; }
    int prefixBits() const { return bits; }
    int fullBits() const { return addressFamily == Family::IPv4 ? 32 : 128; }
    bool isRange() const { return bits < fullBits(); }
    // Bit i of the address, the most significant first.
    bool bit(int i) const { return (octets[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1; }
    bool contains(const BanAddress& other) const;

    // "192.0.2.7", "10.1.2.0/24", "2001:db8::/32": what the engine's "banaddr" and "bandel" take
    // and what a ban entry stores.
    QString text() const;

    bool operator==(const BanAddress&) const = default;

private:
    BanAddress(Family family, const std::array<std::uint8_t, 16>& octets, int bits);

    Family addressFamily = Family::IPv4;
    std::array<std::uint8_t, 16> octets{}; // an IPv4 address in the first four
    int bits = 32;
};

// What BanAddress::parse made of a text.
struct BanAddressParsed {
    std::optional<BanAddress> address;
    QString error; // one sentence for the alert or the console when there is no address
};
