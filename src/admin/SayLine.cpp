#include "admin/SayLine.h"

namespace {

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028' ||
           c == u'\u2029';
}

// The say line's own bytes around the text: `say "` and the closing quote.
constexpr qsizetype sayFrame = 6;
constexpr qsizetype longestSaidText = longestConsoleLine - sayFrame;

// The length of the character at i: 2 for the two halves of a character beyond the basic plane.
qsizetype characterLength(QStringView text, qsizetype i) {
    return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

// The index just past the longest start of text from `from` that takes at most `bytes` bytes.
qsizetype endWithin(QStringView text, qsizetype from, qsizetype bytes) {
    qsizetype end = from;
    for (qsizetype taken = 0; end < text.size() && taken < bytes; ++taken)
        end += characterLength(text, end);
    return end;
}

// The text cut into pieces of at most longestSaidText bytes, between words where a word boundary
// lies within the piece; the spaces at a cut are dropped.
QStringList cutBetweenWords(QStringView text) {
    QStringList pieces;
    qsizetype from = 0;
    while (from < text.size()) {
        if (consoleLineBytes(text.sliced(from)) <= longestSaidText) {
            pieces.append(text.sliced(from).toString());
            break;
        }
        const qsizetype end = endWithin(text, from, longestSaidText);
        qsizetype cut = end;
        if (text[end] != u' ') {
            const qsizetype space = text.sliced(from, end - from).lastIndexOf(u' ');
            // A word longer than a whole line is cut where the line is full.
            if (space > 0)
                cut = from + space;
        }
        QStringView piece = text.sliced(from, cut - from);
        while (!piece.isEmpty() && piece.back() == u' ')
            piece.chop(1);
        if (!piece.isEmpty())
            pieces.append(piece.toString());
        from = cut;
        while (from < text.size() && text[from] == u' ')
            ++from;
    }
    return pieces;
}

} // namespace

qsizetype consoleLineBytes(QStringView text) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); i += characterLength(text, i))
        ++bytes;
    return bytes;
}

QString singleLine(QStringView text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isLineBreak(c)) {
            line.append(text[i]);
            continue;
        }
        // Skips the LF of a pair, so "a\r\nb" becomes "a b" with one space.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        line.append(u' ');
    }
    return line;
}

QStringList sayLines(QStringView text) {
    QString unquoted = singleLine(text);
    unquoted.remove(u'"');
    QStringList pieces = cutBetweenWords(unquoted);
    // An empty text (or a long one of spaces only) is still one say line, of nothing.
    if (pieces.isEmpty())
        pieces.append(QString());
    QStringList lines;
    lines.reserve(pieces.size());
    for (const QString& piece : pieces)
        lines.append(QStringLiteral("say \"") + piece + u'"');
    return lines;
}

QString sayLine(QStringView text) {
    return sayLines(text).join(u'\n');
}
