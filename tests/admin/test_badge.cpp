#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include "AdminTests.h"
#include "badge/Badge.h"

namespace {

const QColor iconGreen(20, 160, 60);

// The pixels of image that differ from the plain colour, as their bounding rectangle.
QRect changedArea(const QImage& image, QColor plain) {
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != plain)
                area |= QRect(x, y, 1, 1);
    return area;
}

} // namespace

class TestBadge : public QObject {
    Q_OBJECT
private:
    QTemporaryDir folder;

    // A folder holding a plain, small, one-colour icon and only the given badge picture.
    QString folderWith(const QString& badgeFile) {
        const QString path = folder.path() + u'/' + QString::number(++folders);
        QDir().mkpath(path);
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(iconGreen);
        icon.save(path + QStringLiteral("/mrvsrv_app.png"));
        if (!badgeFile.isEmpty())
            QFile::copy(Badge::resourceFolder + u'/' + badgeFile, path + u'/' + badgeFile);
        return path;
    }
    int folders = 0;

private Q_SLOTS:
    void picturesAreCompiledIn() {
        const QImage large(Badge::resourceFolder + QStringLiteral("/mrvsrv_app.png"));
        QVERIFY(!large.isNull());
        // The canvas-sized icon is the same drawing as the large one.
        const QImage small = QImage(Badge::resourceFolder + u'/' + Badge::canvasIconFileName())
                                 .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(small.size(), QSize(Badge::canvasSize, Badge::canvasSize));
        const QImage scaled = large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32);
        long difference = 0;
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x) {
                const QColor a = small.pixelColor(x, y);
                const QColor b = scaled.pixelColor(x, y);
                difference += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                              std::abs(a.blue() - b.blue()) + std::abs(a.alpha() - b.alpha());
            }
        QVERIFY2(difference / (small.width() * small.height() * 4) < 8, "the two icons differ");
        for (int count = 1; count <= 41; ++count) {
            const QImage badge(Badge::resourceFolder + u'/' + Badge::badgeFileName(count));
            QVERIFY2(!badge.isNull(), qPrintable(Badge::badgeFileName(count)));
            QVERIFY(badge.hasAlphaChannel());
            QCOMPARE(badge.pixelColor(0, 0).alpha(), 0); // transparent corners
        }
    }

    void pictureNames_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("file");
        QTest::newRow("negative") << -3 << "";
        QTest::newRow("zero") << 0 << "";
        QTest::newRow("one") << 1 << "badge1.gif";
        QTest::newRow("forty") << 40 << "badge40.gif";
        QTest::newRow("forty-one") << 41 << "badge_over_40.gif";
        QTest::newRow("many") << 500 << "badge_over_40.gif";
    }
    void pictureNames() {
        QFETCH(int, count);
        QFETCH(QString, file);
        QCOMPARE(Badge::badgeFileName(count), file);
    }

    // With only the picture of one count in the folder, exactly that count draws a badge, and it
    // lands inside the badge rectangle; everything else is the icon stretched over the canvas.
    void drawsTheCountsPictureInItsRectangle_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("1 with badge1") << "badge1.gif" << 1 << true;
        QTest::newRow("2 without badge2") << "badge1.gif" << 2 << false;
        QTest::newRow("40 with badge40") << "badge40.gif" << 40 << true;
        QTest::newRow("41 without badge_over_40") << "badge40.gif" << 41 << false;
        QTest::newRow("41 with badge_over_40") << "badge_over_40.gif" << 41 << true;
        QTest::newRow("1000 with badge_over_40") << "badge_over_40.gif" << 1000 << true;
        QTest::newRow("0 draws nothing") << "badge_over_40.gif" << 0 << false;
        QTest::newRow("negative draws nothing") << "badge_over_40.gif" << -1 << false;
    }
    void drawsTheCountsPictureInItsRectangle() {
        QFETCH(QString, file);
        QFETCH(int, count);
        QFETCH(bool, drawn);
        const QImage image = Badge::badgeImage(count, folderWith(file));
        QCOMPARE(image.size(), QSize(128, 128));
        const QRect changed = changedArea(image, iconGreen);
        if (!drawn) {
            QVERIFY(changed.isNull());
            return;
        }
        QVERIFY(Badge::badgeRect.contains(changed));
        // The picture fills its rectangle: its disc reaches close to every edge ...
        QVERIFY(changed.width() >= 44 && changed.height() >= 44);
        // ... but its transparent corners let the icon through.
        QCOMPARE(image.pixelColor(Badge::badgeRect.topLeft()), iconGreen);
        QCOMPARE(image.pixelColor(Badge::badgeRect.bottomRight()), iconGreen);
        QCOMPARE_NE(image.pixelColor(Badge::badgeRect.center()), iconGreen);
    }

    void missingIconLeavesAnEmptyCanvas() {
        QTemporaryDir empty;
        const QImage image = Badge::badgeImage(3, empty.path());
        QCOMPARE(image.size(), QSize(128, 128));
        QVERIFY(changedArea(image, QColor(0, 0, 0, 0)).isNull());
    }

    // The real pictures: the badges for different counts differ, only inside the rectangle.
    void realIconWithBadges() {
        const QImage plain = Badge::badgeImage(0);
        QCOMPARE(Badge::badgeImage(-5), plain);
        QCOMPARE_NE(plain.pixelColor(64, 64).alpha(), 0);
        QCOMPARE(plain.pixelColor(0, 0).alpha(), 0); // rounded corner
        QList<QImage> images;
        for (int count : {1, 40, 41})
            images.append(Badge::badgeImage(count));
        QCOMPARE(Badge::badgeImage(99), images.last());
        for (const QImage& image : images) {
            QRect changed;
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 128; ++x)
                    if (image.pixel(x, y) != plain.pixel(x, y))
                        changed |= QRect(x, y, 1, 1);
            QVERIFY(!changed.isNull());
            QVERIFY(Badge::badgeRect.contains(changed));
        }
        QVERIFY(images.at(0) != images.at(1));
        QVERIFY(images.at(1) != images.at(2));
    }

    // A poll hands out a picture only when it differs from the one shown: the same count twice,
    // or two counts of the same picture, set the icon once.
    void setsOnlyAChangedPicture_data() {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<bool>>("set");
        QTest::newRow("first count") << QList<int>{0} << QList<bool>{true};
        QTest::newRow("same count twice") << QList<int>{3, 3} << QList<bool>{true, false};
        QTest::newRow("changes and back") << QList<int>{3, 4, 3} << QList<bool>{true, true, true};
        QTest::newRow("nobody, then nobody again")
            << QList<int>{5, 0, 0, 5} << QList<bool>{true, true, false, true};
        QTest::newRow("no players either way") << QList<int>{0, -2} << QList<bool>{true, false};
        QTest::newRow("more than 40 either way") << QList<int>{41, 99, 40} << QList<bool>{true, false, true};
    }
    void setsOnlyAChangedPicture() {
        QFETCH(QList<int>, counts);
        QFETCH(QList<bool>, set);
        Badge::Cache cache;
        for (qsizetype i = 0; i < counts.size(); ++i) {
            const QImage* changed = cache.changedImage(counts.at(i));
            QCOMPARE(changed != nullptr, set.at(i));
            if (changed)
                QCOMPARE(*changed, Badge::badgeImage(counts.at(i)));
        }
    }

    // Each count's picture is the one drawn from the files, and it is drawn once: taken away,
    // the files are not needed for it again.
    void keepsEachPictureAsDrawn() {
        QTemporaryDir copy;
        const QList<int> counts{-1, 0, 1, 2, 17, 40, 41, 500};
        QStringList files{Badge::iconFileName(), Badge::canvasIconFileName()};
        for (int count = 1; count <= 41; ++count)
            files.append(Badge::badgeFileName(count));
        for (const QString& file : files)
            QVERIFY(QFile::copy(Badge::resourceFolder + u'/' + file, copy.filePath(file)));
        Badge::Cache cache(copy.path());
        QList<QImage> drawn;
        for (int count : counts) {
            drawn.append(cache.image(count));
            QCOMPARE(drawn.last(), Badge::badgeImage(count));
        }
        for (const QString& file : files)
            QVERIFY(QFile::remove(copy.filePath(file)));
        QVERIFY(Badge::badgeImage(1, copy.path()) != drawn.at(2));
        for (qsizetype i = 0; i < counts.size(); ++i)
            QCOMPARE(cache.image(counts.at(i)), drawn.at(i));
    }
};

int runBadgeTests(int argc, char** argv) {
    TestBadge test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_badge.moc"
