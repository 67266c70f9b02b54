#include "settings/PropertyListGuard.h"

#include <cstdint>

namespace {

bool isBinary(const QByteArray& bytes) {
    return bytes.startsWith("bplist00");
}

uint64_t readBigEndian(const QByteArray& bytes, qsizetype at, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
    return value;
}

// Every tag that may open an array or a dictionary, in any capitals and wherever it stands.
bool xmlIsShallow(const QByteArray& bytes) {
    const QByteArray lower = bytes.toLower();
    qsizetype count = 0;
    for (const char* tag : {"<dict", "<array"}) {
        for (qsizetype at = lower.indexOf(tag); at >= 0; at = lower.indexOf(tag, at + 1)) {
            if (++count > maximumPropertyListContainers)
                return false;
        }
    }
    return true;
}

// A binary list ends in a 32-byte trailer that locates the table of object offsets; each object
// starts with a marker byte whose high half gives its kind. Counting the arrays, sets and
// dictionaries of the table bounds the depth. A table that points outside the bytes is refused,
// as the parser would refuse it.
bool binaryIsShallow(const QByteArray& bytes) {
    constexpr qsizetype trailerSize = 32;
    constexpr qsizetype headerSize = 8;
    if (bytes.size() < headerSize + trailerSize)
        return false;
    const qsizetype trailer = bytes.size() - trailerSize;
    const int offsetSize = static_cast<uint8_t>(bytes.at(trailer + 6));
    const uint64_t objectCount = readBigEndian(bytes, trailer + 8, 8);
    const uint64_t tableOffset = readBigEndian(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8)
        return false;
    const uint64_t available = static_cast<uint64_t>(trailer);
    if (tableOffset > available ||
        objectCount > (available - tableOffset) / static_cast<uint64_t>(offsetSize))
        return false;
    int containers = 0;
    for (uint64_t i = 0; i < objectCount; ++i) {
        const uint64_t offset = readBigEndian(
            bytes, static_cast<qsizetype>(tableOffset + i * static_cast<uint64_t>(offsetSize)), offsetSize);
        if (offset >= available)
            return false;
        const int kind = static_cast<uint8_t>(bytes.at(static_cast<qsizetype>(offset))) >> 4;
        if (kind == 0xA || kind == 0xC || kind == 0xD) {
            if (++containers > maximumPropertyListContainers)
                return false;
        }
    }
    return true;
}

} // namespace

bool propertyListIsShallow(const QByteArray& bytes) {
    return isBinary(bytes) ? binaryIsShallow(bytes) : xmlIsShallow(bytes);
}
