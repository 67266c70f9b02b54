#include "settings/PropertyListGuard.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

bool isBinary(const QByteArray& bytes) {
    return bytes.startsWith("bplist00");
}

// Every element start tag is at most one node, wherever it stands and in any capitals. The depth
// is that of the array and dictionary tags as they open and close; what a comment or a CDATA
// section holds is no tag to the parser, so it is skipped, and a closing tag never takes the
// depth below the top.
bool xmlFitsLimits(const QByteArray& bytes) {
    qint64 elements = 0;
    int depth = 0;
    const qsizetype size = bytes.size();
    for (qsizetype at = bytes.indexOf('<'); at >= 0 && at + 1 < size; at = bytes.indexOf('<', at + 1)) {
        const char next = bytes.at(at + 1);
        if (next == '!' || next == '?') {
            const bool comment = bytes.mid(at, 4) == "<!--";
            const bool section = bytes.mid(at, 9) == "<![CDATA[";
            if (comment || section) {
                const qsizetype end = bytes.indexOf(comment ? "-->" : "]]>", at + 4);
                if (end < 0)
                    return true; // the parser refuses an unclosed comment or section itself
                at = end;
            }
            continue;
        }
        const bool closing = next == '/';
        const QByteArray tag = bytes.mid(at + (closing ? 2 : 1), 5).toLower();
        const bool container = tag.startsWith("dict") || tag.startsWith("array");
        if (closing) {
            if (container && depth > 0)
                --depth;
            continue;
        }
        if (++elements > maximumPropertyListNodes)
            return false;
        if (!container)
            continue;
        const qsizetype close = bytes.indexOf('>', at);
        const bool empty = close > 0 && bytes.at(close - 1) == '/';
        if (!empty && ++depth > maximumPropertyListDepth)
            return false;
    }
    return true;
}

// A binary list: the header "bplist00", the objects, a table of their offsets and a 32-byte
// trailer that gives the sizes of offsets and references, the number of objects, the root's
// index and where the table starts. Each object starts with a marker byte whose high half gives
// its kind and whose low half its length (15: the length follows as an integer object).
class BinaryList {
public:
    explicit BinaryList(const QByteArray& bytes) : bytes(bytes) {}

    bool fitsLimits() { return readTrailer() && measureFromRoot(); }

private:
    struct Object {
        uint64_t references = 0; // entries named by reference: both keys and values of a dictionary
        uint64_t firstReference = 0;
        uint64_t textBytes = 0;
    };
    struct Size {
        uint64_t nodes = 0;
        uint64_t textBytes = 0;
        int levels = 1; // the object's own and those of its deepest entry
    };
    struct Frame {
        uint64_t index = 0;
        Object object;
        uint64_t nextReference = 0;
        Size size;
    };

    uint64_t number(uint64_t at, int width) const {
        uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | static_cast<uint8_t>(bytes.at(static_cast<qsizetype>(at) + i));
        return value;
    }

    bool readTrailer() {
        constexpr uint64_t headerSize = 8;
        constexpr uint64_t trailerSize = 32;
        const uint64_t total = static_cast<uint64_t>(bytes.size());
        if (total < headerSize + trailerSize)
            return false;
        const uint64_t trailer = total - trailerSize;
        offsetSize = static_cast<int>(number(trailer + 6, 1));
        referenceSize = static_cast<int>(number(trailer + 7, 1));
        objectCount = number(trailer + 8, 8);
        root = number(trailer + 16, 8);
        tableStart = number(trailer + 24, 8);
        if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8)
            return false;
        // The parser keeps object indexes in 32 bits.
        if (objectCount == 0 || objectCount > std::numeric_limits<uint32_t>::max() || root >= objectCount)
            return false;
        if (tableStart < headerSize || tableStart >= trailer)
            return false;
        return objectCount <= (trailer - tableStart) / static_cast<uint64_t>(offsetSize);
    }

    bool offsetOf(uint64_t index, uint64_t& offset) const {
        offset = number(tableStart + index * static_cast<uint64_t>(offsetSize), offsetSize);
        return offset < tableStart;
    }

    // The length in the marker's low half, or the integer object that follows it.
    bool length(uint64_t& at, uint64_t& value) const {
        const uint8_t marker = static_cast<uint8_t>(bytes.at(static_cast<qsizetype>(at)));
        ++at;
        value = marker & 0x0F;
        if (value != 0x0F)
            return true;
        if (at >= tableStart)
            return false;
        const uint8_t sizeMarker = static_cast<uint8_t>(bytes.at(static_cast<qsizetype>(at)));
        const int power = sizeMarker & 0x0F;
        if ((sizeMarker & 0xF0) != 0x10 || power > 3)
            return false;
        const uint64_t width = uint64_t{1} << power;
        ++at;
        if (width > tableStart - at)
            return false;
        value = number(at, static_cast<int>(width));
        at += width;
        return true;
    }

    bool readObject(uint64_t index, Object& object) const {
        uint64_t at = 0;
        if (!offsetOf(index, at))
            return false;
        const uint8_t kind = static_cast<uint8_t>(bytes.at(static_cast<qsizetype>(at))) & 0xF0;
        uint64_t count = 0;
        if (!length(at, count))
            return false;
        const uint64_t room = tableStart - at;
        switch (kind) {
        case 0x00: // null, true, false
            return true;
        case 0x10: // integer
        case 0x20: // real
        case 0x30: // date
        case 0x80: // uid
            object.textBytes = 16;
            return true;
        case 0x40: // data
        case 0x50: // ASCII string
            if (count > room)
                return false;
            object.textBytes = count;
            return true;
        case 0x60: // UTF-16 string: up to three bytes of UTF-8 for each unit
            if (count > room / 2)
                return false;
            object.textBytes = count * 3;
            return true;
        case 0xA0: // array
        case 0xC0: // set, read as an array
            if (count > room / static_cast<uint64_t>(referenceSize))
                return false;
            object.references = count;
            object.firstReference = at;
            return true;
        case 0xD0: // dictionary: the keys' references, then the values'
            if (count > room / static_cast<uint64_t>(referenceSize) / 2)
                return false;
            object.references = count * 2;
            object.firstReference = at;
            return true;
        default:
            return false;
        }
    }

    static bool withinLimits(const Size& size) {
        return size.nodes <= static_cast<uint64_t>(maximumPropertyListNodes) &&
               size.textBytes <= static_cast<uint64_t>(maximumPropertyListTextBytes);
    }

    static void add(Size& parent, const Size& child) {
        parent.nodes += child.nodes;
        parent.textBytes += child.textBytes;
        parent.levels = std::max(parent.levels, child.levels + 1);
    }

    // Walks the tree from the root without recursion, so that the guard's own stack is safe,
    // measuring each object once: an object met again adds the size remembered for it. Every
    // object on the way is part of the tree at least once, so none of the sums is ever needed
    // beyond the limits, and no more objects are remembered than the tree may have nodes.
    bool measureFromRoot() {
        QHash<uint64_t, Size> measured;
        QSet<uint64_t> onPath;
        QList<Frame> path;
        const auto enter = [&](uint64_t index) {
            Frame frame;
            frame.index = index;
            if (!readObject(index, frame.object))
                return false;
            frame.size.nodes = 1;
            frame.size.textBytes = frame.object.textBytes;
            path.append(frame);
            onPath.insert(index);
            return path.size() <= maximumPropertyListDepth;
        };
        if (!enter(root))
            return false;
        while (!path.isEmpty()) {
            Frame& top = path.last();
            if (top.nextReference < top.object.references) {
                const uint64_t child = number(top.object.firstReference +
                                                  top.nextReference * static_cast<uint64_t>(referenceSize),
                                              referenceSize);
                ++top.nextReference;
                if (child >= objectCount || onPath.contains(child))
                    return false;
                if (const auto known = measured.constFind(child); known != measured.constEnd()) {
                    add(top.size, *known);
                    if (!withinLimits(top.size))
                        return false;
                } else if (!enter(child)) {
                    return false;
                }
                continue;
            }
            const Frame done = path.takeLast();
            onPath.remove(done.index);
            if (!withinLimits(done.size) || done.size.levels > maximumPropertyListDepth)
                return false;
            measured.insert(done.index, done.size);
            if (measured.size() > maximumPropertyListNodes)
                return false;
            if (path.isEmpty())
                return true;
            add(path.last().size, done.size);
            if (!withinLimits(path.last().size))
                return false;
        }
        return false;
    }

    const QByteArray& bytes;
    int offsetSize = 0;
    int referenceSize = 0;
    uint64_t objectCount = 0;
    uint64_t root = 0;
    uint64_t tableStart = 0;
};

} // namespace

bool propertyListFitsLimits(const QByteArray& bytes) {
    return isBinary(bytes) ? BinaryList(bytes).fitsLimits() : xmlFitsLimits(bytes);
}

PropertyListTree parsePropertyList(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max() ||
        !propertyListFitsLimits(bytes))
        return nullptr;
    plist_t parsed = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &parsed);
    return PropertyListTree(parsed);
}
