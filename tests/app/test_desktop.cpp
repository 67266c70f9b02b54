#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "FormChild.h"
#include "TestApplication.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "VirtualClock.h"
#include "admin/PlayerRecord.h"
#include "app/Application.h"
#include "app/HistoryController.h"
#include "app/LaunchController.h"
#include "front/GameFolderCheck.h"
#include "front/Preferences.h"
#include "settings/ConfigDocument.h"
#include "settings/FormRules.h"
#include "ui/AboutBox.h"
#include "ui/ColouredText.h"
#include "ui/ElidedLabel.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/PageScrollArea.h"
#include "ui/PrefsPanel.h"
#include "ui/WindowPlacement.h"

namespace {

// A dark theme as desktops ship them: light text on dark grey.
QPalette darkPalette() {
    QPalette p;
    const QColor window(0x2d, 0x2d, 0x30);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor muted(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x6f, 0xb4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, muted);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}

// The controls a user would see cut: smaller than they need to show their text, or reaching out
// of the widget that holds them. The insides of views, text areas and pop-ups are their own; a
// scrolling tab page is no view, its controls are checked.
// A control that shows text or takes input: what the checks below look at.
bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QSlider*>(w);
}

// Whether w is a part of a view, a text area or a pop-up between it and top; a scrolling tab page
// is no view.
bool insideView(const QWidget* w, const QWidget* top) {
    for (const QWidget* parent = w->parentWidget(); parent && parent != top; parent = parent->parentWidget())
        if ((qobject_cast<const QAbstractScrollArea*>(parent) &&
             !qobject_cast<const PageScrollArea*>(parent)) ||
            qobject_cast<const QComboBox*>(parent))
            return true;
    return false;
}

QString controlName(const QWidget* w) {
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// The size a control needs to show itself whole.
QSize neededSize(const QWidget* w) {
    QSize needed = w->minimumSizeHint();
    // A minimum the program sets is the size the control is made to work at (a view that scrolls
    // its rows on a short screen).
    if (w->minimumWidth() > 0)
        needed.setWidth(w->minimumWidth());
    if (w->minimumHeight() > 0)
        needed.setHeight(w->minimumHeight());
    if (auto* label = qobject_cast<const QLabel*>(w);
        label && label->wordWrap() && label->hasHeightForWidth())
        needed.setHeight(label->heightForWidth(label->width()));
    return needed;
}

bool smallerThanNeeded(const QWidget* w) {
    const QSize needed = neededSize(w);
    return needed.isValid() && (w->width() < needed.width() || w->height() < needed.height());
}

QStringList clippedControls(QWidget& window) {
    QStringList clipped;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->objectName().startsWith(QLatin1String("qt_")) || insideView(w, &window))
            continue;
        if (!isControl(w) && !qobject_cast<QTabBar*>(w) && !qobject_cast<QGroupBox*>(w) &&
            !qobject_cast<QAbstractScrollArea*>(w))
            continue;
        const QString name = controlName(w);
        const QSize needed = neededSize(w);
        if (smallerThanNeeded(w))
            clipped.append(QStringLiteral("%1: %2x%3 of %4x%5")
                               .arg(name)
                               .arg(w->width())
                               .arg(w->height())
                               .arg(needed.width())
                               .arg(needed.height()));
        if (QWidget* parent = w->parentWidget(); parent && !parent->rect().contains(w->geometry()))
            clipped.append(name + QStringLiteral(": outside ") + parent->objectName());
        if (!window.rect().contains(QRect(w->mapTo(&window, QPoint()), w->size())))
            clipped.append(name + QStringLiteral(": outside the window"));
    }
    return clipped;
}

// The strongest contrast of any drawn pixel of the label against the window's colour: the text's
// own colour where its strokes are solid.
double drawnContrast(QLabel& label, const QColor& background) {
    const QImage image = label.grab().toImage();
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrastRatio(image.pixelColor(x, y), background));
    return best;
}

// As long as the field takes it.
QString longServerName() {
    return QStringLiteral("[EU] The Spearhead Veterans' Friday Night Objective and Team Match Server - "
                          "all maps, no campers, admins online")
        .left(maximumLengthOf(&ServerSettings::serverName));
}

QString playersFile() {
    QString lines;
    for (int slot = 0; slot < 29; ++slot)
        lines += QStringLiteral("Rifleman_%1 %2 %3 192.0.2.%4:12203\n")
                     .arg(slot)
                     .arg(40 - slot)
                     .arg(30 + slot)
                     .arg(slot + 10);
    lines += QStringLiteral("\"[1st Inf] Sergeant Longname Jr.\" 3 45 198.51.100.250:12203\n");
    lines += QStringLiteral("Bot_Alpha 2 0 bot\nBot_Bravo 1 0 bot\n");
    return lines;
}

// One installation with a server of 32 players (two of them bots) in its game folder.
struct Fixture {
    explicit Fixture(bool installed = true) {
        game = dir.filePath(QStringLiteral("Medal of Honor"));
        QDir().mkpath(game + QStringLiteral("/main"));
        if (installed)
            QVERIFY(installSimulatedServer(game));
        QFile players(game + QStringLiteral("/simserver-players.txt"));
        if (players.open(QIODevice::WriteOnly))
            players.write(playersFile().toUtf8());
        prefsFile = dir.filePath(QStringLiteral("Morvane.conf"));
        // Without the game, a first start: nothing stored yet.
        if (installed) {
            Preferences prefs(prefsFile);
            prefs.setValue(QStringLiteral("gameAppPath"), game);
            prefs.setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("0"));
            prefs.setValue(QStringLiteral("serverID"), QString());
        }
        Application::Options options = quietApplicationOptions(dialogs, clock, prefsFile);
        options.gameProcessRuns = [] { return false; };
        app = std::make_unique<Application>(options);
    }
    ~Fixture() {
        endRunInProgress(*app, clock);
        app.reset();
    }
    bool waitUntil(const std::function<bool()>& done) { return advanceWithServer(clock, done); }

    QTemporaryDir dir;
    QString game;
    QString prefsFile;
    TestDialogs dialogs;
    VirtualClock clock;
    std::unique_ptr<Application> app;
};

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
        QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
        qputenv("MORVANE_UPDATE_URL", "http://127.0.0.1:9/version.plist");
        const QScreen& screen = *QGuiApplication::primaryScreen();
        // At a scale of 1.5 the screen's 1366 pixels are 910.67 points, rounded.
        const QSize pixels = screen.size() * screen.devicePixelRatio();
        QVERIFY2(std::abs(pixels.width() - 1366) <= 1 && pixels.height() == 768,
                 qPrintable(QStringLiteral("%1x%2").arg(pixels.width()).arg(pixels.height())));
    }

    void windowsOnASmallScreen_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << QApplication::style()->standardPalette();
        QTest::newRow("dark") << darkPalette();
    }
    void windowsOnASmallScreen() {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

        Fixture f;
        ServerSettings settings;
        settings.serverName = longServerName();
        settings.setRconPass = QStringLiteral("a long secret");
        // A rotation without any map could not be launched.
        settings.selectedMapArray = {QStringLiteral("obj/obj_team1")};
        const QString document = f.dir.filePath(QStringLiteral("long name.mrvsrv"));
        QVERIFY(writeConfigDocument(document, settings, QStringLiteral(MORVANE_VERSION)));
        f.app->openFile(document);
        f.app->start();
        QVERIFY(f.dialogs.alerts.isEmpty());

        // The settings window: within the screen whatever the server is called, every control whole
        // on every tab.
        MainWindow& main = f.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(screen.contains(main.frameGeometry()));
        QVERIFY(main.width() <= 1280);
        QVERIFY(main.minimumSizeHint().width() <= 1280);
        auto* heading = qobject_cast<ElidedLabel*>(child<ElidedLabel>(main, "serverNameLabel"));
        QVERIFY(heading);
        QCOMPARE(heading->toolTip(), longServerName());
        QVERIFY(heading->shownText().endsWith(QChar(0x2026)));
        for (int tab = 0; tab < child<QTabWidget>(main, "settingsTabs")->count(); ++tab) {
            child<QTabWidget>(main, "settingsTabs")->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            expectWhole(main);
            keepShot(main, QStringLiteral("mainWindow-%1").arg(tab));
        }
        child<QTabWidget>(main, "settingsTabs")->setCurrentIndex(0);
        checkStatusColours(*child<QLabel>(main, "statusMessage"), main);

        PrefsPanel& prefs = f.app->prefsPanel();
        prefs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prefs));
        QVERIFY(screen.contains(prefs.frameGeometry()));
        expectWhole(prefs);
        checkStatusColours(*child<QLabel>(prefs, "gameFolderText"), prefs);
        keepShot(prefs, QStringLiteral("prefsPanel"));
        prefs.hide();

        // The management window of a full server: a dozen players in view, the names whole.
        child<QPushButton>(main, "launchButton")->click();
        ManagementWindow& management = f.app->managementWindow();
        QVERIFY(f.waitUntil([&management] {
            return child<QLabel>(management, "noOfPlayers")->text().startsWith(QLatin1String("30 player"));
        }));
        QVERIFY(QTest::qWaitForWindowExposed(&management));
        QVERIFY(screen.contains(management.frameGeometry()));
        QVERIFY(management.width() <= 1280);
        QCOMPARE(child<ElidedLabel>(management, "manServerName")->toolTip(), longServerName());
        QCoreApplication::processEvents();
        expectWhole(management);

        QTableView& table = *child<QTableView>(management, "playerTable");
        QCOMPARE(table.model()->rowCount(), 32);
        const int rowHeight = table.verticalHeader()->defaultSectionSize();
        QVERIFY2(table.viewport()->height() >= ManagementWindow::shownPlayerRows * rowHeight,
                 qPrintable(QString::number(table.viewport()->height())));
        QVERIFY(child<QPlainTextEdit>(management, "consoleOutput")->height() >= 100);
        expectConsoleLines(management, screen);
        // The console, filled while its window was still hidden, shows the latest output.
        QScrollBar* console = child<QPlainTextEdit>(management, "consoleOutput")->verticalScrollBar();
        // The table fills at the first poll, as soon as the engine is up; the console view shows
        // its text on its own schedule.
        QVERIFY(f.waitUntil([console] { return console->maximum() > 0; }));
        QCOMPARE(console->value(), console->maximum());
        const QFontMetrics metrics = table.fontMetrics();
        QVERIFY(table.columnWidth(PlayerRecord::Name) >
                metrics.horizontalAdvance(QStringLiteral("[1st Inf] Sergeant Longname Jr.")));
        // The address column takes what its longest address needs, the names the rest.
        QVERIFY(table.columnWidth(PlayerRecord::Address) <
                metrics.horizontalAdvance(QStringLiteral("198.51.100.250:12203")) + 40);
        QVERIFY(table.columnWidth(PlayerRecord::Name) > table.columnWidth(PlayerRecord::Address));
        // A bot has no address to show.
        for (int row = 0; row < table.model()->rowCount(); ++row) {
            const QString name = table.model()->index(row, PlayerRecord::Name).data().toString();
            const QString address = table.model()->index(row, PlayerRecord::Address).data().toString();
            QCOMPARE(address.isEmpty(), name.startsWith(QLatin1String("Bot_")));
        }

        child<QLineEdit>(management, "consoleField")->setText(QStringLiteral("Hello all"));
        child<QPushButton>(management, "consoleSendButton")->click();
        QCOMPARE(child<QLabel>(management, "manServerStatus")->text(),
                 QStringLiteral("A message was sent by the admin."));
        checkStatusColours(*child<QLabel>(management, "manServerStatus"), management);
        keepShot(management, QStringLiteral("managementWindow"));

        // The history of the players of the poll, and the about box.
        child<QAction>(main, "historyMenuItem")->trigger();
        HistoryWindow* history = f.app->historyController().window();
        QVERIFY(history);
        QVERIFY(QTest::qWaitForWindowExposed(history));
        QTRY_VERIFY(child<QTableView>(*history, "historyTable")->model()->rowCount() > 0);
        QCoreApplication::processEvents();
        expectFitting(*history, screen);
        expectWhole(*history);
        keepShot(*history, QStringLiteral("historyWindow"));
        history->close();
        child<QAction>(main, "aboutMenuItem")->trigger();
        AboutBox& about = f.app->aboutBox();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        expectFitting(about, screen);
        expectWhole(about);
        keepShot(about, QStringLiteral("aboutBox"));
        about.close();
    }

    // The same laptop screen at one and a half and at double scale (683 x 384 points): every window
    // fits the available area with its controls whole, and every control of the settings window
    // can be scrolled into view whole. Run in a child of its own, as the scale is set before the
    // application starts.
    void windowsAtLargerScales_data() {
        QTest::addColumn<QByteArray>("scale");
        QTest::newRow("1.5") << QByteArray("1.5");
        QTest::newRow("2") << QByteArray("2");
    }
    void windowsAtLargerScales() {
        QFETCH(QByteArray, scale);
        if (qgetenv("QT_SCALE_FACTOR") != scale) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::MergedChannels);
            const QString function = QStringLiteral("windowsAtLargerScales:") + QString::fromLatin1(scale);
            child.start(QCoreApplication::applicationFilePath(), {function});
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : TestDesktop::windowsAtLargerScales(" + scale + ")"),
                     output.constData());
            return;
        }
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), scale.toDouble());
        if (scale == "2")
            QCOMPARE(screen.size(), QSize(683, 384));
        const QString shot = QStringLiteral("scale%1-").arg(QString::fromLatin1(scale).remove(u'.'));
        Fixture f;
        f.app->start();
        QVERIFY(f.dialogs.alerts.isEmpty());
        MainWindow& main = f.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        expectFitting(main, screen);
        QTabWidget& tabs = *child<QTabWidget>(main, "settingsTabs");
        for (int tab = 0; tab < tabs.count(); ++tab) {
            tabs.setCurrentIndex(tab);
            QCoreApplication::processEvents();
            auto* page = qobject_cast<PageScrollArea*>(tabs.widget(tab));
            QVERIFY(page);
            const QStringList unreachable = controlsOutOfReach(*page);
            QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral("; "))));
            keepShot(main, shot + QStringLiteral("mainWindow-%1").arg(tab));
        }
        tabs.setCurrentIndex(0);
        expectWhole(*child<QPushButton>(main, "launchButton"));

        PrefsPanel& prefs = f.app->prefsPanel();
        showCentred(prefs);
        QVERIFY(QTest::qWaitForWindowExposed(&prefs));
        expectFitting(prefs, screen);
        expectWhole(prefs);
        keepShot(prefs, shot + QStringLiteral("prefsPanel"));
        prefs.hide();

        AboutBox& about = f.app->aboutBox();
        child<QAction>(main, "aboutMenuItem")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        expectFitting(about, screen);
        expectWhole(about);
        keepShot(about, shot + QStringLiteral("aboutBox"));
        about.close();

        child<QAction>(main, "historyMenuItem")->trigger();
        HistoryWindow* history = f.app->historyController().window();
        QVERIFY(history);
        QVERIFY(QTest::qWaitForWindowExposed(history));
        expectFitting(*history, screen);
        expectWhole(*history);
        keepShot(*history, shot + QStringLiteral("historyWindow"));
        history->close();

        child<QPushButton>(main, "launchButton")->click();
        ManagementWindow& management = f.app->managementWindow();
        QVERIFY(f.waitUntil([&management] { return management.isVisible(); }));
        QVERIFY(QTest::qWaitForWindowExposed(&management));
        expectFitting(management, screen);
        QCoreApplication::processEvents();
        expectWhole(management);
        expectConsoleLines(management, screen);
        keepShot(management, shot + QStringLiteral("managementWindow"));
    }

    // A window the user has moved comes back at that place: the settings window after a server
    // run, and both windows at the program's next start.
    void windowsKeepTheirPlace() {
        const QPoint corner = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
        const QPoint mainPlace = corner + QPoint(120, 60);
        const QPoint managementPlace = corner + QPoint(40, 30);
        Fixture f;
        const auto launchAndMove = [&f](const QPoint& place) {
            child<QPushButton>(f.app->mainWindow(), "launchButton")->click();
            ManagementWindow& management = f.app->managementWindow();
            QVERIFY(f.waitUntil([&management] { return management.isVisible(); }));
            QVERIFY(QTest::qWaitForWindowExposed(&management));
            if (!place.isNull())
                management.move(place);
        };
        f.app->start();
        MainWindow& main = f.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.move(mainPlace);
        launchAndMove(managementPlace);
        endRunInProgress(*f.app, f.clock);
        QVERIFY(f.waitUntil([&main] { return main.isVisible(); }));
        QCOMPARE(main.pos(), mainPlace);
        f.app->terminate();
        f.app.reset();

        Application::Options options = quietApplicationOptions(f.dialogs, f.clock, f.prefsFile);
        options.gameProcessRuns = [] { return false; };
        f.app = std::make_unique<Application>(options);
        f.app->start();
        QVERIFY(QTest::qWaitForWindowExposed(&f.app->mainWindow()));
        QCOMPARE(f.app->mainWindow().pos(), mainPlace);
        launchAndMove(QPoint());
        QCOMPARE(f.app->managementWindow().pos(), managementPlace);
    }

    void firstStartOnASmallScreen_data() { windowsOnASmallScreen_data(); }
    void firstStartOnASmallScreen() {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        Fixture f(false);
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(f.dir.path()));
        f.app->start();
        qputenv("HOME", home);
        PrefsPanel& prefs = f.app->prefsPanel();
        QTRY_VERIFY(prefs.isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(&prefs));
        QVERIFY(f.dialogs.alerts.isEmpty());
        QVERIFY(child<QLabel>(prefs, "gameFolderHint")->isVisible());
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(prefs.frameGeometry()));
        expectWhole(prefs);
        checkStatusColours(*child<QLabel>(prefs, "gameFolderText"), prefs);
        MainWindow& main = f.app->mainWindow();
        showPageOf(main, *child<QWidget>(main, "mapsTab"));
        QCoreApplication::processEvents();
        QVERIFY(child<QLabel>(main, "mapsHint")->isVisible());
        expectWhole(main);
        checkStatusColours(*child<QLabel>(main, "statusMessage"), main);
        keepShot(prefs, QStringLiteral("firstStart-prefsPanel"));
        keepShot(main, QStringLiteral("firstStart-maps"));
    }

private:
    // The window's picture, which must draw. With MORVANE_UI_SHOTS naming a folder it is kept
    // there, named for the window and the test's data row.
    static void keepShot(QWidget& window, const QString& name) {
        const QPixmap picture = window.grab();
        QVERIFY(!picture.isNull());
        const QString shots = qEnvironmentVariable("MORVANE_UI_SHOTS");
        if (shots.isEmpty())
            return;
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QString file = tag.isEmpty() ? name : name + u'-' + tag;
        QVERIFY(picture.save(QDir(shots).filePath(file + QStringLiteral(".png"))));
    }

    // The controls of a scrolling page that cannot be brought into view whole: each is scrolled
    // to, then must show inside the page's viewport at no less than the size it needs.
    static QStringList controlsOutOfReach(PageScrollArea& page) {
        QStringList out;
        QWidget& viewport = *page.viewport();
        for (QWidget* w : page.widget()->findChildren<QWidget*>()) {
            if (w->isHidden() || w->objectName().startsWith(QLatin1String("qt_")) || !isControl(w) ||
                insideView(w, page.widget()))
                continue;
            page.ensureWidgetVisible(w, 0, 0);
            QCoreApplication::processEvents();
            const QRect shown(w->mapTo(&viewport, QPoint()), w->size());
            if (!viewport.rect().contains(shown))
                out.append(controlName(w) + QStringLiteral(": not brought into view"));
            if (smallerThanNeeded(w))
                out.append(controlName(w) + QStringLiteral(": smaller than it needs"));
        }
        return out;
    }

    // The window and its decorations inside the screen's available area, no larger than it.
    static void expectFitting(QWidget& window, const QRect& available) {
        QVERIFY2(available.contains(window.frameGeometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                .arg(window.objectName())
                                .arg(window.frameGeometry().x())
                                .arg(window.frameGeometry().y())
                                .arg(window.frameGeometry().width())
                                .arg(window.frameGeometry().height())));
        // Room is kept for a title bar where the window manager has not told its size yet.
        QVERIFY(window.geometry().top() - available.top() >= decorationReserve(window).top());
    }

    // The console shows at least eight lines, unless the screen leaves no room for them: the
    // window as tall as the screen allows and the player table already at its least.
    static void expectConsoleLines(ManagementWindow& management, const QRect& available) {
        QPlainTextEdit& console = *child<QPlainTextEdit>(management, "consoleOutput");
        const int lines = console.viewport()->height() / console.fontMetrics().lineSpacing();
        const QRect room = available.marginsRemoved(decorationReserve(management));
        const bool screenFull = management.height() >= room.height() - 1;
        const QWidget& pane = *child<QWidget>(management, "playersPane");
        const bool tableAtLeast = pane.height() <= pane.minimumSizeHint().height();
        QVERIFY2(lines >= ManagementWindow::leastConsoleLines || (screenFull && tableAtLeast),
                 qPrintable(QStringLiteral("%1 lines; window %2 of %3, players %4 of at least %5")
                                .arg(lines)
                                .arg(management.height())
                                .arg(room.height())
                                .arg(pane.height())
                                .arg(pane.minimumSizeHint().height())));
    }

    void expectWhole(QWidget& window) {
        const QStringList clipped = clippedControls(window);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    }

    // A status label in the colour the program gives it now, then in each of the three named
    // colours: drawn and set readable against the window.
    void checkStatusColours(QLabel& label, QWidget& window) {
        const QColor background = window.palette().color(QPalette::Window);
        const QColor current = label.property("statusColour").value<QColor>();
        const QString text = label.text();
        for (const QColor& named : {QColor(Qt::black), QColor(Qt::red), QColor(Qt::blue), current}) {
            if (!named.isValid())
                continue;
            setColouredText(label, text, named);
            QCoreApplication::processEvents();
            const double set = contrastRatio(label.palette().color(QPalette::WindowText), background);
            QVERIFY2(
                set >= minimumStatusContrast,
                qPrintable(QStringLiteral("%1 in %2: %3").arg(label.objectName(), named.name()).arg(set)));
            QVERIFY2(drawnContrast(label, background) >= minimumStatusContrast, qPrintable(named.name()));
        }
    }
};

int main(int argc, char** argv) {
    // A laptop screen of 1366 x 768 pixels, where the windows must fit with their controls whole.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" MORVANE_TEST_DATA "/desktop/screen-1366x768.json");
    QApplication app(argc, argv);
    TestDesktop test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop.moc"
