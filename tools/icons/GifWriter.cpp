/*
 * Turns an image into a complete GIF byte string in memory and then saves it in one go. One pass
 * over the pixels counts opaque colours to build the palette, and a second turns each pixel into a
 * palette index. CodeStream packs those indices as 9-bit LZW codes, and the result is cut into
 * blocks behind the header, colour table and transparency record.
 */
#include "GifWriter.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <algorithm>

namespace {

// Codes are written at a fixed 9 bits with a clear code before the table would need a tenth
// bit, which every decoder accepts and keeps the encoder trivial; the pictures are small.
class CodeStream {
public:
    void put(int code) {
        bits |= static_cast<quint32>(code) << bitCount;
        bitCount += 9;
        // Fewer than 8 bits wait between calls, so at most 16 are held here. Clear code 256 emits
        // byte 0x00 and leaves one set bit, which becomes the lowest bit of the next byte.
        while (bitCount >= 8) {
            bytes.append(static_cast<char>(bits & 0xff));
            bits >>= 8;
            bitCount -= 8;
        }
    }
    QByteArray finish() {
        // The last partial byte goes out with its unused high bits zero, so this belongs after the
        // final put.
        if (bitCount > 0)
            bytes.append(static_cast<char>(bits & 0xff));
        return bytes;
    }

private:
    QByteArray bytes;
    quint32 bits = 0;
    int bitCount = 0;
};

int distance(QRgb a, QRgb b) {
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

} // namespace

bool GifWriter::write(const QImage& source, const QString& path) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width(), height = image.height();

    QHash<QRgb, int> uses;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) >= 128)
                ++uses[qRgb(qRed(p), qGreen(p), qBlue(p))];
        }
    QList<std::pair<int, QRgb>> byUse;
    for (auto it = uses.cbegin(); it != uses.cend(); ++it)
        byUse.append({it.value(), it.key()});
    // Colours with equal counts come in no fixed order, so which of them make the cut at 255 may
    // vary.
    std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<QRgb> palette{qRgb(0, 0, 0)}; // index 0 is the transparent colour
    for (const auto& entry : byUse) {
        if (palette.size() == 256)
            break;
        palette.append(entry.second);
    }
    while (palette.size() < 256)
        palette.append(qRgb(0, 0, 0));

    QHash<QRgb, int> indexOf;
    QByteArray indices;
    indices.reserve(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) < 128) {
                indices.append('\0');
                continue;
            }
            const QRgb colour = qRgb(qRed(p), qGreen(p), qBlue(p));
            auto found = indexOf.constFind(colour);
            if (found == indexOf.cend()) {
                // The search starts at 1 so that an opaque pixel, even a black one, never gets the
                // transparent index 0. On a tie the lower index wins.
                int best = 1;
                for (int i = 2; i < 256; ++i)
                    if (distance(palette.at(i), colour) < distance(palette.at(best), colour))
                        best = i;
                found = indexOf.insert(colour, best);
            }
            indices.append(static_cast<char>(found.value()));
        }

    CodeStream codes;
    // The first code after a clear adds no table entry, so 254 codes add 253, numbered 258 to 510,
    // and decoders stay at 9 bits.
    constexpr int clearCode = 256, endCode = 257, codesBeforeWidening = 254;
    codes.put(clearCode);
    int sinceClear = 0;
    for (const char index : indices) {
        if (sinceClear == codesBeforeWidening) {
            codes.put(clearCode);
            sinceClear = 0;
        }
        // Without the cast, an index above 127 could turn negative where char is signed and spoil
        // the neighbouring bits.
        codes.put(static_cast<unsigned char>(index));
        ++sinceClear;
    }
    codes.put(endCode);
    const QByteArray data = codes.finish();

    QByteArray gif("GIF89a");
    auto word = [&gif](int value) {
        gif.append(static_cast<char>(value & 0xff));
        gif.append(static_cast<char>((value >> 8) & 0xff));
    };
    word(width);
    word(height);
    gif.append(static_cast<char>(0xf7)); // global colour table of 256 entries
    gif.append('\0');                    // background colour index
    gif.append('\0');                    // no aspect ratio
    for (const QRgb colour : palette) {
        gif.append(static_cast<char>(qRed(colour)));
        gif.append(static_cast<char>(qGreen(colour)));
        gif.append(static_cast<char>(qBlue(colour)));
    }
    // The explicit length is needed because the record contains zero bytes.
    gif.append("\x21\xf9\x04\x01\x00\x00\x00\x00", 8); // graphic control: colour 0 is transparent
    gif.append(',');
    word(0);
    word(0);
    word(width);
    word(height);
    gif.append('\0');
    gif.append('\x08'); // minimum code size
    // Each block starts with its length in one byte, so 600 bytes become blocks of 255, 255 and
    // 90.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const qsizetype length = std::min<qsizetype>(255, data.size() - at);
        gif.append(static_cast<char>(length));
        gif.append(data.mid(at, length));
    }
    // An empty block ends the pixel data.
    gif.append('\0');
    gif.append(';');

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(gif) == gif.size();
}
