#pragma once

#include <QImage>
#include <QRect>
#include <QString>

// The application icon with the number of connected players as a badge in its lower right corner,
// drawn from the pictures compiled into the program.
namespace Badge {

// The canvas is 128 x 128; the badge goes into this rectangle (y counted downwards), 3 pixels from
// the right edge and 4 above the bottom.
inline constexpr int canvasSize = 128;
inline constexpr QRect badgeRect{78, 76, 47, 48};

// Where the pictures are compiled in.
inline const QString resourceFolder = QStringLiteral(":/morvane");

// "mrvsrv_app.png", the plain icon.
QString iconFileName();
// "badge<count>.gif" for 1..40, "badge_over_40.gif" above 40, an empty text for 0 or less.
QString badgeFileName(int count);

// The plain icon scaled into the whole canvas, with the badge picture of count drawn into
// badgeRect (source-over, full opacity) when count > 0. A picture that cannot be loaded is left
// out. Redrawn from the pictures in folder at every call.
QImage badgeImage(int count, const QString& folder = resourceFolder);

} // namespace Badge
