/*
 * Builds a binary tree of ban prefixes for each address family and walks it bit by bit to find the
 * ban that covers an address. Entries that BanAddress::parse refuses get no node, so they never
 * match.
 */
#include "bans/BanMatcher.h"

BanMatcher::BanMatcher(const BanEntries& entries) : bans(entries.entries()) {
    for (qsizetype i = 0; i < bans.size(); ++i)
        if (const BanAddress::Parsed parsed = BanAddress::parse(bans.at(i).address); parsed.address)
            insert(*parsed.address, static_cast<int>(i));
}

void BanMatcher::insert(const BanAddress& address, int entry) {
    std::vector<Node>& tree = treeOf(address.family());
    std::size_t node = 0;
    for (int i = 0; i < address.prefixBits(); ++i) {
        const int side = address.bit(i) ? 1 : 0;
        if (tree[node].child[side] < 0) {
            // Nodes are linked by index, because emplace_back may move them all. The size before
            // the append is the new node's index.
            tree[node].child[side] = static_cast<std::int32_t>(tree.size());
            tree.emplace_back();
        }
        node = static_cast<std::size_t>(tree[node].child[side]);
    }
    // Of two entries for the same range, the earlier one in the list stays.
    if (tree[node].entry < 0)
        tree[node].entry = entry;
}

const BanEntry* BanMatcher::match(const BanAddress& address) const {
    const std::vector<Node>& tree = address.family() == BanAddress::Family::IPv4 ? ipv4 : ipv6;
    std::size_t node = 0;
    for (int i = 0;; ++i) {
        if (tree[node].entry >= 0)
            return &bans.at(tree[node].entry);
        if (i >= address.prefixBits())
            return nullptr;
        const std::int32_t next = tree[node].child[address.bit(i) ? 1 : 0];
        if (next < 0)
            return nullptr;
        node = static_cast<std::size_t>(next);
    }
}

const BanEntry* BanMatcher::matchPlayer(QStringView playerAddress) const {
    const std::optional<BanAddress> address = BanAddress::ofPlayer(playerAddress);
    return address ? match(*address) : nullptr;
}
