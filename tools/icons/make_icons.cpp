// Draws the application icon (a soldier's helmet with a white star on an olive rounded square) and
// the round red badges with white numbers that the icon shows for 1 to 40 players and for more.
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cmath>

#include "GifWriter.h"

namespace {

QPainterPath star(QPointF centre, double outer, double inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

QImage icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);

    // Rounded square, olive drab, lit from the top.
    const QRectF tile(8, 8, 240, 240);
    QLinearGradient ground(tile.topLeft(), tile.bottomLeft());
    ground.setColorAt(0, QColor(0x7a, 0x86, 0x4c));
    ground.setColorAt(1, QColor(0x36, 0x3d, 0x1f));
    p.setPen(QPen(QColor(0x22, 0x27, 0x12), 4));
    p.setBrush(ground);
    p.drawRoundedRect(tile, 52, 52);
    p.setPen(QPen(QColor(255, 255, 255, 60), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(tile.adjusted(6, 6, -6, -6), 46, 46);

    // The helmet: a dome over a wide brim, with a chin strap.
    QPainterPath strap;
    strap.moveTo(70, 150);
    strap.cubicTo(80, 215, 176, 215, 186, 150);
    p.setPen(QPen(QColor(0x4a, 0x33, 0x1c), 9, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(strap);

    QPainterPath dome;
    dome.moveTo(52, 150);
    dome.cubicTo(48, 60, 208, 60, 204, 150);
    dome.closeSubpath();
    QRadialGradient steel(QPointF(105, 85), 130);
    steel.setColorAt(0, QColor(0xc9, 0xc7, 0x8e));
    steel.setColorAt(0.45, QColor(0x8f, 0x8c, 0x55));
    steel.setColorAt(1, QColor(0x4e, 0x4c, 0x2a));
    p.setPen(QPen(QColor(0x23, 0x22, 0x10), 4));
    p.setBrush(steel);
    p.drawPath(dome);

    QPainterPath brim;
    brim.moveTo(28, 156);
    brim.cubicTo(60, 138, 196, 138, 228, 156);
    brim.cubicTo(200, 172, 56, 172, 28, 156);
    brim.closeSubpath();
    QLinearGradient rim(QPointF(0, 140), QPointF(0, 172));
    rim.setColorAt(0, QColor(0x9a, 0x97, 0x5c));
    rim.setColorAt(1, QColor(0x45, 0x43, 0x24));
    p.setBrush(rim);
    p.drawPath(brim);

    // White star on the front.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 3));
    p.setBrush(QColor(0xf6, 0xf4, 0xea));
    p.drawPath(star(QPointF(128, 112), 30, 12));
    p.end();
    return image;
}

QFont badgeFont() {
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"));
    QFont font(id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QStringLiteral("Sans"));
    font.setBold(true);
    return font;
}

// Drawn at twice the size it is shown at, so that the scaled picture gets soft edges even though
// a GIF has only fully transparent or fully opaque pixels.
QImage badge(const QString& text, const QFont& baseFont) {
    const int width = 94, height = 96;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF disc(3, 4, 88, 88);
    p.setPen(QPen(Qt::white, 6));
    QRadialGradient red(QPointF(36, 30), 70);
    red.setColorAt(0, QColor(0xff, 0x5a, 0x4e));
    red.setColorAt(1, QColor(0xc4, 0x10, 0x10));
    p.setBrush(red);
    p.drawEllipse(disc);

    QFont font = baseFont;
    font.setPixelSize(text.size() == 1 ? 60 : 52);
    QFontMetricsF metrics(font);
    while (metrics.horizontalAdvance(text) > 70 && font.pixelSize() > 20) {
        font.setPixelSize(font.pixelSize() - 2);
        metrics = QFontMetricsF(font);
    }
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(disc, Qt::AlignCenter, text);
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    QTextStream err(stderr);
    bool ok = icon(256).save(out.filePath(QStringLiteral("mrvsrv_app.png")));
    // The size of the badge canvas, drawn at that size so the start-up need not scale the large one.
    ok = icon(128).save(out.filePath(QStringLiteral("mrvsrv_app_128.png"))) && ok;
    const QFont font = badgeFont();
    for (int count = 1; count <= 40; ++count)
        ok = GifWriter::write(badge(QString::number(count), font),
                              out.filePath(QStringLiteral("badge%1.gif").arg(count))) &&
             ok;
    ok = GifWriter::write(badge(QStringLiteral("40+"), font),
                          out.filePath(QStringLiteral("badge_over_40.gif"))) &&
         ok;
    if (!ok)
        err << "could not write every picture into " << out.absolutePath() << "\n";
    return ok ? 0 : 1;
}
