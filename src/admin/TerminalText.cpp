#include "admin/TerminalText.h"

#include <optional>
#include <utility>

namespace {

bool isControl(char32_t code, LineBreaks breaks) {
    if (code == u'\n' || code == u'\t')
        return breaks == LineBreaks::Escape;
    return code < 0x20 || (code >= 0x7f && code <= 0x9f);
}

QByteArray hex(uint value, int digits) {
    return QByteArray::number(value, 16).rightJustified(digits, '0');
}

// A character as C writes it: "\x1b" for an ASCII one, "\u009b" beyond.
QByteArray escapeOf(char32_t code) {
    return code <= 0x7f ? "\\x" + hex(code, 2) : "\\u" + hex(code, 4);
}

// A byte that is not part of any character.
QByteArray escapeOfByte(unsigned char byte) {
    return "\\x" + hex(byte, 2);
}

// The length of the UTF-8 sequence that the byte begins, 0 when no sequence begins with it.
int sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 0;
}

// The code point of a whole sequence, or nothing for an overlong form, a surrogate or a value
// beyond Unicode.
std::optional<char32_t> decode(const unsigned char* bytes, int length) {
    char32_t code = length == 1 ? bytes[0] : bytes[0] & (0x7f >> length);
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xc0) != 0x80)
            return std::nullopt;
        code = (code << 6) | (bytes[i] & 0x3f);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
        return std::nullopt;
    return code;
}

// Whether the bytes could still become a whole sequence once more of them arrive.
bool isBeginning(const unsigned char* bytes, qsizetype size) {
    const int length = sequenceLength(bytes[0]);
    if (length <= size)
        return false;
    for (qsizetype i = 1; i < size; ++i)
        if ((bytes[i] & 0xc0) != 0x80)
            return false;
    return true;
}

// Escapes the bytes; a sequence cut off at the end is left out when keepEnd is set, and its
// length returned in left.
QByteArray escapeBytes(QByteArrayView input, bool keepEnd, qsizetype& left) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
    const qsizetype size = input.size();
    QByteArray out;
    out.reserve(size);
    left = 0;
    qsizetype i = 0;
    while (i < size) {
        // Printable ASCII, the usual text of a console, is copied in runs.
        const qsizetype run = i;
        while (i < size && ((bytes[i] >= 0x20 && bytes[i] < 0x7f) || bytes[i] == '\n' || bytes[i] == '\t'))
            ++i;
        out.append(input.data() + run, i - run);
        if (i == size)
            break;
        const int length = sequenceLength(bytes[i]);
        if (keepEnd && length > size - i && isBeginning(bytes + i, size - i)) {
            left = size - i;
            break;
        }
        const std::optional<char32_t> code =
            length > 0 && length <= size - i ? decode(bytes + i, length) : std::nullopt;
        if (!code) {
            out += escapeOfByte(bytes[i]);
            ++i;
            continue;
        }
        if (isControl(*code, LineBreaks::Keep))
            out += escapeOf(*code);
        else
            out.append(input.data() + i, length);
        i += length;
    }
    return out;
}

} // namespace

QString terminalText(const QString& text, LineBreaks breaks) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (isControl(c.unicode(), breaks))
            out += QString::fromLatin1(escapeOf(c.unicode()));
        else
            out += c;
    }
    return out;
}

QByteArray TerminalTextEscaper::escape(QByteArrayView chunk) {
    qsizetype left = 0;
    if (carry.isEmpty()) {
        QByteArray out = escapeBytes(chunk, true, left);
        carry = chunk.last(left).toByteArray();
        return out;
    }
    const QByteArray input = carry + chunk.toByteArray();
    QByteArray out = escapeBytes(input, true, left);
    carry = input.right(left);
    return out;
}

QByteArray TerminalTextEscaper::finish() {
    qsizetype left = 0;
    QByteArray out = escapeBytes(std::exchange(carry, QByteArray()), false, left);
    return out;
}
