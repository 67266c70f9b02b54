#pragma once

#include <QByteArray>

#include <plist/plist.h>

#include <memory>
#include <type_traits>

// Every property list the program reads, a document from the disk or a reply from the makers' web
// services, is measured before the parser sees it, because the parser builds the whole tree at
// once and trusts the bytes:
// - it descends one level of its own stack for every array or dictionary it enters, so a list
//   nested deeply enough would overflow the stack and end the program;
// - in a binary list an array or dictionary names its entries by reference, and the parser builds
//   a fresh copy of an entry for every reference to it, so a few hundred bytes whose containers
//   each name the next one twice grow into a tree of 2^n nodes, gigabytes of memory and minutes of
//   work.
// The guard works out, from the bytes alone, the nodes, the text and the depth that the tree would
// have, and refuses the bytes when any of them is beyond what a real document comes near: one
// holds a root dictionary of 51 keys, the rotation, and a ban list of at most 10,000 entries twice
// (the plain addresses, and the entries as dictionaries of five or six keys), and is three levels
// deep.
inline constexpr qint64 maximumPropertyListNodes = 250000;
// The bytes of all strings and data of the tree, counted as often as they are referenced.
inline constexpr qint64 maximumPropertyListTextBytes = 32 * 1024 * 1024;
// Arrays and dictionaries inside one another.
inline constexpr int maximumPropertyListDepth = 256;

// Whether the bytes, XML or binary, would give a tree within the limits above. A binary list is
// measured object by object through its table of offsets, each shared object once, and a list
// whose references go round in a circle is refused. An XML list holds one node per element at
// most and is as deep as its array and dictionary tags open, comments and CDATA sections skipped,
// so it is measured by counting its elements and following those tags. Bytes of neither kind
// pass: the parser refuses them itself.
bool propertyListFitsLimits(const QByteArray& bytes);

struct PropertyListFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PropertyListTree = std::unique_ptr<std::remove_pointer_t<plist_t>, PropertyListFree>;

// The tree of the bytes, or none when the guard refuses them or the parser cannot read them.
PropertyListTree parsePropertyList(const QByteArray& bytes);
