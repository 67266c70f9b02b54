#pragma once

#include <QList>
#include <QStringView>

#include <cstdint>
#include <vector>

#include "bans/BanAddress.h"
#include "bans/BanEntries.h"

// Which ban, if any, covers a player's address: the entries' addresses and ranges in a binary
// tree on the address bits (one for IPv4, one for IPv6), so a lookup follows at most 32 or 128
// bits whatever the length of the list. Built once for a list and then only read, so any thread
// may share one.
class BanMatcher {
public:
    BanMatcher() = default;
    explicit BanMatcher(const BanEntries& entries);

    // The ban that covers the address (the widest one when several do); nothing when none does.
    const BanEntry* match(const BanAddress& address) const;
    // The same for a player's address as the status answer shows it ("192.0.2.7:12203",
    // "[2001:db8::1]:12203"); a v4-mapped IPv6 address is matched as the IPv4 address.
    const BanEntry* matchPlayer(QStringView playerAddress) const;

    const QList<BanEntry>& entries() const { return bans; }

private:
    struct Node {
        std::int32_t child[2] = {-1, -1};
        std::int32_t entry = -1; // index into bans of the ban that ends here
    };
    void insert(const BanAddress& address, int entry);
    std::vector<Node>& treeOf(BanAddress::Family family) {
        return family == BanAddress::Family::IPv4 ? ipv4 : ipv6;
    }

    QList<BanEntry> bans;
    std::vector<Node> ipv4{Node{}};
    std::vector<Node> ipv6{Node{}};
};
