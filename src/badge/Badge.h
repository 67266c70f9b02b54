#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <optional>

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
// "mrvsrv_app_128.png", the plain icon drawn at the canvas size.
QString canvasIconFileName();
// "badge<count>.gif" for 1..40, "badge_over_40.gif" above 40, an empty text for 0 or less.
QString badgeFileName(int count);

// The plain icon (its canvas-sized picture, else the large one scaled) filling the whole canvas, with the
// badge picture of count drawn into badgeRect (source-over, full opacity) when count > 0. A picture that
// cannot be loaded is left out. Drawn from the pictures in folder at every call; Cache keeps them.
QImage badgeImage(int count, const QString& folder = resourceFolder);

// The pictures of the counts as the polls show them. Each of the 42 pictures (the plain icon,
// 1 to 40, more than 40) is drawn once, at its first use, and kept; a poll that finds the count
// of the picture already shown gets nothing to set. Decoding and scaling two pictures and setting
// a new application icon at every poll is what this saves.
class Cache {
public:
    explicit Cache(QString folder = resourceFolder);

    // badgeImage(count), drawn at its first use.
    const QImage& image(int count);
    // The picture for count when it differs from the one handed out last, else nullptr.
    const QImage* changedImage(int count);
    // Whether a picture has been handed out.
    bool hasShown() const { return shown.has_value(); }

private:
    static constexpr int pictureCount = 42;
    // Which picture shows count: 0 for the plain icon, then 1 to 40, then 41 for more than 40.
    static int pictureOf(int count);

    QString folder;
    std::array<QImage, pictureCount> made; // a null image: not drawn yet
    std::optional<int> shown;
};

} // namespace Badge
