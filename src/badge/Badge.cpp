#include "badge/Badge.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace Badge {

QString iconFileName() {
    return QStringLiteral("mrvsrv_app.png");
}

QString canvasIconFileName() {
    return QStringLiteral("mrvsrv_app_128.png");
}

QString badgeFileName(int count) {
    if (count <= 0)
        return {};
    if (count > 40)
        return QStringLiteral("badge_over_40.gif");
    return QStringLiteral("badge%1.gif").arg(count);
}

QImage badgeImage(int count, const QString& folder) {
    QImage canvas(canvasSize, canvasSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon drawn at the canvas size, where there is one, spares decoding and scaling the
    // large one; this picture is the first the program draws at start.
    QImage icon(folder + u'/' + canvasIconFileName());
    if (icon.size() != QSize(canvasSize, canvasSize))
        icon = QImage(folder + u'/' + iconFileName());
    if (!icon.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(0, 0, canvasSize, canvasSize), icon);
    }
    if (count > 0) {
        const QImage badge(folder + u'/' + badgeFileName(count));
        if (!badge.isNull()) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setOpacity(1.0);
            painter.drawImage(badgeRect, badge);
        }
    }
    painter.end();
    return canvas;
}

Cache::Cache(QString folder) : folder(std::move(folder)) {}

int Cache::pictureOf(int count) {
    return std::clamp(count, 0, pictureCount - 1);
}

const QImage& Cache::image(int count) {
    QImage& picture = made[static_cast<size_t>(pictureOf(count))];
    // The canvas is never null, so a null entry has not been drawn yet.
    if (picture.isNull())
        picture = badgeImage(count, folder);
    return picture;
}

const QImage* Cache::changedImage(int count) {
    if (shown == pictureOf(count))
        return nullptr;
    shown = pictureOf(count);
    return &image(count);
}

} // namespace Badge
