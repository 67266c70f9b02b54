/*
 * Keeps a list of address ranges in memory and rewrites the list file after changes. Text becomes
 * a family, raw bytes and a prefix length in parse(), and covers() compares such prefixes for
 * adding, deleting and client lookups alike. A client address is parsed into the same type as a
 * ban. add() keeps a new range from overlapping the ones already held.
 */
#include "SimBans.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

SimBans::SimBans() {
    std::ifstream in(listFile);
    std::string line;
    // Lines that do not parse are skipped, and a missing file leaves the list empty. Entries are
    // taken in file order without the overlap and size checks of add().
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        std::optional<Ban> ban = parse(line.substr(0, space));
        if (!ban)
            continue;
        if (space != std::string::npos)
            ban->reason = line.substr(space + 1);
        bans.push_back(*ban);
    }
}

std::optional<SimBans::Ban> SimBans::parse(const std::string& cidr) {
    std::string address = cidr;
    std::optional<int> bits;
    if (const auto slash = cidr.find('/'); slash != std::string::npos) {
        address = cidr.substr(0, slash);
        bits = std::atoi(cidr.c_str() + slash + 1);
    }
    Ban ban;
    if (::inet_pton(AF_INET, address.c_str(), ban.bytes.data()) == 1) {
        ban.bits = bits.value_or(32);
        if (ban.bits < 1 || ban.bits > 32)
            return std::nullopt;
    } else if (::inet_pton(AF_INET6, address.c_str(), ban.bytes.data()) == 1) {
        ban.ipv6 = true;
        ban.bits = bits.value_or(128);
        if (ban.bits < 1 || ban.bits > 128)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return ban;
}

bool SimBans::covers(const Ban& wide, const Ban& narrow, int bits) {
    if (wide.ipv6 != narrow.ipv6)
        return false;
    for (int i = 0; i < bits; ++i) {
        const int a = (wide.bytes[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1;
        const int b = (narrow.bytes[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1;
        if (a != b)
            return false;
    }
    return true;
}

std::string SimBans::text(const Ban& ban) {
    char buffer[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(ban.ipv6 ? AF_INET6 : AF_INET, ban.bytes.data(), buffer, sizeof buffer);
    return std::string(buffer) + "/" + std::to_string(ban.bits);
}

std::string SimBans::add(const std::string& cidr, const std::string& reason) {
    // Cleared first, so that every early return below reports failure.
    lastAdded = false;
    std::optional<Ban> ban = parse(cidr);
    if (!ban)
        return "Error: Invalid address " + cidr + "\n";
    // Checked before narrower bans are dropped, so a full list refuses even a ban that would
    // replace several.
    if (bans.size() >= 1024)
        return "Error: Maximum number of bans/exceptions exceeded.\n";
    for (const Ban& existing : bans) {
        if (existing.bits <= ban->bits && covers(existing, *ban, existing.bits))
            return "Error: Ban " + text(existing) + " supersedes ban " + text(*ban) + "\n";
    }
    std::vector<Ban> kept;
    for (const Ban& existing : bans)
        if (!(existing.bits > ban->bits && covers(*ban, existing, ban->bits)))
            kept.push_back(existing);
    bans = kept;
    ban->reason = reason;
    bans.push_back(*ban);
    save();
    lastAdded = true;
    return "Added ban: " + text(*ban) + (reason.empty() ? "" : " with reason: " + reason) + "\n";
}

std::string SimBans::remove(const std::string& cidr) {
    const std::optional<Ban> wanted = parse(cidr);
    if (!wanted)
        return "Error: Invalid address " + cidr + "\n";
    std::string said;
    std::vector<Ban> kept;
    for (const Ban& existing : bans) {
        if (existing.bits >= wanted->bits && covers(*wanted, existing, wanted->bits))
            said += "Deleting ban " + text(existing) + "\n";
        else
            kept.push_back(existing);
    }
    bans = kept;
    save();
    return said;
}

std::string SimBans::list() const {
    std::string said;
    int number = 0;
    for (const Ban& ban : bans) {
        // The number is the position in the list, so it shifts when an earlier ban goes.
        said += "Ban #" + std::to_string(++number) + ": " + text(ban);
        if (!ban.reason.empty())
            said += " - Reason: " + ban.reason;
        said += "\n";
    }
    return said;
}

std::string SimBans::flush() {
    bans.clear();
    save();
    // Appending keeps a line for each flush across runs, unlike the list file, which is truncated.
    std::ofstream(flushFile, std::ios::app) << "flushbans\n";
    return "All bans and exceptions have been deleted.\n";
}

std::optional<std::string> SimBans::reasonFor(const std::string& clientAddress) const {
    std::string address = clientAddress;
    if (!address.empty() && address.front() == '[') {
        // "[2001:db8::1]:12203" gives "2001:db8::1". In the branch below a single colon marks a
        // port, while several mean a bare IPv6 address, which is left whole.
        address = address.substr(1, address.find(']') - 1);
    } else if (const auto colon = address.find(':');
               colon != std::string::npos && address.find(':', colon + 1) == std::string::npos) {
        address.resize(colon);
    }
    std::optional<Ban> client = parse(address);
    if (!client)
        return std::nullopt;
    // An IPv4 client seen as IPv6 is the IPv4 client.
    static constexpr std::uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (client->ipv6 && std::memcmp(client->bytes.data(), mapped, sizeof mapped) == 0) {
        Ban ipv4;
        std::memcpy(ipv4.bytes.data(), client->bytes.data() + 12, 4);
        client = ipv4;
    }
    // The first match in list order wins. Its reason may be empty, so callers must test whether
    // there is a value, not whether there is text.
    for (const Ban& ban : bans)
        if (covers(ban, *client, ban.bits))
            return ban.reason;
    return std::nullopt;
}

// Writes the form the constructor reads: the first space on a line separates the range from the
// reason, which may hold further spaces.
void SimBans::save() const {
    std::ofstream out(listFile, std::ios::trunc);
    for (const Ban& ban : bans)
        out << text(ban) << (ban.reason.empty() ? "" : " " + ban.reason) << "\n";
}
