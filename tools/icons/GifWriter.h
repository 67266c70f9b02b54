#pragma once

#include <QImage>
#include <QString>

// Writes an image as a GIF89a file with one transparent colour (Qt reads GIF but cannot write it).
// Pixels less than half opaque become transparent; the others are mapped onto a palette of the
// 255 most used colours.
class GifWriter {
public:
    static bool write(const QImage& image, const QString& path);
};
