/*
 * Builds the whole program inside the test process on a temporary installation and drives it as an
 * administrator would, through widgets, menu actions and documents. Fixture supplies the game
 * folder, the preferences file, recording dialogs, a virtual clock and hooks for the log and the
 * icon. A test queues dialog answers and file names before the action that asks for them, calls
 * start(), acts, and then checks widgets, files and recorded alerts. restart() builds the program
 * again on the same files to show what is kept. Some tests run the real executable as a child
 * process.
 */
#include <QCheckBox>
#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <sys/stat.h>

#include "FormChild.h"
#include "TestApplication.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "VirtualClock.h"
#include "app/Application.h"
#include "app/DocController.h"
#include "app/FirstPaint.h"
#include "app/LaunchController.h"
#include "app/MainController.h"
#include "app/SingleInstance.h"
#include "badge/Badge.h"
#include "bans/BanListString.h"
#include "front/GameFolderCheck.h"
#include "front/Preferences.h"
#include "server/ConsoleLog.h"
#include "settings/ConfigDocument.h"
#include "settings/FormRules.h"
#include "settings/RecoveryFile.h"
#include "ui/AboutBox.h"
#include "ui/BanListEditor.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/PrefsPanel.h"
#include "ui/RotationEditor.h"
#include "ui/SettingsForm.h"

namespace {

// Documents written with this version load without the alert about an older version, so tests that
// expect no alert depend on it.
const QString ownVersion = QStringLiteral(MORVANE_VERSION);

// Gives the permission bits together with the set-user, set-group and sticky bits, without the
// file type. A file that cannot be examined gives 0. stat() follows links, so for a link the mode
// is that of its target.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// An HTTP server on 127.0.0.1 that answers every request with one fixed body.
class OneAnswerServer : public QObject {
public:
    // No port is given to listen(), so the system picks a free one and tests running side by side
    // do not collide; url() asks the socket which one it got.
    explicit OneAnswerServer(QByteArray body) : body(std::move(body)) {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, &OneAnswerServer::answer);
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/version.plist").arg(server.serverPort());
    }

private:
    // One signal may stand for several waiting connections, so all of them are taken. Each socket
    // gets its own handlers and is deleted once it has disconnected.
    void answer() {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // The blank line ends the request's headers; nothing is sent until it has been
                // seen.
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nConnection: close\r\n");
                socket->write("Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                // disconnectFromHost() closes only after the pending bytes are written, so the
                // body arrives whole. The header's length matches the body, and "Connection:
                // close" tells the client not to wait for more.
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    QTcpServer server{this};
    QByteArray body;
};

// An empty version gives a well-formed document that lacks the mrvsrv key. That is the case of a
// server that answers but says nothing about this program, which the checks treat as no answer.
QByteArray updateDocument(const QString& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
           (version.isEmpty() ? QByteArray("<key>other</key><string>x</string>")
                              : "<key>mrvsrv</key><string>" + version.toUtf8() + "</string>") +
           "</dict></plist>\n";
}

// A configuration whose values can be told from those of a new one, for example the name "Sample
// Server" against "Linux power server". Numbers appear twice, as value and as label text, and the
// two must agree (12300 and "12300"), because saveThenOpenGivesEverythingBack() compares the
// form's whole reading with this object.
ServerSettings sampleSettings() {
    ServerSettings s;
    s.serverName = QStringLiteral("Sample Server");
    s.serverLocation = QStringLiteral("Lyon");
    s.serverHours = QStringLiteral("evenings");
    s.adminName = QStringLiteral("Ada");
    s.adminEmail = QStringLiteral("ada@example.org");
    s.setRconPass = QStringLiteral("a long secret");
    s.netPort = 12300;
    s.netPortLabel = QStringLiteral("12300");
    s.maxPlayers = 16;
    s.maxPlayersLabel = QStringLiteral("16");
    s.maxPing = 250;
    s.maxPingLabel = QStringLiteral("250");
    // This switch and the ones for auto-kick and server messages are off on purpose: after
    // loading, the controls that depend on them must be disabled, and several tests check that or
    // have to switch them on first.
    s.isOnlineServer = false;
    s.setGameSpy = false;
    s.onlineServer2 = QStringLiteral("master.example");
    s.kickTime = 120;
    s.kickTimeLabel = QStringLiteral("120");
    s.setDiffMapVersion = true;
    s.enableAutoKick = false;
    // A temporary ban with its reason and author, and one as an older document gives it.
    const QDateTime made = QDateTime::fromSecsSinceEpoch(1798920000, QTimeZone::utc());
    s.banEntries = BanEntries(
        QList<BanEntry>{{QStringLiteral("10.0.0.9"), QStringLiteral("spam; \"all\" // day"), made,
                         QStringLiteral("Vellamy"), made.addDays(3650)},
                        {QStringLiteral("192.168.1.20"), QString(), QDateTime(), QString(), std::nullopt}});
    s.fragLimit = 30;
    s.fragLimitLabel = QStringLiteral("30");
    s.gravityLabel = QStringLiteral("600");
    s.botsLabel = QStringLiteral("3");
    s.setFriendlyFire = true;
    s.enableRealism = false;
    s.teamKillKick = QStringLiteral("5");
    s.enableServMess = false;
    s.servMessTime = QStringLiteral("6");
    s.servMessText = QStringLiteral("One\nTwo\n");
    s.leadMessEnabled = false;
    s.gameType = 2;
    // The same map stands in the list twice, so a rotation that lost its order or dropped
    // duplicates would show up in the comparisons.
    s.selectedMapArray = {QStringLiteral("obj/obj_team2"), QStringLiteral("dm/mp_stadt_dm"),
                          QStringLiteral("obj/obj_team2")};
    return s;
}

// "[*]" is Qt's placeholder for the modified mark in a window title. windowTitle() returns a copy,
// so removing the placeholder leaves the window itself unchanged.
QString shownTitle(const QWidget& window) {
    return window.windowTitle().remove(QStringLiteral("[*]"));
}

} // namespace

// Recording dialogs that also run a test's check at the moment an alert comes up.
struct WatchedDialogs : TestDialogs {
    int showAlert(const QString& title, const QString& message, const QStringList& buttons,
                  AlertKind kind) override {
        // The check runs before the alert is recorded and answered, so it sees the program as it
        // stood when the alert was raised.
        if (beforeAlert)
            beforeAlert();
        return TestDialogs::showAlert(title, message, buttons, kind);
    }
    // Left empty, it makes these dialogs behave just like TestDialogs.
    std::function<void()> beforeAlert;
};

// One installation: a game folder, a preferences file, the program built on them.
struct Fixture {
    // firstStart leaves the preferences file unwritten, so the program has to find its own
    // defaults. serverMode is the permission of the installed server, and 0 installs none. The
    // constructor builds the program but does not start it, which lets a test change preferences
    // or hand over a document before start().
    explicit Fixture(bool firstStart = false, mode_t serverMode = 0755) {
        game = dir.filePath(QStringLiteral("Medal of Honor"));
        QDir().mkpath(game + QStringLiteral("/main"));
        if (serverMode != 0)
            installSimulatedServer(game, {.mode = serverMode});
        prefsFile = dir.filePath(QStringLiteral("Morvane.conf"));
        if (!firstStart) {
            // The preferences object ends with this block, before the program opens the same file.
            // The update check is turned off so that ordinary tests see no network answer.
            Preferences prefs(prefsFile);
            prefs.setValue(QStringLiteral("gameAppPath"), game);
            prefs.setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("0"));
            prefs.setValue(QStringLiteral("serverID"), QString());
        }
        // The program is given pointers to members of this fixture, and its callbacks capture the
        // fixture as well. Both must outlive the program, which the destructor and the order of
        // the members see to.
        options.dialogs = &dialogs;
        options.clock = &clock;
        options.preferencesFile = prefsFile;
        options.log = [this](const QString& line) { logLines.append(line); };
        options.icon.setApplicationIcon = [this](const QImage& image) { icons.append(image); };
        options.icon.sendLauncherCount = [this](int count) { badges.append(count); };
        // Servers of other tests running beside this one must not block its launches.
        options.gameProcessRuns = [] { return false; };
        app = std::make_unique<Application>(options);
    }
    // The program started again on the same preferences and game folder.
    void restart() {
        // The run is ended first, then the old program is destroyed before the new one is built;
        // in the reverse order both would exist at once on the same files. Recorded alerts, log
        // lines, counts and icons are kept, so a test that counts them clears them itself. start()
        // is left to the caller.
        stopServer();
        app.reset();
        app = std::make_unique<Application>(options);
    }
    ~Fixture() {
        // A run still going when a check fails is ended here, before the program and then the
        // temporary folder go away.
        stopServer();
        app.reset();
    }

    DocController& doc() { return app->docController(); }
    MainWindow& settingsWindow() { return app->mainWindow(); }
    QString documentPath(const QString& name) const { return dir.filePath(name); }

    // Writes a document beside the game folder and returns its full path. Another version text
    // makes a document that counts as saved by a different program version.
    QString writeDocument(const QString& name, const ServerSettings& settings,
                          const QString& version = ownVersion) {
        const QString path = documentPath(name);
        writeConfigDocument(path, settings, version);
        return path;
    }

    // Moves the virtual clock until the condition holds. Launch and stop wait on that clock, so
    // isRunning() is checked through this function and not straight after a click.
    bool waitUntil(const std::function<bool()>& done) { return advanceWithServer(clock, done); }
    void stopServer() {
        if (app)
            endRunInProgress(*app, clock);
    }

    // Declared first and therefore destroyed last: the preferences file and the game folder still
    // exist while the program shuts down.
    QTemporaryDir dir;
    QString game;
    QString prefsFile;
    Application::Options options;
    WatchedDialogs dialogs;
    VirtualClock clock;
    QStringList logLines;
    QList<int> badges;
    QList<QImage> icons;
    // Declared last, so even without the destructor's reset it would go before the dialogs and the
    // clock it points to.
    std::unique_ptr<Application> app;
};

class TestApp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the first test function. The version set here is the one the
    // program compares with documents and with the update server's answer.
    void initTestCase() {
        QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
        QCoreApplication::setApplicationVersion(ownVersion);
        // Nothing listens there: every update check fails at once, and no test leaves the machine.
        qputenv("MORVANE_UPDATE_URL", "http://127.0.0.1:9/version.plist");
    }

    void firstStart_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("the game in the home folder") << true;
        QTest::newRow("no game folder") << false;
    }
    void firstStart() {
        QFETCH(bool, installed);
        // Mode 0 leaves the game folder without a server. The preferences file does not exist yet
        // in either row.
        Fixture f(true, installed ? 0755 : 0);
        // The default game folder is the home folder's "Medal of Honor": here the test's own.
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(f.dir.path()));
        // A failed check returns from the function at once, so the home folder is put back by a
        // guard and not by a last statement.
        const auto restoreHome = qScopeGuard([&home] { qputenv("HOME", home); });
        f.app->start();
        // Read from the file by an object of its own, so this checks what the start-up stored and
        // not just what it holds in memory: the folder, the update check on, an empty server id
        // and a default rcon password that is not empty.
        Preferences prefs(f.prefsFile);
        QCOMPARE(prefs.value(QStringLiteral("gameAppPath")), std::optional<QString>(f.game));
        QCOMPARE(prefs.value(QStringLiteral("autoUpdateCheck")), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(prefs.value(QStringLiteral("serverID")), std::optional<QString>(QString()));
        QVERIFY(!prefs.value(QStringLiteral("defaultRconPassword")).value_or(QString()).isEmpty());
        // The panel is built when it is first needed, showing what the start-up found.
        QVERIFY(!f.app->prefsPanelIsBuilt());
        // Asking for the panel builds it, so the check that it is not yet built has to stand
        // before this line.
        PrefsPanel& panel = f.app->prefsPanel();
        QCOMPARE(child<QLineEdit>(panel, "gameFolder")->text(), f.game);
        QVERIFY(child<QCheckBox>(panel, "autoUpdateCheck")->isChecked());
        QCOMPARE(child<QLabel>(panel, "gameFolderText")->property("statusColour").value<QColor>(),
                 installed ? QColor(Qt::black) : QColor(Qt::red));
        QCOMPARE(child<QLabel>(panel, "gameFolderText")->text(),
                 installed ? QStringLiteral("Medal of Honor game folder:")
                           : QStringLiteral("mohaas_server is not here:"));
        QCOMPARE(shownTitle(f.app->mainWindow()), QStringLiteral("MORV Spearhead"));
        QVERIFY(f.doc().currentFile().isEmpty());
        QVERIFY(!f.doc().isServerEdited());
        QCOMPARE(f.app->bannedListString().get(), QString());
        QCOMPARE(f.logLines, QStringList{QStringLiteral(
                                 "Morvane (Spearhead) greets those who are playing Medal of Honor!")});
        // The silent update check found nobody and said nothing; a missing game is asked for, not
        // reported as an error.
        QVERIFY(f.dialogs.alerts.isEmpty());
        // The launcher shows no count, and is not told so.
        QVERIFY(f.badges.isEmpty());
        QVERIFY(f.app->mainWindow().isVisible());
        QVERIFY(!child<QAction>(f.settingsWindow(), "stopMenuItem")->isEnabled());
        QVERIFY(!child<QAction>(f.settingsWindow(), "kickMenuItem")->isEnabled());
        QCOMPARE(child<QPushButton>(f.settingsWindow(), "launchButton")->isEnabled(), installed);
        QCOMPARE(!child<QLabel>(f.settingsWindow(), "mapsHint")->isHidden(), !installed);
        if (installed) {
            // Gives queued work the chance to open the panel wrongly; with the game installed it
            // must stay hidden.
            QCoreApplication::processEvents();
            QVERIFY(!panel.isVisible());
            return;
        }
        // The panel comes up after the settings window, saying what to choose.
        QVERIFY(!panel.isVisible());
        QTRY_VERIFY(panel.isVisible());
        QVERIFY(child<QLabel>(panel, "gameFolderHint")->isVisible());
        QCOMPARE(child<QLabel>(panel, "gameFolderHint")->text(),
                 QStringLiteral(
                     "Choose the Medal of Honor folder that holds the dedicated server mohaas_server."));
        QCOMPARE(child<QLabel>(f.settingsWindow(), "statusMessage")->text(),
                 QStringLiteral("No valid game folder in preferences."));
        QVERIFY(f.dialogs.alerts.isEmpty());

        // Choosing a folder that holds the server takes the hints away and readies the launch.
        const QString chosen = f.dir.filePath(QStringLiteral("Games/Spearhead"));
        // Installed without its "main" folder: the executable alone makes the folder acceptable.
        QVERIFY(installSimulatedServer(chosen, {.mainFolder = false}));
        // The recording dialogs hand this name to the folder chooser that the Browse button opens,
        // so it has to be set before the click.
        f.dialogs.setNextFileName(chosen);
        child<QPushButton>(panel, "browseButton")->click();
        QVERIFY(f.dialogs.alerts.isEmpty());
        QVERIFY(!child<QLabel>(panel, "gameFolderHint")->isVisible());
        QVERIFY(child<QLabel>(f.settingsWindow(), "mapsHint")->isHidden());
        QVERIFY(child<QPushButton>(f.settingsWindow(), "launchButton")->isEnabled());

        // Later starts report a folder that has lost its server as before.
        QFile::remove(GameFolderCheck::executablePath(chosen));
        // The preferences now exist, so this is no longer a first start, and the same missing
        // server that was politely asked for before is reported with an alert.
        f.restart();
        f.app->start();
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("Dedicated server executable missing")});
    }

    void storedOffTurnsTheBoxOff_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        // Of the stored texts tried here, just "1" means on; a word such as "yes" reads as off.
        QTest::newRow("yes") << "yes" << false;
    }
    void storedOffTurnsTheBoxOff() {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        Fixture f;
        Preferences(f.prefsFile).setValue(QStringLiteral("autoUpdateCheck"), stored);
        f.app->start();
        QCOMPARE(child<QCheckBox>(f.app->prefsPanel(), "autoUpdateCheck")->isChecked(), on);
        // Starting and building the panel leaves the stored text as it was, even "yes". Only the
        // click writes, and it writes the opposite of what was shown: "1" after "yes".
        QCOMPARE(*Preferences(f.prefsFile).value(QStringLiteral("autoUpdateCheck")), stored);
        child<QCheckBox>(f.app->prefsPanel(), "autoUpdateCheck")->click();
        QCOMPARE(*Preferences(f.prefsFile).value(QStringLiteral("autoUpdateCheck")),
                 on ? QStringLiteral("0") : QStringLiteral("1"));
    }

    void autoStartDocumentLaunches() {
        Fixture f;
        const QString path = f.writeDocument(QStringLiteral("AutoStart.MRVSRV"), sampleSettings());
        // Both requests come before start(), so they are held. The second replaces the first,
        // whose file does not exist.
        f.doc().openFile(f.documentPath(QStringLiteral("ignored.mrvsrv"))); // the last request wins
        f.app->openFile(path);
        // Nothing is shown while the start-up holds the request.
        QVERIFY(!f.app->mainWindow().isVisible());
        // start() loads the held document and, because its name contains "autostart" in some mix
        // of capitals and the folder is ready, launches at once.
        f.app->start();
        QCOMPARE(f.doc().currentFile(), path);
        QCOMPARE(shownTitle(f.app->mainWindow()), QStringLiteral("AutoStart.MRVSRV"));
        QCOMPARE(f.logLines.last(), QStringLiteral("Auto-launching now."));
        // A run is in progress from the launch on, but isRunning() turns true only after the
        // launch's wait, which needs the clock to move.
        QVERIFY(f.app->launchController().runInProgress());
        QVERIFY(f.waitUntil([&f] { return f.app->launchController().isRunning(); }));
        QTRY_COMPARE(child<QLabel>(f.settingsWindow(), "statusMessage")->text(),
                     QStringLiteral("The server is running."));

        // While it runs, a request to open a document is refused and changes nothing.
        f.dialogs.clear();
        // This document holds default settings, so finding "Sample Server" in the form afterwards
        // proves that nothing of it was loaded.
        const QString other = f.writeDocument(QStringLiteral("other.mrvsrv"), ServerSettings{});
        f.app->openFile(other);
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("Cannot open this file")});
        QCOMPARE(f.dialogs.alerts.at(0).message,
                 QStringLiteral("You cannot open a file while the server is running."));
        QCOMPARE(f.dialogs.alerts.at(0).buttons,
                 (QStringList{QStringLiteral("OK"), QStringLiteral("Online help")}));
        QVERIFY(f.dialogs.panelFolders.isEmpty());
        QCOMPARE(f.doc().currentFile(), path);
        QCOMPARE(f.app->form().read().serverName, QStringLiteral("Sample Server"));
        f.stopServer();
        QVERIFY(!f.app->launchController().runInProgress());
    }

    // The form's fields take no more than their limits, typed or pasted; a loaded document's longer
    // value is cut, and the next launch's console says so once.
    void fieldsHaveTheirLimits() {
        Fixture f;
        f.app->start();
        QWidget& window = f.app->mainWindow();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ServerSettings settings = sampleSettings();
        // The tail holds a quote and a command and lies beyond the limit: 300 letters are cut to
        // 79, so none of the tail can remain.
        settings.serverName = QString(300, u'x') + QStringLiteral("\";quit");
        f.doc().loadServerConfig(f.writeDocument(QStringLiteral("long.mrvsrv"), settings));
        QCOMPARE(f.app->form().read().serverName, QString(79, u'x'));
        const auto limits = textFieldLimits();
        // The limit is looked up by its pointer to member, so the expected line comes from the
        // same table as the program's and need not be spelled out here.
        const QString cutLine =
            documentValueCutLine(*std::find_if(limits.begin(), limits.end(), [](auto& limit) {
                return limit.field == &ServerSettings::serverName;
            }));
        QVERIFY(cutLine.contains(QStringLiteral("server name")));
        child<QPushButton>(f.settingsWindow(), "launchButton")->click();
        QVERIFY(f.waitUntil([&f] { return f.app->launchController().isRunning(); }));
        const QString console = f.app->launchController().currentRun()->console().snapshot();
        QCOMPARE(console.count(cutLine), 1);
        // The notice follows directly after the banner, before any output of the launch itself,
        // and the count above shows that it is not repeated.
        QVERIFY(console.startsWith(LaunchController::banner() + cutLine + u'\n'));
        f.stopServer();

        // Compares each field's own maximum with the table, so a new text field that is added to
        // the form without its limit fails here.
        for (const SettingsForm::TextField& field : f.app->form().textFields())
            QCOMPARE(field.edit->maxLength(), maximumLengthOf(field.field));
        QLineEdit* name = child<QLineEdit>(f.settingsWindow(), "serverName");
        name->setFocus();
        // With the old text selected, the first key replaces it. All 100 keys are then sent, and
        // the field stops at 79.
        name->selectAll();
        QTest::keyClicks(name, QString(100, u'n'));
        QCOMPARE(name->text(), QString(79, u'n'));
        // QPlainTextEdit has no maximum length of its own, unlike QLineEdit. The limit must
        // therefore hold against one large insertion as well as against single keys typed once the
        // text is full.
        QPlainTextEdit* messages = child<QPlainTextEdit>(f.settingsWindow(), "servMessText");
        const int messageLength = maximumLengthOf(&ServerSettings::servMessText);
        messages->setFocus();
        messages->insertPlainText(QString(messageLength + 500, u'm')); // as a paste puts it in
        QCOMPARE(messages->toPlainText().size(), messageLength);
        QTest::keyClicks(messages, QStringLiteral("more"));
        QCOMPARE(messages->toPlainText().size(), messageLength);
    }

    void repairedFolderDoesNotAutoLaunch() {
        // Mode 0644 makes the start-up check ask for a repair, and the queued "Yes" lets it
        // happen.
        Fixture f(false, 0644);
        const QString path = f.writeDocument(QStringLiteral("autostart.mrvsrv"), sampleSettings());
        f.app->openFile(path);
        f.dialogs.setNextAnswer(QStringLiteral("Yes"));
        f.app->start();
        QCOMPARE(f.dialogs.alertTitles(), (QStringList{QStringLiteral("mohaas_server is not executable"),
                                                       QStringLiteral("The fix worked")}));
        QCOMPARE(modeOf(GameFolderCheck::executablePath(f.game)), mode_t(0755));
        // The document is still loaded; only its launch is dropped. The check that repairs a
        // folder returns false, as checkResultOfOneCall() shows, and the document no longer counts
        // as an auto-start file, so the administrator launches by hand with the button that is now
        // enabled.
        QCOMPARE(f.doc().currentFile(), path);
        QVERIFY(!f.logLines.contains(QStringLiteral("Auto-launching now.")));
        QVERIFY(!f.app->launchController().runInProgress());
        QVERIFY(!f.doc().isAutoStartFile());
        QVERIFY(child<QPushButton>(f.settingsWindow(), "launchButton")->isEnabled());
    }

    void autoStartDocumentAfterStartUpOnlyLoads() {
        Fixture f;
        f.app->start();
        const QString path = f.writeDocument(QStringLiteral("AUTOSTART.mrvsrv"), sampleSettings());
        // The same kind of name as in autoStartDocumentLaunches(), but opened after start(): the
        // launch belongs to the start-up alone.
        f.app->openFile(path);
        QCOMPARE(f.doc().currentFile(), path);
        QVERIFY(!f.app->launchController().runInProgress());
        QVERIFY(!f.logLines.contains(QStringLiteral("Auto-launching now.")));
    }

    void advertisementIsAPreference() {
        Fixture f;
        f.app->start();
        // On unless turned off, and kept outside the documents.
        QCheckBox* box = child<QCheckBox>(f.settingsWindow(), "advertise");
        QVERIFY(box->isChecked());
        box->click();
        // A new Preferences object reads the file, which shows that the click was stored at once.
        // The next check shows that this box does not mark the configuration as edited.
        QCOMPARE(Preferences(f.prefsFile).value(QStringLiteral("advertise")),
                 std::optional<QString>(QStringLiteral("0")));
        QVERIFY(!Preferences(f.prefsFile).advertise());
        QVERIFY(!f.doc().isServerEdited());
        f.restart();
        f.app->start();
        QVERIFY(!child<QCheckBox>(f.settingsWindow(), "advertise")->isChecked());
        child<QCheckBox>(f.settingsWindow(), "advertise")->click();
        QCOMPARE(Preferences(f.prefsFile).value(QStringLiteral("advertise")),
                 std::optional<QString>(QStringLiteral("1")));
    }

    void openRecentAcrossStarts() {
        Fixture f;
        f.app->start();
        const QString first = f.writeDocument(QStringLiteral("first.mrvsrv"), sampleSettings());
        // The ampersand in this name matters in the menu, where a single one would mark a shortcut
        // letter and disappear.
        const QString second = f.writeDocument(QStringLiteral("second & more.mrvsrv"), sampleSettings());
        const QString third = f.documentPath(QStringLiteral("third.mrvsrv"));
        f.app->openFile(first);
        f.app->openFile(second);
        f.dialogs.setNextFileName(third);
        // Saving under a new name enters the list like opening does. The list grows to second,
        // first, then third, second, first; opening the first document again moves it to the front
        // and gives first, third, second.
        f.doc().saveAsFile();
        f.app->openFile(first); // opened again: first in the list, and only once
        const auto shown = [&f] {
            QMenu* menu = f.app->mainWindow().recentMenu();
            // The menu fills itself when it is about to show, so emitting the signal refreshes it
            // without opening a popup. The full path is taken from the tool tip because the
            // visible text carries a number and doubled ampersands.
            Q_EMIT menu->aboutToShow();
            QStringList paths;
            for (const QAction* action : menu->actions())
                if (!action->isSeparator() && action->objectName() != QLatin1String("clearRecentMenuItem"))
                    paths.append(action->toolTip());
            return paths;
        };
        QCOMPARE(shown(), (QStringList{first, third, second}));
        // Paths are stored in one value, one to a line, newest first.
        QCOMPARE(*Preferences(f.prefsFile).value(QStringLiteral("recentDocuments")),
                 QStringList({first, third, second}).join(u'\n'));

        // The next start lists the same documents; one deleted since is dropped when the menu opens.
        f.restart();
        f.app->start();
        QCOMPARE(shown(), (QStringList{first, third, second}));
        QVERIFY(QFile::remove(third));
        // Opening the menu also writes the shortened list back, so the deleted file does not
        // return at a later start.
        QCOMPARE(shown(), (QStringList{first, second}));
        QCOMPARE(*Preferences(f.prefsFile).value(QStringLiteral("recentDocuments")),
                 QStringList({first, second}).join(u'\n'));
        QMenu* menu = f.app->mainWindow().recentMenu();
        // The entry's number is its shortcut, hence "&2", and each ampersand of the path is
        // doubled so that it is shown.
        QCOMPARE(menu->actions().at(1)->text(),
                 QStringLiteral("&2 ") +
                     QDir::toNativeSeparators(second).replace(u'&', QStringLiteral("&&")));
        // Choosing one opens it.
        menu->actions().at(1)->trigger();
        QCOMPARE(f.doc().currentFile(), second);
        QCOMPARE(shown(), (QStringList{second, first}));

        // At most ten, newest first.
        QStringList opened;
        // Each new path is put in front, so the expected list is simply the first ten of twelve:
        // doc11 down to doc2. The documents opened earlier in the test fall off the end as well.
        for (int i = 0; i < 12; ++i) {
            opened.prepend(f.writeDocument(QStringLiteral("doc%1.mrvsrv").arg(i), sampleSettings()));
            f.app->openFile(opened.first());
        }
        QCOMPARE(shown(), opened.mid(0, 10));

        // Clear Menu empties it for good.
        QAction* clear = menu->findChild<QAction*>(QStringLiteral("clearRecentMenuItem"));
        QVERIFY(clear && clear->isEnabled());
        clear->trigger();
        QCOMPARE(shown(), QStringList{});
        QVERIFY(!clear->isEnabled());
        // Another start shows that the emptied list was stored and not just cleared from the menu.
        f.restart();
        f.app->start();
        QCOMPARE(shown(), QStringList{});
    }

    // Saves killed midway leave hidden copies, holding the rcon password, beside the documents
    // of Open Recent, the recovery file and the start-up script: the next start removes them.
    void leftOverCopiesAreRemovedAtStart() {
        Fixture f;
        f.app->start();
        const QString document = f.writeDocument(QStringLiteral("Saved.mrvsrv"), sampleSettings());
        // Opening the document puts it in Open Recent, which is how the next start knows that its
        // folder has to be searched.
        f.app->openFile(document);
        QVERIFY(QDir().mkpath(QFileInfo(recoveryFilePath()).path()));
        // Each name is a dot, the target's file name, ".morvane-" and six characters, and each
        // lies in the folder of the file it was meant to replace.
        const QStringList leftOvers{
            f.documentPath(QStringLiteral(".Saved.mrvsrv.morvane-a1B2c3")),
            f.game + QStringLiteral("/main/.mrvsrv.cfg.morvane-x9Y8z7"),
            QFileInfo(recoveryFilePath()).path() + QStringLiteral("/.recovery.mrvsrv.morvane-Q1w2E3"),
        };
        for (const QString& path : leftOvers) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("set rconPassword \"secret\"\n");
        }
        f.restart();
        f.app->start();
        for (const QString& path : leftOvers)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        // The clean-up must match the hidden names alone; the document lying beside them stays.
        QVERIFY(QFileInfo::exists(document));
    }

    void secondInstanceHandsItsDocumentOver() {
        Fixture f;
        SingleInstance first(f.dir.filePath(QStringLiteral("socket")));
        QVERIFY(first.listen());
        // The program is the context object, so the connection ends with it and the callback
        // cannot reach a destroyed program.
        connect(&first, &SingleInstance::pathsReceived, f.app.get(), [&f](const QStringList& paths) {
            for (const QString& path : paths)
                f.app->openFile(path);
        });
        f.app->start();
        const QString path = f.writeDocument(QStringLiteral("Handed.mrvsrv"), sampleSettings());
        // A second object on the same socket path plays the later start. It succeeds once the path
        // has been handed to the listening one; the document itself opens when events are
        // processed, hence the repeated check that follows.
        QVERIFY(SingleInstance(f.dir.filePath(QStringLiteral("socket"))).handOver({path}));
        QTRY_COMPARE(f.doc().currentFile(), path);
        QCOMPARE(shownTitle(f.app->mainWindow()), QStringLiteral("Handed.mrvsrv"));
    }

    void startedProgramHandsItsDocumentOver_data() {
        QTest::addColumn<bool>("serverRuns");
        QTest::newRow("idle") << false;
        QTest::newRow("server running") << true;
    }
    void startedProgramHandsItsDocumentOver() {
        QFETCH(bool, serverRuns);
        Fixture f;
        // Both instances find the same socket through the runtime folder, as two starts by one
        // user do.
        const QString runtime = f.dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        // The variable is changed for this process, where the first instance listens, and set
        // again in the child's environment below. The guard puts it back even when a check fails.
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const auto restore = qScopeGuard([&savedRuntime] { qputenv("XDG_RUNTIME_DIR", savedRuntime); });
        SingleInstance first;
        QVERIFY(first.listen());
        connect(&first, &SingleInstance::pathsReceived, f.app.get(), [&f](const QStringList& paths) {
            for (const QString& path : paths)
                f.app->openFile(path);
        });
        QString before;
        if (serverRuns) {
            // An auto-start document is the shortest way to a running server: it launches inside
            // start().
            before = f.writeDocument(QStringLiteral("autostart.mrvsrv"), sampleSettings());
            f.app->openFile(before);
        }
        f.app->start();
        if (serverRuns)
            QVERIFY(f.waitUntil([&f] { return f.app->launchController().isRunning(); }));
        f.dialogs.clear();

        ServerSettings handed = sampleSettings();
        // This name differs from the sample's, so the form shows which of the two documents it
        // holds.
        handed.serverName = QStringLiteral("Handed Over");
        const QString path = f.writeDocument(QStringLiteral("Handed.mrvsrv"), handed);
        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        second.setProcessEnvironment(environment);
        // A path relative to the second start's own folder.
        second.setWorkingDirectory(f.dir.path());
        second.start(QStringLiteral(MORVANE_EXECUTABLE), {QStringLiteral("Handed.mrvsrv")});
        QVERIFY(second.waitForStarted());
        // Kills a child that is still running when a check fails, so that it does not outlive the
        // test.
        const auto cleanUp = qScopeGuard([&second] {
            if (second.state() != QProcess::NotRunning) {
                second.kill();
                second.waitForFinished();
            }
        });
        // The second start ends on its own once the running instance took the path.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // With a server running the hand-over itself still succeeds, as the exit code shows, but
        // the document is refused with an alert and the earlier one stays open.
        if (serverRuns) {
            QTRY_COMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("Cannot open this file")});
            QCOMPARE(f.doc().currentFile(), before);
            QCOMPARE(f.app->form().read().serverName, QStringLiteral("Sample Server"));
            f.stopServer();
        } else {
            QTRY_COMPARE(f.doc().currentFile(), path);
            QCOMPARE(shownTitle(f.app->mainWindow()), QStringLiteral("Handed.mrvsrv"));
            QCOMPARE(f.app->form().read().serverName, QStringLiteral("Handed Over"));
            QVERIFY(f.dialogs.alerts.isEmpty());
        }
    }

    // A fresh start has nothing unsaved, whatever the start-up itself wrote into the form.
    void startShowsNoModifiedMark_data() {
        QTest::addColumn<bool>("firstStart");
        QTest::newRow("first start, no game folder") << true;
        QTest::newRow("ready game folder") << false;
    }
    void startShowsNoModifiedMark() {
        QFETCH(bool, firstStart);
        Fixture f(firstStart);
        f.app->start();
        QVERIFY(!f.doc().isServerEdited());
        QVERIFY(!f.app->mainWindow().isWindowModified());
        // An edit made by hand shows that the mark does work, so its absence above means
        // something.
        child<QLineEdit>(f.settingsWindow(), "serverName")->setText(QStringLiteral("Edited"));
        QVERIFY(f.app->mainWindow().isWindowModified());
    }

    void exitWithUnchangedContent() {
        Fixture f;
        f.app->start();
        // An empty start-up script stands for one left by an earlier run; ending the program must
        // remove it.
        const QString script = f.game + QStringLiteral("/main/mrvsrv.cfg");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        f.dialogs.clear();
        f.badges.clear();
        f.app->terminate();
        QVERIFY(f.dialogs.alerts.isEmpty());
        QVERIFY(!QFile::exists(script));
        Preferences prefs(f.prefsFile);
        // Both window frames are stored at exit, including that of the management window, which
        // was not opened in this test.
        QVERIFY(!prefs.frame(QStringLiteral("winMain")).isEmpty());
        QVERIFY(!prefs.frame(QStringLiteral("winManagement")).isEmpty());
        // No player was ever counted: the launcher has nothing to take back.
        QVERIFY(f.badges.isEmpty());
        // Ending twice must be harmless, since a quit and a signal can both lead here.
        f.app->terminate(); // once only
        QVERIFY(f.badges.isEmpty());
    }

    // The first picture waits for nothing it does not show: the icon's picture is drawn once the
    // settings window is up (and never covers a count shown before it), the other tabs' pages
    // are not yet laid out in their scroll areas, and the console's font is not looked up until
    // the management window shows.
    void firstPictureLeavesTheUnseenForLater() {
        const QImage plain = Badge::badgeImage(0);
        const QImage three = Badge::badgeImage(3);
        // The two rounds differ in whether a count arrives before the first paint. The icon is set
        // once in both, with the plain picture or with the one for three players.
        for (const bool countFirst : {false, true}) {
            Fixture f;
            // Watched before the program watches it, this runs after the program's own work that
            // waits for the first paint.
            bool painted = false;
            callAfterFirstPaint(f.app->mainWindow(), [&painted] { painted = true; });
            f.app->start();
            QVERIFY(f.icons.isEmpty());
            // The map scan reads the game folder's archives only after the first paint.
            QVERIFY(f.app->rotationEditor().availableMapList().isEmpty());
            if (countFirst)
                f.app->mainController().updateApplicationBadge(3);
            QTRY_VERIFY(painted);
            // Exactly one picture: when a count came first, the start-up's plain picture must
            // neither precede nor replace it.
            QCOMPARE(f.icons.size(), 1);
            QCOMPARE(f.icons.first(), countFirst ? three : plain);
            QVERIFY(!f.app->rotationEditor().availableMapList().isEmpty());

            QTabWidget& tabs = *child<QTabWidget>(f.settingsWindow(), "settingsTabs");
            for (int tab = 0; tab < tabs.count(); ++tab) {
                auto* page = qobject_cast<QScrollArea*>(tabs.widget(tab));
                QVERIFY(page);
                // Each tab holds a scroll area from the start, but just the current one has its
                // page inside.
                QCOMPARE(page->widget() != nullptr, tab == tabs.currentIndex());
            }
            // Any tab that is not current will do, so the test does not depend on which one is
            // shown first.
            const int other = tabs.currentIndex() == 0 ? 1 : 0;
            tabs.setCurrentIndex(other);
            QVERIFY(qobject_cast<QScrollArea*>(tabs.widget(other))->widget());

            // The tables get their models when they first show.
            QTableView* tables[] = {child<QTableView>(f.settingsWindow(), "availableMaps"),
                                    child<QTableView>(f.settingsWindow(), "selectedMaps"),
                                    child<QTableView>(f.settingsWindow(), "bannedList"),
                                    child<QTableView>(f.app->managementWindow(), "playerTable")};
            // Checked before any of these tables has been on screen, including the two on the maps
            // page.
            for (const QTableView* table : tables)
                QVERIFY(!table->model());
            // Showing the page is what attaches the models, and the rotation's model must then
            // have a row for each map already in the list.
            showPageOf(f.app->mainWindow(), *child<QWidget>(f.settingsWindow(), "mapsTab"));
            QVERIFY(child<QTableView>(f.settingsWindow(), "availableMaps")->model() &&
                    child<QTableView>(f.settingsWindow(), "selectedMaps")->model());
            QCOMPARE(child<QTableView>(f.settingsWindow(), "selectedMaps")->model()->rowCount(),
                     f.app->rotationEditor().selectedMapArray().size());
            showPageOf(f.app->mainWindow(), *child<QWidget>(f.settingsWindow(), "banTab"));
            QVERIFY(child<QTableView>(f.settingsWindow(), "bannedList")->model());

            QPlainTextEdit& console = *child<QPlainTextEdit>(f.app->managementWindow(), "consoleOutput");
            // The font changes with show(), so the two checks around it have to keep their order.
            QVERIFY(!console.font().fixedPitch());
            f.app->managementWindow().show();
            QVERIFY(console.font().fixedPitch());
            QVERIFY(child<QTableView>(f.app->managementWindow(), "playerTable")->model());
            f.app->managementWindow().hide();
        }
    }

    void launcherIsToldOnlyOfChanges() {
        Fixture f;
        f.app->start();
        for (int count : {3, 3, 5, 0, 0})
            f.app->mainController().updateApplicationBadge(count);
        // Repeated counts are dropped: 3, 3, 5, 0, 0 tells the launcher 3, 5, 0.
        QCOMPARE(f.badges, (QList<int>{3, 5, 0}));
        f.app->mainController().updateApplicationBadge(2);
        f.app->terminate();
        // The exit takes back a count that is still shown, so the 2 is followed by a 0. Had the
        // last count been 0, nothing more would be sent, as exitWithUnchangedContent() shows for a
        // program that counted nobody.
        QCOMPARE(f.badges, (QList<int>{3, 5, 0, 2, 0}));
    }

    void terminationSignalEndsTheProgramThroughTheExitSequence() {
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config"));
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        const QString game = dir.filePath(QStringLiteral("game"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(installSimulatedServer(game));
        const QString script = game + QStringLiteral("/main/mrvsrv.cfg");
        QFile left(script);
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        // The child uses its normal settings path below the configuration folder that it is given
        // in its environment, so the file has to lie exactly there.
        const QString prefsFile = config + QStringLiteral("/MORV/Morvane.conf");
        {
            Preferences prefs(prefsFile);
            prefs.setValue(QStringLiteral("gameAppPath"), game);
            prefs.setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("0"));
            prefs.setValue(QStringLiteral("serverID"), QString());
            // Writes the values to disk before the child process starts and reads them.
            prefs.sync();
        }

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(MORVANE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        const auto cleanUp = qScopeGuard([&program] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
        });
        // The socket for later starts exists once the program answers signals.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(runtime).entryList(QDir::System | QDir::NoDotAndDotDot).isEmpty(),
                                 20000);
        // On Unix this sends SIGTERM. Its default action would show as a crash exit, leave the
        // script in place and store no frames, so the checks below tell a handled signal from an
        // unhandled one.
        program.terminate();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!QFile::exists(script));
        Preferences prefs(prefsFile);
        QVERIFY(!prefs.frame(QStringLiteral("winMain")).isEmpty());
        QVERIFY(!prefs.frame(QStringLiteral("winManagement")).isEmpty());
    }

    void framesComeBackAtTheNextStart() {
        Fixture f;
        f.app->start();
        // Frames are stored by terminate() and applied by the next start(), so both calls are
        // needed around the restart.
        f.app->mainWindow().setGeometry(QRect(40, 60, 700, 500));
        f.app->managementWindow().setGeometry(QRect(120, 90, 600, 450));
        f.app->terminate();
        f.restart();
        f.app->start();
        QCOMPARE(f.app->mainWindow().geometry(), QRect(40, 60, 700, 500));
        QCOMPARE(f.app->managementWindow().geometry(), QRect(120, 90, 600, 450));

        // A frame kept from a larger screen comes back fitted onto this one (800 x 600).
        f.app->mainWindow().setGeometry(QRect(300, 200, 1200, 900));
        f.app->terminate();
        f.restart();
        f.app->start();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The stored 1200 by 900 window cannot fit, so it must shrink as well as move. The frame
        // is compared and not just the content, because the title bar has to be reachable too.
        QVERIFY(screen.contains(f.app->mainWindow().frameGeometry()));
    }

    void exitWhileAServerRunsStopsItFirst() {
        Fixture f;
        f.app->start();
        child<QPushButton>(f.settingsWindow(), "launchButton")->click();
        QVERIFY(f.waitUntil([&f] { return f.app->launchController().isRunning(); }));
        f.dialogs.clear();
        // The exit waits for the run's end in its own event loop; the clock moves from there.
        QTimer::singleShot(0, f.app.get(), [&f] {
            f.waitUntil([&f] { return !f.app->launchController().runInProgress(); });
        });
        f.app->terminate();
        QVERIFY(!f.app->launchController().runInProgress());
        QVERIFY(f.dialogs.alerts.isEmpty()); // neither the players question nor a save question
        QVERIFY(!QFile::exists(f.game + QStringLiteral("/main/mrvsrv.cfg")));
        QVERIFY(!Preferences(f.prefsFile).frame(QStringLiteral("winManagement")).isEmpty());
    }

    void closingTheMainWindowEndsTheProgramWithTheFormInView() {
        // Two steps end the program here: closing the window ends the event loop, and terminate()
        // then runs the exit sequence. The answer given in the first must hold for the second.
        Fixture f;
        f.app->start();
        child<QLineEdit>(f.settingsWindow(), "serverName")->setText(QStringLiteral("Changed"));
        f.dialogs.clear();
        f.dialogs.setNextAnswer(QStringLiteral("No"));
        // The window's close button asks with the window on screen, then ends the event loop; the
        // exit sequence that follows does not ask again.
        QTimer::singleShot(0, &f.app->mainWindow(), [&f] { f.app->mainWindow().close(); });
        QTimer guard; // ends the loop should the close not, so the test cannot hang
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        guard.start(5000);
        // Zero means that the close ended the loop; the guard would end it with 1.
        QCOMPARE(QCoreApplication::exec(), 0);
        guard.stop();
        QVERIFY(f.app->mainWindow().isVisible());
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("Server configuration changed")});
        f.app->terminate();
        // The same one title as before the call: no second question was asked.
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("Server configuration changed")});
    }

    // The question of Quit, New, Open and a handed-over document: Cancel, and a save that did not
    // happen after "Yes", keep the edited configuration and call the operation off.
    void saveQuestionCanCallTheOperationOff_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("savePanel"); // the name chosen in the save panel; empty: cancelled
        QTest::addColumn<bool>("goesOn");
        // Each row names the operation, the answer to the save question, the name for the save
        // panel and whether the operation goes on. A name in a folder that does not exist makes
        // the save fail.
        QTest::newRow("quit, cancel") << "quit"
                                      << "Cancel"
                                      << "" << false;
        QTest::newRow("quit, no") << "quit"
                                  << "No"
                                  << "" << true;
        QTest::newRow("quit, yes, save fails") << "quit"
                                               << "Yes"
                                               << "no such folder/x" << false;
        QTest::newRow("quit, yes, saved") << "quit"
                                          << "Yes"
                                          << "Saved" << true;
        QTest::newRow("new, cancel") << "new"
                                     << "Cancel"
                                     << "" << false;
        QTest::newRow("new, yes, panel cancelled") << "new"
                                                   << "Yes"
                                                   << "" << false;
        QTest::newRow("new, no") << "new"
                                 << "No"
                                 << "" << true;
        QTest::newRow("open, cancel") << "open"
                                      << "Cancel"
                                      << "" << false;
        QTest::newRow("open, yes, save fails") << "open"
                                               << "Yes"
                                               << "no such folder/x" << false;
        QTest::newRow("handed over, cancel") << "handed"
                                             << "Cancel"
                                             << "" << false;
        QTest::newRow("handed over, no") << "handed"
                                         << "No"
                                         << "" << true;
    }
    void saveQuestionCanCallTheOperationOff() {
        QFETCH(QString, operation);
        QFETCH(QString, answer);
        QFETCH(QString, savePanel);
        QFETCH(bool, goesOn);
        Fixture f;
        f.app->start();
        const QString other = f.writeDocument(QStringLiteral("other.mrvsrv"), sampleSettings());
        child<QLineEdit>(f.settingsWindow(), "serverName")->setText(QStringLiteral("Edited"));
        f.dialogs.clear();
        f.dialogs.setNextAnswer(answer);
        // File names are used in the order in which they are queued. A save panel comes before the
        // open panel, so its name, or an empty one for a cancelled panel, is queued first.
        if (!savePanel.isEmpty())
            f.dialogs.setNextFileName(f.documentPath(savePanel));
        else if (answer == QLatin1String("Yes"))
            f.dialogs.setNextFileName(QString()); // the save panel is cancelled
        // Queued even in the rows that call the opening off, so a panel that came up wrongly would
        // find a file and the later checks would notice.
        if (operation == QLatin1String("open"))
            f.dialogs.setNextFileName(other);
        f.dialogs.setNextAnswer(QStringLiteral("OK")); // a failed save's alert

        if (operation == QLatin1String("quit")) {
            // The action runs inside the event loop started below, since a quit has to have a loop
            // to end.
            QTimer::singleShot(0, &f.app->mainWindow(),
                               [&f] { child<QAction>(f.settingsWindow(), "quitMenuItem")->trigger(); });
            // Only a quit ends the loop; otherwise the guard does, a moment later.
            QTimer guard;
            guard.setSingleShot(true);
            connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
            guard.start(300);
            // The loop ends with 0 when the quit went through and with 1 when the guard's 300
            // milliseconds ran out, which is the expected end after a cancelled quit.
            QCOMPARE(QCoreApplication::exec() == 0, goesOn);
        } else if (operation == QLatin1String("new")) {
            child<QAction>(f.settingsWindow(), "fileNewMenuItem")->trigger();
        } else if (operation == QLatin1String("open")) {
            child<QAction>(f.settingsWindow(), "fileOpenMenuItem")->trigger();
        } else {
            f.app->openFile(other);
        }

        QCOMPARE(f.dialogs.alertTitles().first(), QStringLiteral("Server configuration changed"));
        QCOMPARE(f.dialogs.alerts.first().buttons,
                 (QStringList{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")}));
        // Called off means that everything is as before: the edit, its unsaved state, the untitled
        // document and the title.
        if (!goesOn) {
            QCOMPARE(f.app->form().read().serverName, QStringLiteral("Edited"));
            QVERIFY(f.doc().isServerEdited());
            QVERIFY(f.doc().currentFile().isEmpty());
            QCOMPARE(shownTitle(f.app->mainWindow()), QStringLiteral("MORV Spearhead"));
            // Neither the open panel nor a second question.
            QCOMPARE(f.dialogs.openSuffixes, QStringList{});
            QCOMPARE(f.dialogs.alertTitles().count(QStringLiteral("Server configuration changed")), 1);
        } else if (operation == QLatin1String("new")) {
            QCOMPARE(f.app->form().read().serverName, QStringLiteral("Linux power server"));
        } else if (operation == QLatin1String("handed")) {
            QCOMPARE(f.doc().currentFile(), other);
        }
        if (operation == QLatin1String("quit")) {
            // The exit sequence that follows a quit, or the end of the program at a signal after a
            // cancelled one, asks only what it has not been told.
            f.dialogs.clear();
            f.dialogs.setNextAnswer(QStringLiteral("No"));
            f.app->terminate();
            // A quit that went on has its answer, so terminate() asks nothing. After a cancelled
            // quit, or one whose save failed, the question comes again, now without Cancel because
            // the program ends in any case.
            QCOMPARE(f.dialogs.alerts.size(), goesOn ? 0 : 1);
            if (!goesOn)
                QCOMPARE(f.dialogs.alerts.first().buttons,
                         (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
        }
    }

    void exitWithEditsAsks() {
        Fixture f;
        f.app->start();
        child<QLineEdit>(f.settingsWindow(), "serverName")->setText(QStringLiteral("Changed"));
        f.dialogs.clear();
        f.dialogs.setNextAnswer(QStringLiteral("No"));
        // Called without a quit or a closed window before it, the exit sequence asks by itself. It
        // offers Yes and No but no Cancel.
        f.app->terminate();
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("Server configuration changed")});
        QCOMPARE(f.dialogs.alerts.at(0).message, QStringLiteral("Would you like to save your changes?"));
        QCOMPARE(f.dialogs.alerts.at(0).buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
        QCOMPARE(f.dialogs.beeps, 1);
    }

    // A restored copy goes back to its own document, and a document nobody edited is not kept.
    void recoveryRemembersTheDocument() {
        Fixture f;
        f.app->start();
        ServerSettings settings = sampleSettings();
        // The sample has messages turned off, which disables the text box; it could not take the
        // focus below.
        settings.enableServMess = true;
        settings.servMessText = QStringLiteral("See http://maps.example//new\n\nBye");
        const QString path = f.writeDocument(QStringLiteral("Kept Server.mrvsrv"), settings);
        f.doc().loadServerConfig(path);
        // Passing through the messages tidies them as the launch does, which is no edit.
        QWidget& window = f.app->mainWindow();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        child<QPlainTextEdit>(f.settingsWindow(), "servMessText")->setFocus();
        QTRY_VERIFY(child<QPlainTextEdit>(f.settingsWindow(), "servMessText")->hasFocus());
        // Leaving the box is what applies the message rule: the empty line goes and the last line
        // gets its line end. The double slash inside the address stays.
        child<QLineEdit>(f.settingsWindow(), "serverHours")->setFocus();
        QTRY_VERIFY(!child<QPlainTextEdit>(f.settingsWindow(), "servMessText")->hasFocus());
        QCOMPARE(child<QPlainTextEdit>(f.settingsWindow(), "servMessText")->toPlainText(),
                 QStringLiteral("See http://maps.example//new\nBye\n"));
        QVERIFY(!window.isWindowModified());
        f.app->endUnattended();
        f.app->terminate();
        // The tidied text differs from the file's, but no one edited it, so an unattended end
        // leaves no recovery file.
        QVERIFY(!recoveryFileTime().has_value());

        f.restart();
        f.app->start();
        f.doc().loadServerConfig(path);
        child<QLineEdit>(f.settingsWindow(), "serverName")->setText(QStringLiteral("Edited, not saved"));
        // This time a real edit was made. endUnattended() writes the recovery copy, and
        // terminate() after it completes the exit.
        f.app->endUnattended();
        f.app->terminate();
        QVERIFY(recoveryFileTime().has_value());

        f.restart();
        f.dialogs.clear();
        // Queued before start(), because the offer is made during the start-up.
        f.dialogs.setNextAnswer(QStringLiteral("Restore"));
        f.app->start();
        QCOMPARE(f.dialogs.alerts.size(), 1);
        QCOMPARE(
            f.dialogs.alerts.at(0).message,
            QStringLiteral("The program was ended while the configuration \"Kept Server.mrvsrv\" (%1) had "
                           "changes that were not saved. Once restored, Save puts them there.")
                .arg(path));
        // The recovery copy remembers which document it came from, so title and file return to it
        // while the window stays marked as modified.
        QCOMPARE(f.doc().currentFile(), path);
        QCOMPARE(shownTitle(f.app->mainWindow()), QStringLiteral("Kept Server.mrvsrv"));
        QVERIFY(f.app->mainWindow().isWindowModified());
        f.dialogs.clear();
        f.doc().saveFile();
        // No name was asked for: the save went straight to the remembered file, and the reading
        // below finds the recovered edit in it.
        QVERIFY(f.dialogs.proposedNames.isEmpty());
        QVERIFY(!f.app->mainWindow().isWindowModified());
        const std::optional<LoadedDocument> saved = readConfigDocumentFile(path);
        QVERIFY(saved);
        QCOMPARE(saved->string(QStringLiteral("serverName")), QStringLiteral("Edited, not saved"));
    }

    // IPv6 is OpenMoHAA's: with the Spearhead server the box is off limits and says why, and what
    // the document holds stays.
    void ipv6FollowsTheEngine() {
        Fixture f;
        f.app->start();
        QCheckBox& ipv6 = *child<QCheckBox>(f.settingsWindow(), "enableIPv6");
        QVERIFY(!ipv6.isEnabled());
        QVERIFY(ipv6.toolTip().startsWith(QStringLiteral("mohaas_server has no IPv6")));

        // The two engines differ by the executable in the folder, so one file is exchanged for the
        // other and the folder is checked again without a restart.
        QVERIFY(QFile::remove(GameFolderCheck::executablePath(f.game)));
        QVERIFY(installSimulatedServer(f.game, {.program = QStringLiteral("omohaaded")}));
        QVERIFY(f.doc().checkCurrentGameFolder());
        QVERIFY(ipv6.isEnabled());
        QCOMPARE(ipv6.toolTip(), QStringLiteral("omohaaded also listens on IPv6, at the network port."));
        // Enabling the box is not an edit, but ticking it is, as the next checks show.
        QVERIFY(!f.app->mainWindow().isWindowModified());
        ipv6.click();
        QVERIFY(f.app->form().read().enableIPv6);
        QVERIFY(f.app->mainWindow().isWindowModified());
        // The network defaults also cover this box and untick it.
        child<QPushButton>(f.settingsWindow(), "networkDefaultsButton")->click();
        QVERIFY(!ipv6.isChecked());
    }

    // Ctrl+Q is the same Quit in the management window, which has no File menu.
    void quitFromTheManagementWindow() {
        Fixture f;
        f.app->start();
        child<QLineEdit>(f.settingsWindow(), "serverName")->setText(QStringLiteral("Edited"));
        ManagementWindow& management = f.app->managementWindow();
        management.show();
        management.activateWindow();
        // A key press reaches a shortcut only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&management));
        f.dialogs.clear();
        f.dialogs.setNextAnswer(QStringLiteral("Cancel"));
        // The question shows that the shortcut runs the same guarded quit as the File menu and
        // does not simply close the window.
        QTest::keyClick(&management, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("Server configuration changed")});
        // Cancel calls the quit off: the program and its edits are still there.
        QCOMPARE(f.app->form().read().serverName, QStringLiteral("Edited"));
    }

    void unattendedEndKeepsEditsForTheNextStart() {
        Fixture f;
        f.app->start();
        child<QLineEdit>(f.settingsWindow(), "serverName")->setText(QStringLiteral("Kept for later"));
        f.dialogs.clear();
        // A signal or logout: nobody answers, and nothing may be lost.
        f.app->endUnattended();
        f.app->terminate();
        QVERIFY(f.dialogs.alerts.isEmpty());
        QVERIFY(recoveryFileTime().has_value());

        f.restart();
        f.dialogs.clear();
        // Without a document of its own, the recovered configuration stays untitled;
        // recoveryRemembersTheDocument() covers the case of a named one.
        f.dialogs.setNextAnswer(QStringLiteral("Restore"));
        f.app->start();
        QCOMPARE(f.dialogs.alerts.size(), 1);
        QVERIFY(f.dialogs.alerts.at(0).title.startsWith(
            QStringLiteral("Restore the unsaved configuration from ")));
        QCOMPARE(f.dialogs.alerts.at(0).buttons,
                 (QStringList{QStringLiteral("Restore"), QStringLiteral("Discard")}));
        QCOMPARE(child<QLineEdit>(f.settingsWindow(), "serverName")->text(),
                 QStringLiteral("Kept for later"));
        // The restored edits belong to no file and are still unsaved; the offer is made once.
        QVERIFY(f.app->mainWindow().isWindowModified());
        // The file goes as soon as it has been restored, so a second start would not offer it
        // again. From here on the edits exist in the form alone, which is why the exit asks about
        // them.
        QVERIFY(!recoveryFileTime().has_value());
        f.dialogs.clear();
        f.dialogs.setNextAnswer(QStringLiteral("No"));
        f.app->terminate();
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("Server configuration changed")});
    }

    void serverLogsAndCrashRestartPreference() {
        Fixture f;
        f.app->start();
        f.dialogs.clear();
        child<QAction>(f.settingsWindow(), "serverLogsMenuItem")->trigger();
        // The action opens the folder in the system's file manager. The folder exists afterwards
        // even if no server has ever logged anything.
        QCOMPARE(f.dialogs.openedUrls, QList<QUrl>{QUrl::fromLocalFile(ConsoleLog::folderPath())});
        QVERIFY(QFileInfo(ConsoleLog::folderPath()).isDir());

        QCheckBox* restart = child<QCheckBox>(f.app->prefsPanel(), "restartCrashedServer");
        // Crash restart is on unless it was turned off; the click stores "0" at once, and the next
        // start reads it back.
        QVERIFY(restart->isChecked());
        restart->click();
        QCOMPARE(Preferences(f.prefsFile).value(QStringLiteral("restartCrashedServer")), QStringLiteral("0"));
        f.restart();
        f.app->start();
        QVERIFY(!child<QCheckBox>(f.app->prefsPanel(), "restartCrashedServer")->isChecked());
    }

    void gameFolderCheck_data() {
        // Mode 0 means that no server is put into the chosen folder, and an empty answer means
        // that no question is expected. Of these modes only 0755 is accepted as it is: 0777 brings
        // the same question as 0644, although it has every execute bit.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("status");
        const QString notExecutable = QStringLiteral("mohaas_server is not executable");
        QTest::newRow("missing") << 0 << false << "" << false
                                 << QStringList{QStringLiteral("Dedicated server executable missing")}
                                 << "mohaas_server is not here:"
                                 << "No valid game folder in preferences.";
        QTest::newRow("0644, no") << 0644 << false << "No" << false << QStringList{notExecutable}
                                  << "Medal of Honor game folder:"
                                  << "No valid executable in game folder.";
        QTest::newRow("0777, no") << 0777 << false << "No" << false << QStringList{notExecutable}
                                  << "Medal of Honor game folder:"
                                  << "No valid executable in game folder.";
        QTest::newRow("0644, repaired")
            << 0644 << false << "Yes" << true << QStringList{notExecutable, QStringLiteral("The fix worked")}
            << "Medal of Honor game folder:"
            << "The server is ready for launch.";
        QTest::newRow("0755 through a link")
            << 0755 << true << "" << true << QStringList{} << "Medal of Honor game folder:"
            << "The server is ready for launch.";
    }
    void gameFolderCheck() {
        QFETCH(int, mode);
        QFETCH(bool, link);
        QFETCH(QString, answer);
        QFETCH(bool, ready);
        QFETCH(QStringList, alerts);
        QFETCH(QString, label);
        QFETCH(QString, status);
        Fixture f;
        f.app->start();
        // The maps are scanned once the window has been painted.
        QTRY_VERIFY(!f.app->rotationEditor().availableMapArray().isEmpty());

        QTemporaryDir other;
        const QString folder = other.filePath(QStringLiteral("game"));
        QDir().mkpath(folder);
        if (mode != 0) {
            // For the link row the real executable lies in another folder and the chosen one holds
            // just a link to it.
            const QString real = link ? other.filePath(QStringLiteral("real")) : folder;
            installSimulatedServer(real, {.mode = mode_t(mode), .mainFolder = false});
            if (link)
                QFile::link(GameFolderCheck::executablePath(real), GameFolderCheck::executablePath(folder));
        }
        f.dialogs.clear();
        if (!answer.isEmpty())
            f.dialogs.setNextAnswer(answer);
        f.dialogs.setNextFileName(folder);
        child<QPushButton>(f.app->prefsPanel(), "browseButton")->click();

        QCOMPARE(child<QLineEdit>(f.app->prefsPanel(), "gameFolder")->text(), folder);
        // The chosen folder is stored even when it fails the check, so the panel shows what was
        // chosen together with what is wrong with it.
        QCOMPARE(*Preferences(f.prefsFile).value(QStringLiteral("gameAppPath")), folder);
        QCOMPARE(f.dialogs.alertTitles(), alerts);
        QLabel* folderText = child<QLabel>(f.app->prefsPanel(), "gameFolderText");
        QCOMPARE(folderText->text(), label);
        QCOMPARE(folderText->property("statusColour").value<QColor>(),
                 ready ? QColor(Qt::black) : QColor(Qt::red));
        QCOMPARE(child<QLabel>(f.settingsWindow(), "statusMessage")->text(), status);
        QCOMPARE(child<QLabel>(f.settingsWindow(), "statusMessage")->property("statusColour").value<QColor>(),
                 ready ? QColor(Qt::black) : QColor(Qt::red));
        QCOMPARE(child<QPushButton>(f.settingsWindow(), "launchButton")->isEnabled(), ready);
        QCOMPARE(child<QAction>(f.settingsWindow(), "launchMenuItem")->isEnabled(), ready);
        // A rotation of nine maps leaves neither add nor remove narrowed.
        for (QWidget* control :
             std::initializer_list<QWidget*>{child<QPushButton>(f.settingsWindow(), "addButton"),
                                             child<QPushButton>(f.settingsWindow(), "downButton"),
                                             child<QComboBox>(f.settingsWindow(), "gameType"),
                                             child<QPushButton>(f.settingsWindow(), "removeButton"),
                                             child<QPushButton>(f.settingsWindow(), "upButton"),
                                             child<QPushButton>(f.settingsWindow(), "refreshButton"),
                                             child<QPushButton>(f.settingsWindow(), "defaultButton")})
            QCOMPARE(control->isEnabled(), ready);
        // A folder that is not ready also loses its maps. The page has to be shown before the
        // header is read, because the table has no model until then.
        if (!ready) {
            QVERIFY(f.app->rotationEditor().availableMapArray().isEmpty());
            showPageOf(f.app->mainWindow(), *child<QWidget>(f.settingsWindow(), "mapsTab"));
            QCOMPARE(child<QTableView>(f.settingsWindow(), "availableMaps")
                         ->model()
                         ->headerData(0, Qt::Horizontal)
                         .toString(),
                     QStringLiteral("Available maps (0)"));
        }
    }

    void gameFolderAlerts_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QList<QStringList>>("buttons");
        // Counts one beep for each alert, so the repaired row expects two: the question and the
        // report of success.
        QTest::addColumn<int>("beeps");
        QTest::addColumn<bool>("help");
        // "Online help" is never the default: Return closes the alert.
        const QStringList missingButtons{QStringLiteral("Cancel"), QStringLiteral("Online help")};
        const QStringList fixButtons{QStringLiteral("Yes"), QStringLiteral("No"),
                                     QStringLiteral("Online help")};
        const QString missingMessage = QStringLiteral(
            "The dedicated server executable \"mohaas_server\" is not in the selected game folder.");
        const QString fixMessage = QStringLiteral("Would you like MORV to try and fix this?");
        QTest::newRow("missing, help")
            << 0 << QStringList{QStringLiteral("Online help")}
            << QStringList{QStringLiteral("Dedicated server executable missing")}
            << QStringList{missingMessage} << QList<QStringList>{missingButtons} << 1 << true;
        QTest::newRow("missing, cancel")
            << 0 << QStringList{QStringLiteral("Cancel")}
            << QStringList{QStringLiteral("Dedicated server executable missing")}
            << QStringList{missingMessage} << QList<QStringList>{missingButtons} << 1 << false;
        QTest::newRow("not executable, help")
            << 0644 << QStringList{QStringLiteral("Online help")}
            << QStringList{QStringLiteral("mohaas_server is not executable")} << QStringList{fixMessage}
            << QList<QStringList>{fixButtons} << 1 << true;
        QTest::newRow("not executable, fixed")
            << 0700 << QStringList{QStringLiteral("Yes"), QStringLiteral("OK")}
            << QStringList{QStringLiteral("mohaas_server is not executable"),
                           QStringLiteral("The fix worked")}
            << QStringList{fixMessage, QStringLiteral("Your mohaas_server is now executable.")}
            << QList<QStringList>{fixButtons, {QStringLiteral("OK")}} << 2 << false;
    }
    void gameFolderAlerts() {
        QFETCH(int, mode);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, messages);
        QFETCH(QList<QStringList>, buttons);
        QFETCH(int, beeps);
        QFETCH(bool, help);
        // The folder has its problem before the program starts, so the alerts come from the
        // start-up check and not from the chooser.
        Fixture f(false, mode_t(mode));
        // Answers are used up in the order given: in the last row "Yes" for the question, then
        // "OK" for the report.
        for (const QString& answer : answers)
            f.dialogs.setNextAnswer(answer);
        f.app->start();
        QCOMPARE(f.dialogs.alertTitles(), titles);
        // A problem warns, a question asks, a success informs.
        const QHash<QString, AlertKind> kinds{
            {QStringLiteral("Dedicated server executable missing"), AlertKind::Warning},
            {QStringLiteral("mohaas_server is not executable"), AlertKind::Question},
            {QStringLiteral("The fix worked"), AlertKind::Information}};
        for (qsizetype i = 0; i < titles.size(); ++i) {
            QCOMPARE(f.dialogs.alerts.at(i).message, messages.at(i));
            QCOMPARE(f.dialogs.alerts.at(i).buttons, buttons.at(i));
            QVERIFY(f.dialogs.alerts.at(i).kind == kinds.value(titles.at(i)));
        }
        QCOMPARE(f.dialogs.beeps, beeps);
        // Only the help button opens a page, and it is the one about the server executable.
        QCOMPARE(f.dialogs.openedUrls,
                 help ? QList<QUrl>{helpPageUrl(HelpTopic::ServerExecutable)} : QList<QUrl>{});
        // Two alerts occur only in the row where the repair worked, and that is the row where a
        // launch must be possible.
        QCOMPARE(child<QPushButton>(f.settingsWindow(), "launchButton")->isEnabled(), titles.size() == 2);
    }

    void checkResultOfOneCall_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("result");
        QTest::newRow("ready") << 0755 << "" << true;
        // A repaired folder gives false although it is now in order: the result tells whether this
        // call found it ready. The start-up relies on that, so a repair does not lead to an
        // unattended launch.
        QTest::newRow("repaired") << 0644 << "Yes" << false;
        QTest::newRow("0777 left") << 0777 << "No" << false;
    }
    void checkResultOfOneCall() {
        QFETCH(int, mode);
        QFETCH(QString, answer);
        QFETCH(bool, result);
        Fixture f;
        // Started with a good folder, so the changed permission is met first by the direct call
        // below.
        f.app->start();
        ::chmod(QFile::encodeName(GameFolderCheck::executablePath(f.game)).constData(), mode_t(mode));
        if (!answer.isEmpty())
            f.dialogs.setNextAnswer(answer);
        QCOMPARE(f.doc().checkCurrentGameFolder(), result);
    }

    void cancelledChooserKeepsTheFolder() {
        Fixture f;
        f.app->start();
        f.dialogs.clear();
        // No file name has been queued, so the chooser comes back cancelled.
        child<QPushButton>(f.app->prefsPanel(), "browseButton")->click();
        // The chooser opened at the current folder, and neither the field nor the readiness
        // changed.
        QCOMPARE(f.dialogs.panelFolders, QStringList{f.game});
        QCOMPARE(child<QLineEdit>(f.app->prefsPanel(), "gameFolder")->text(), f.game);
        QCOMPARE(child<QLabel>(f.settingsWindow(), "statusMessage")->text(),
                 QStringLiteral("The server is ready for launch."));
    }

    void saveThenOpenGivesEverythingBack() {
        Fixture f;
        f.app->start();
        const ServerSettings sample = sampleSettings();
        f.app->form().write(sample);
        f.dialogs.clear();
        // The name has no suffix; the saved file is expected with ".mrvsrv" added.
        f.dialogs.setNextFileName(f.documentPath(QStringLiteral("Saved")));
        child<QAction>(f.settingsWindow(), "fileSaveAsMenuItem")->trigger();
        const QString path = f.documentPath(QStringLiteral("Saved.mrvsrv"));
        QVERIFY(QFile::exists(path));
        QCOMPARE(shownTitle(f.app->mainWindow()), QStringLiteral("Saved.mrvsrv"));
        QVERIFY(!f.doc().isServerEdited());
        QVERIFY(!f.app->mainWindow().isWindowModified());

        // The form is reset in between, so that the values compared after opening must have come
        // from the file.
        child<QAction>(f.settingsWindow(), "fileNewMenuItem")->trigger(); // unedited: no question
        QVERIFY(f.dialogs.alerts.isEmpty());
        QCOMPARE(shownTitle(f.app->mainWindow()), QStringLiteral("MORV Spearhead"));
        QCOMPARE(f.app->form().read().serverName, QStringLiteral("Linux power server"));

        f.dialogs.setNextFileName(path);
        child<QAction>(f.settingsWindow(), "fileOpenMenuItem")->trigger();
        QVERIFY(f.dialogs.alerts.isEmpty());
        // Compares the whole settings object, including both bans, the label texts and the
        // rotation with its repeated map.
        QCOMPARE(f.app->form().read(), sample);
        // The ban list reaches the rest of the program as one text, its addresses separated by
        // blanks.
        QCOMPARE(f.app->bannedListString().get(), QStringLiteral("10.0.0.9 192.168.1.20"));
        QCOMPARE(child<ElidedLabel>(f.settingsWindow(), "serverNameLabel")->text(),
                 QStringLiteral("Sample Server"));
        QCOMPARE(shownTitle(f.app->mainWindow()), QStringLiteral("Saved.mrvsrv"));
        QVERIFY(!f.doc().checkDocumentEdited());
        QVERIFY(!f.app->mainWindow().isWindowModified());
        // Loaded switches set their controls.
        QVERIFY(!child<QPlainTextEdit>(f.settingsWindow(), "servMessText")->isEnabled());
        QVERIFY(!child<QCheckBox>(f.settingsWindow(), "setGameSpy")->isEnabled());
        QVERIFY(!child<QPushButton>(f.settingsWindow(), "addIPButton")->isEnabled());
        QVERIFY(!child<QLineEdit>(f.settingsWindow(), "ipAddress1")->isEnabled());

        // Save writes to the same file without a panel.
        f.dialogs.clear();
        child<QLineEdit>(f.settingsWindow(), "serverHours")->setText(QStringLiteral("mornings"));
        child<QAction>(f.settingsWindow(), "fileSaveMenuItem")->trigger();
        // An empty record of panels shows that the known file was used without asking.
        QVERIFY(f.dialogs.panelFolders.isEmpty());
        QCOMPARE(readConfigDocumentFile(path)->string(QStringLiteral("serverHours")),
                 std::optional<QString>(QStringLiteral("mornings")));
    }

    // A save that fails says so, with the file and the system's reason, and leaves the
    // configuration with the document it had.
    void failedSaveSaysWhyAndKeepsTheDocument_data() {
        QTest::addColumn<bool>("named");
        QTest::newRow("untitled, Save") << false;
        QTest::newRow("named, Save As") << true;
    }
    void failedSaveSaysWhyAndKeepsTheDocument() {
        QFETCH(bool, named);
        Fixture f;
        f.app->start();
        // An empty path stands for an untitled configuration, and the same value serves as the
        // expected current file after the failure.
        const QString before =
            named ? f.writeDocument(QStringLiteral("before.mrvsrv"), sampleSettings()) : QString();
        if (named)
            f.doc().loadServerConfig(before);
        const QString title = shownTitle(f.app->mainWindow());
        // An edit is needed so that the test can tell afterwards that it was neither saved nor
        // forgotten.
        child<QLineEdit>(f.settingsWindow(), "serverHours")->setText(QStringLiteral("never"));
        f.dialogs.clear();
        const QString failing = f.documentPath(QStringLiteral("no such folder/x.mrvsrv"));
        f.dialogs.setNextFileName(failing);
        (named ? child<QAction>(f.settingsWindow(), "fileSaveAsMenuItem")
               : child<QAction>(f.settingsWindow(), "fileSaveMenuItem"))
            ->trigger();

        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("This file could not be saved")});
        QCOMPARE(
            f.dialogs.alerts.at(0).message,
            QStringLiteral("The file \"%1\" could not be saved: No such file or directory.").arg(failing));
        QCOMPARE(f.dialogs.alerts.at(0).buttons,
                 (QStringList{QStringLiteral("OK"), QStringLiteral("Online help")}));
        QCOMPARE(f.dialogs.beeps, 1);
        QCOMPARE(f.doc().currentFile(), before);
        QCOMPARE(shownTitle(f.app->mainWindow()), title);
        // Still edited: a failed save must not clear the mark, or a later exit would drop the
        // change without asking.
        QVERIFY(f.doc().checkDocumentEdited());
        if (named)
            QCOMPARE(readConfigDocumentFile(before)->string(QStringLiteral("serverHours")),
                     std::optional<QString>(QStringLiteral("evenings")));
        // An untitled configuration asks for a name again; a named one saves to its own file.
        child<QAction>(f.settingsWindow(), "fileSaveMenuItem")->trigger();
        // The first panel belongs to the failed attempt. Saving again needs no panel for the named
        // document, which gives 1, but a second one for the untitled configuration, which gives 2.
        QCOMPARE(f.dialogs.panelFolders.size(), named ? 1 : 2);
    }

    void loading_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("other version")
            << "version" << QStringList{QStringLiteral("This file was saved with an older MRV version")}
            << true;
        QTest::newRow("plain text") << "text" << QStringList{QStringLiteral("This file cannot be opened")}
                                    << false;
        QTest::newRow("shared references")
            << "shared" << QStringList{QStringLiteral("This file cannot be opened")} << false;
        QTest::newRow("folder") << "folder" << QStringList{QStringLiteral("This file cannot be opened")}
                                << false;
        QTest::newRow("missing") << "missing" << QStringList{QStringLiteral("This file cannot be found")}
                                 << false;
        QTest::newRow("cancelled panel") << "cancel" << QStringList{} << false;
        // A password that is too short is reported, but the document is loaded all the same, so
        // the administrator can correct it in the form.
        QTest::newRow("short password")
            << "password" << QStringList{QStringLiteral("Your rcon password is too short")} << true;
    }
    void loading() {
        QFETCH(QString, kind);
        QFETCH(QStringList, alerts);
        QFETCH(bool, loaded);
        // Every row starts from an untitled default configuration, and a refused document has to
        // leave exactly that behind.
        Fixture f;
        f.app->start();
        const QString before = f.doc().currentFile();
        ServerSettings settings = sampleSettings();
        QString path = f.documentPath(QStringLiteral("doc.mrvsrv"));
        if (kind == QLatin1String("version"))
            f.writeDocument(QStringLiteral("doc.mrvsrv"), settings, QStringLiteral("1.4"));
        if (kind == QLatin1String("password")) {
            // Six characters are one too few: the rule asks for more than six.
            settings.setRconPass = QStringLiteral("123456");
            f.writeDocument(QStringLiteral("doc.mrvsrv"), settings);
        }
        if (kind == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("serverName = plain text\n");
        }
        if (kind == QLatin1String("shared"))
            QVERIFY(
                QFile::copy(QStringLiteral(MORVANE_TEST_DATA "/settings/shared-references.mrvsrv"), path));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        // A cancelled panel gives an empty path, which must load nothing and raise no alert.
        if (kind == QLatin1String("cancel"))
            path.clear();
        f.dialogs.clear();
        f.doc().loadServerConfig(path);
        QCOMPARE(f.dialogs.alertTitles(), alerts);
        QCOMPARE(f.app->form().read().serverName,
                 loaded ? QStringLiteral("Sample Server") : QStringLiteral("Linux power server"));
        QCOMPARE(f.doc().currentFile(), loaded ? path : before);
        QCOMPARE(shownTitle(f.app->mainWindow()),
                 loaded ? QStringLiteral("doc.mrvsrv") : QStringLiteral("MORV Spearhead"));
        if (kind == QLatin1String("version")) {
            QCOMPARE(f.dialogs.alerts.at(0).message,
                     QStringLiteral("Missing settings will be set to current values."));
            // A document from another version counts as edited right after loading, since saving
            // it would change its version and fill in what it lacked. The exit therefore asks
            // about it.
            QVERIFY(f.doc().isServerEdited());
            f.dialogs.clear();
            f.dialogs.setNextAnswer(QStringLiteral("No"));
            f.app->terminate();
            QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("Server configuration changed")});
        }
        if (kind == QLatin1String("text"))
            QCOMPARE(f.dialogs.alerts.at(0).buttons,
                     (QStringList{QStringLiteral("Cancel"), QStringLiteral("Online help")}));
        // Each says which file it is about.
        if (kind == QLatin1String("text") || kind == QLatin1String("folder"))
            QCOMPARE(
                f.dialogs.alerts.at(0).message,
                QStringLiteral("The file \"%1\" is not a server configuration document, or it is damaged.")
                    .arg(path));
        if (kind == QLatin1String("missing")) {
            QCOMPARE(f.dialogs.alerts.at(0).message,
                     QStringLiteral("The file \"%1\" does not exist.").arg(path));
            QCOMPARE(f.dialogs.alerts.at(0).buttons, QStringList{QStringLiteral("OK")});
        }
    }

    void autoStartNameInAnyCapitals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("autoStart");
        // The word may stand anywhere in the name and in any capitals, but it has to be unbroken:
        // "auto start" does not count.
        QTest::newRow("mixed") << "my aUtOsTaRt.MrVsRv" << true;
        QTest::newRow("plain") << "autostart.mrvsrv" << true;
        QTest::newRow("other") << "auto start.mrvsrv" << false;
    }
    void autoStartNameInAnyCapitals() {
        QFETCH(QString, name);
        QFETCH(bool, autoStart);
        Fixture f;
        f.app->start();
        f.doc().loadServerConfig(f.writeDocument(name, sampleSettings()));
        QCOMPARE(f.doc().isAutoStartFile(), autoStart);
    }

    void otherGameTypeKeepsTheFilesRotation() {
        Fixture f;
        f.app->start();
        // The form starts with type 0 and the file holds type 2, so loading also changes the game
        // type box. That change must not replace the file's rotation, whose repeated map and order
        // are checked below.
        QCOMPARE(child<QComboBox>(f.settingsWindow(), "gameType")->currentIndex(), 0);
        const ServerSettings sample = sampleSettings();
        f.doc().loadServerConfig(f.writeDocument(QStringLiteral("maps.mrvsrv"), sample));
        QCOMPARE(child<QComboBox>(f.settingsWindow(), "gameType")->currentIndex(), sample.gameType);
        QCOMPARE(f.app->rotationEditor().selectedMapArray(), sample.selectedMapArray);
        QCOMPARE(f.app->rotationEditor().mapRotation(),
                 QStringLiteral("obj/obj_team2 dm/mp_stadt_dm obj/obj_team2"));
    }

    void formRulesRunWhenEditingEnds_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("alerts");
        // Each row gives a field, what is typed, what must stand there once editing has ended, and
        // the alerts expected. An emptied number returns to its default, such as 8 players.
        QTest::newRow("emptied max players, Return") << "maxPlayersLabel"
                                                     << ""
                                                     << "8" << QStringList{};
        QTest::newRow("emptied gravity, Return") << "gravityLabel"
                                                 << ""
                                                 << "800" << QStringList{};
        // The question mark and the ampersand are dropped but the blanks around them stay, which
        // is why two blanks are left before the C.
        QTest::newRow("server name, Return") << "serverName"
                                             << "A?B & C"
                                             << "AB  C" << QStringList{};
        QTest::newRow("short rcon password, Return")
            << "setRconPass"
            << "secret"
            << "secret" << QStringList{QStringLiteral("Your rcon password is too short")};
        QTest::newRow("emptied message wait, Return") << "servMessWait"
                                                      << ""
                                                      << "8" << QStringList{};
        QTest::newRow("message text, focus leaves") << "servMessText"
                                                    << "One\n\nhttp://x"
                                                    << "One\nhttp://x\n"
                                                    << QStringList{};
    }
    void formRulesRunWhenEditingEnds() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(QStringList, alerts);
        Fixture f;
        f.app->start();
        // setChecked() does not emit clicked(), so the rule for the message controls is applied by
        // hand in the next line. Without it the message fields could stay disabled and take no
        // focus.
        child<QCheckBox>(f.settingsWindow(), "enableServMess")->setChecked(true);
        f.app->form().applyMessageRule();
        QWidget& window = f.app->mainWindow();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        f.dialogs.clear();
        QWidget* widget = window.findChild<QWidget*>(field);
        QVERIFY(widget);
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
        // The message box and the single-line fields end editing differently: the first by losing
        // the focus, the others by Return.
        if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
            text->clear();
            QTest::keyClicks(text, typed.section(u'\n', 0, 0));
            for (const QString& line : typed.split(u'\n').mid(1)) {
                QTest::keyClick(text, Qt::Key_Return);
                QTest::keyClicks(text, line);
            }
            // Return is a new line here; the rule waits until the administrator moves on.
            QCOMPARE(text->toPlainText(), typed);
            child<QLineEdit>(f.settingsWindow(), "serverHours")->setFocus();
            QTRY_VERIFY(!text->hasFocus());
            QCOMPARE(text->toPlainText(), result);
        } else {
            auto* line = qobject_cast<QLineEdit*>(widget);
            QVERIFY(line);
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Backspace);
            QTest::keyClicks(line, typed);
            QTest::keyClick(line, Qt::Key_Return);
            QCOMPARE(line->text(), result);
        }
        QCOMPARE(f.dialogs.alertTitles(), alerts);
        if (!alerts.isEmpty() && alerts.first() == QLatin1String("Your rcon password is too short"))
            QCOMPARE(f.dialogs.alerts.first().message,
                     QStringLiteral("Please use a password of more than 6 characters."));
        // The slider beside the field must follow the corrected number and not keep the value from
        // before the field was emptied.
        if (field == QLatin1String("maxPlayersLabel"))
            QCOMPARE(child<QSlider>(f.settingsWindow(), "maxPlayersSlider")->value(), 8);
        if (field == QLatin1String("serverName"))
            QCOMPARE(child<ElidedLabel>(f.settingsWindow(), "serverNameLabel")->text(), result);
    }

    // A number field shows, after editing, the value that the slider, the launch and the document
    // use.
    void numberFieldsShowWhatIsUsed_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Keys that do not fit are refused while typing. The letters are dropped, and after 9999 a
        // further 9 would make 99999, which is above the highest port number, 65535.
        QTest::newRow("port, letters and too many digits") << "netPortLabel"
                                                           << "abc99999999"
                                                           << "9999";
        // A value that is too small can be typed, since 80 might become 8080; it is raised to 1024
        // when editing ends.
        QTest::newRow("port below its range") << "netPortLabel"
                                              << "80"
                                              << "1024";
        QTest::newRow("players, minus sign") << "maxPlayersLabel"
                                             << "-5"
                                             << "5";
        QTest::newRow("players, leading zero") << "maxPlayersLabel"
                                               << "012"
                                               << "12";
        // Gravity may be negative, so its minus sign stays, while the one typed for the number of
        // players is refused.
        QTest::newRow("gravity, negative") << "gravityLabel"
                                           << "-400 g"
                                           << "-400";
        QTest::newRow("bots beyond the game's") << "botsLabel"
                                                << "abc99"
                                                << "9";
        // Only the point is refused. The digits on both sides of it stay and join to 15.
        QTest::newRow("team kills, decimal point") << "teamKillWarn"
                                                   << "1.5"
                                                   << "15";
    }
    void numberFieldsShowWhatIsUsed() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Fixture f;
        f.app->start();
        QWidget& window = f.app->mainWindow();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        f.dialogs.setNextAnswer(QStringLiteral("Never mind")); // a bots question, should one come
        auto* line = window.findChild<QLineEdit*>(field);
        QVERIFY(line);
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(line->text(), shown);
        // Not every number field has a slider; where one does, its value must equal the text
        // shown.
        for (const SettingsForm::SliderField& slider : f.app->form().sliderFields())
            if (slider.text == line)
                QCOMPARE(slider.slider->value(), shown.toInt());
        // What a save writes is the field's text.
        const QString path = f.documentPath(QStringLiteral("numbers.mrvsrv"));
        QVERIFY(writeConfigDocument(path, f.app->form().read(), ownVersion));
        // The field's object name is also its key in the document, so the same string finds both.
        QCOMPARE(readConfigDocumentFile(path)->string(field), std::optional<QString>(shown));
    }

    // A document's numbers are shown as they will be used, whatever text the file held.
    void loadedNumbersShowWhatIsUsed() {
        Fixture f;
        f.app->start();
        const QString path = f.documentPath(QStringLiteral("numbers.mrvsrv"));
        // Written by hand, because the document must hold number texts that are wrong in ways the
        // form would not let through.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The program's own version and a long password keep the version and password alerts away
        // from this test.
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>mrvversion</key><string>" +
                   ownVersion.toUtf8() +
                   "</string>"
                   "<key>netPortLabel</key><string>abc99999999</string>"
                   "<key>maxPingLabel</key><string>5000</string>"
                   "<key>maxPlayersLabel</key><string></string>"
                   "<key>botsLabel</key><string>12 bots</string>"
                   "<key>gravityLabel</key><string>0800</string>"
                   "<key>setRconPass</key><string>a long secret</string>"
                   "</dict></plist>\n");
        file.close();
        f.doc().loadServerConfig(path);
        QCOMPARE(f.doc().currentFile(), path);
        MainWindow& ui = f.settingsWindow();
        // The text that typing turns into 9999 becomes 1024 here: a loaded value is judged as a
        // whole, not key by key, and falls back to the lowest port.
        QCOMPARE(child<QLineEdit>(ui, "netPortLabel")->text(), QStringLiteral("1024"));
        QCOMPARE(child<QSlider>(ui, "netPortSlider")->value(), 1024);
        // 5000 is brought down to the highest ping allowed. Further down, "12 bots" keeps its
        // leading number and "0800" loses its zero.
        QCOMPARE(child<QLineEdit>(ui, "maxPingLabel")->text(), QStringLiteral("999"));
        QCOMPARE(child<QSlider>(ui, "maxPingSlider")->value(), 999);
        QCOMPARE(child<QLineEdit>(ui, "maxPlayersLabel")->text(), QStringLiteral("8"));
        QCOMPARE(child<QSlider>(ui, "maxPlayersSlider")->value(), 8);
        QCOMPARE(child<QLineEdit>(ui, "botsLabel")->text(), QStringLiteral("12"));
        QCOMPARE(child<QLineEdit>(ui, "gravityLabel")->text(), QStringLiteral("800"));
        // The corrections made while loading are the program's own work and must not look like an
        // edit.
        QVERIFY(!f.doc().checkDocumentEdited());
    }

    void changeTracking_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("edited");
        // Text is compared with the state last loaded or saved, so typing the old name back counts
        // as unchanged. "08" is turned back into "8" before the comparison, while a change of
        // capitals is a real one.
        QTest::newRow("old name typed back") << "nameBack" << false;
        QTest::newRow("capitals") << "capitals" << true;
        QTest::newRow("08 over 8") << "leadingZero" << false;
        QTest::newRow("9 over 8") << "otherNumber" << true;
        // Switched off and on again, the box shows its old state, but the clicks themselves count
        // as an edit.
        QTest::newRow("auto-kick off and on") << "autoKick" << true;
        QTest::newRow("slider moved") << "slider" << true;
        QTest::newRow("a rule box") << "ruleBox" << true;
        QTest::newRow("bots typed") << "bots" << true;
        // A defaults button is an edit even where it changes nothing the snapshot holds.
        QTest::newRow("network defaults with only boxes changed") << "defaults" << true;
        QTest::newRow("server defaults changing nothing") << "serverDefaults" << true;
        QTest::newRow("game defaults changing nothing") << "gameDefaults" << true;
    }
    void changeTracking() {
        QFETCH(QString, change);
        QFETCH(bool, edited);
        Fixture f;
        f.app->start();
        MainWindow& ui = f.settingsWindow();
        if (change == QLatin1String("nameBack")) {
            child<QLineEdit>(ui, "serverName")->setText(QStringLiteral("Something else"));
            child<QLineEdit>(ui, "serverName")->setText(QStringLiteral("Linux power server"));
        } else if (change == QLatin1String("capitals")) {
            child<QLineEdit>(ui, "serverName")->setText(QStringLiteral("Linux Power server"));
        } else if (change == QLatin1String("leadingZero")) {
            child<QLineEdit>(ui, "maxPlayersLabel")->setText(QStringLiteral("08"));
            // setText() does not emit editingFinished(), so the test emits it to run the rule that
            // tidies the number.
            Q_EMIT child<QLineEdit>(ui, "maxPlayersLabel")->editingFinished();
        } else if (change == QLatin1String("otherNumber")) {
            child<QLineEdit>(ui, "maxPlayersLabel")->setText(QStringLiteral("9"));
            Q_EMIT child<QLineEdit>(ui, "maxPlayersLabel")->editingFinished();
        } else if (change == QLatin1String("autoKick")) {
            child<QCheckBox>(ui, "enableAutoKick")->click();
            child<QCheckBox>(ui, "enableAutoKick")->click();
        } else if (change == QLatin1String("slider")) {
            // One key step moves the slider from the default 8 to 9 and has to carry the text
            // field along with it.
            QTest::keyClick(child<QSlider>(ui, "maxPlayersSlider"), Qt::Key_Right);
            QCOMPARE(child<QLineEdit>(ui, "maxPlayersLabel")->text(),
                     QString::number(child<QSlider>(ui, "maxPlayersSlider")->value()));
            QCOMPARE(child<QSlider>(ui, "maxPlayersSlider")->value(), 9);
        } else if (change == QLatin1String("ruleBox")) {
            child<QCheckBox>(ui, "setFriendlyFire")->click();
        } else if (change == QLatin1String("bots")) {
            QTest::keyClick(child<QLineEdit>(ui, "botsLabel"), Qt::Key_1);
        } else if (change == QLatin1String("defaults")) {
            // Changed by code and not by a click, so that the edit checked at the end comes from
            // the defaults button. The button must also set the dependent controls right: GameSpy
            // enabled, the first master server's field disabled.
            child<QCheckBox>(ui, "isOnlineServer")->setChecked(false);
            child<QPushButton>(ui, "networkDefaultsButton")->click();
            QVERIFY(child<QCheckBox>(ui, "isOnlineServer")->isChecked());
            QVERIFY(child<QCheckBox>(ui, "setGameSpy")->isEnabled());
            QVERIFY(!child<QLineEdit>(ui, "onlineServer1")->isEnabled());
        } else if (change == QLatin1String("serverDefaults")) {
            child<QPushButton>(ui, "serverDefaultsButton")->click();
        } else if (change == QLatin1String("gameDefaults")) {
            child<QPushButton>(ui, "gameDefaultsButton")->click();
        }
        QCOMPARE(f.doc().checkDocumentEdited(), edited);
        // The window's mark must agree with the document's own state in every row.
        QCOMPARE(f.app->mainWindow().isWindowModified(), edited);
    }

    void defaultsButtons() {
        Fixture f;
        f.app->start();
        const ServerSettings sample = sampleSettings();
        f.doc().loadServerConfig(f.writeDocument(QStringLiteral("defaults.mrvsrv"), sample));
        MainWindow& ui = f.settingsWindow();
        // The sample has auto-kick off. Once it is on, Remove is enabled because the list holds
        // bans, which lets the later check show that clearing the list disables it.
        child<QCheckBox>(ui, "enableAutoKick")->click(); // on again, so the ban controls follow the list
        QVERIFY(child<QPushButton>(ui, "removeIPButton")->isEnabled());

        // Resets rules such as the kill limit, from 30 to 50 with its slider, but leaves the game
        // type and the chosen rotation alone.
        child<QPushButton>(ui, "gameDefaultsButton")->click();
        QCOMPARE(child<QComboBox>(ui, "gameType")->currentIndex(), sample.gameType);
        QCOMPARE(f.app->rotationEditor().selectedMapArray(), sample.selectedMapArray);
        QCOMPARE(child<QLineEdit>(ui, "fragLimitLabel")->text(), QStringLiteral("50"));
        QCOMPARE(child<QSlider>(ui, "fragLimitSlider")->value(), 50);

        // Clears the ban list together with the text handed to the rest of the program. Add stays
        // enabled, Remove does not, and the address fields return to 0.
        child<QPushButton>(ui, "serverDefaultsButton")->click();
        QVERIFY(f.app->banListEditor().banList().isEmpty());
        QCOMPARE(f.app->bannedListString().get(), QString());
        QVERIFY(child<QPushButton>(ui, "addIPButton")->isEnabled());
        QVERIFY(!child<QPushButton>(ui, "removeIPButton")->isEnabled());
        QVERIFY(child<QLineEdit>(ui, "ipAddress4")->isEnabled());
        QCOMPARE(child<QLineEdit>(ui, "ipAddress1")->text(), QStringLiteral("0"));
        QCOMPARE(child<QLineEdit>(ui, "kickTimeLabel")->text(), QStringLiteral("300"));

        // The password goes back to the one stored in the preferences at start-up, not to a fixed
        // text.
        child<QPushButton>(ui, "networkDefaultsButton")->click();
        QCOMPARE(child<QLineEdit>(ui, "netPortLabel")->text(), QStringLiteral("12203"));
        QCOMPARE(child<QSlider>(ui, "netPortSlider")->value(), 12203);
        QVERIFY(child<QLineEdit>(ui, "onlineServer2")->text().isEmpty());
        QCOMPARE(child<QLineEdit>(ui, "setRconPass")->text(),
                 *Preferences(f.prefsFile).value(QStringLiteral("defaultRconPassword")));
    }

    void newOnAnEditedConfiguration_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("yes") << "Yes";
        QTest::newRow("no") << "No";
    }
    void newOnAnEditedConfiguration() {
        QFETCH(QString, answer);
        Fixture f;
        f.app->start();
        // The document has a file of its own, so "Yes" can save without a panel.
        f.doc().loadServerConfig(f.writeDocument(QStringLiteral("edited.mrvsrv"), sampleSettings()));
        child<QLineEdit>(f.settingsWindow(), "serverLocation")->setText(QStringLiteral("Elsewhere"));
        f.dialogs.clear();
        f.dialogs.setNextAnswer(answer);
        child<QAction>(f.settingsWindow(), "fileNewMenuItem")->trigger();
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("Server configuration changed")});
        // The file shows which way the question was answered: with "Yes" it holds the new
        // location, with "No" the old one. Both then lead to the same fresh configuration.
        QCOMPARE(readConfigDocumentFile(f.documentPath(QStringLiteral("edited.mrvsrv")))
                     ->string(QStringLiteral("serverLocation")),
                 std::optional<QString>(answer == QLatin1String("Yes") ? QStringLiteral("Elsewhere")
                                                                       : QStringLiteral("Lyon")));
        QCOMPARE(shownTitle(f.app->mainWindow()), QStringLiteral("MORV Spearhead"));
        QVERIFY(f.doc().currentFile().isEmpty());
        QVERIFY(!f.doc().checkDocumentEdited());
        ServerSettings expected;
        // A new configuration equals the default settings apart from two things filled in at run
        // time: the stored default password and the rotation. The rotation is taken from the
        // editor and checked just to be not empty.
        expected.setRconPass = *Preferences(f.prefsFile).value(QStringLiteral("defaultRconPassword"));
        expected.selectedMapArray = f.app->rotationEditor().selectedMapArray();
        QVERIFY(!expected.selectedMapArray.isEmpty());
        QCOMPARE(f.app->form().read(), expected);
        QCOMPARE(f.app->bannedListString().get(), QString());
        QVERIFY(child<QPushButton>(f.settingsWindow(), "addIPButton")->isEnabled());
        QVERIFY(!child<QPushButton>(f.settingsWindow(), "removeIPButton")->isEnabled());
        QVERIFY(child<QPlainTextEdit>(f.settingsWindow(), "servMessText")->isEnabled());
    }

    void updateCheckFromTheMenu_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<bool>("download");
        QTest::newRow("same")
            << ownVersion << ""
            << "No updates found"
            << QStringLiteral("You already have the latest version (%1) of Morvane.").arg(ownVersion) << 0
            << false;
        // Any version text other than the program's own is offered, even a lower one. The next row
        // adds a zero to the own version, which a comparison by number might take for equal.
        QTest::newRow("older, yes") << "1.4"
                                    << "Yes"
                                    << "Software update found"
                                    << "Would you like to download version 1.4?" << 0 << true;
        QTest::newRow("written otherwise, no")
            << ownVersion + "0"
            << "No"
            << "Software update found"
            << QStringLiteral("Would you like to download version %1?").arg(ownVersion + "0") << 0 << false;
        QTest::newRow("no entry") << ""
                                  << ""
                                  << "Could not check for updates"
                                  << "The software server is not responding." << 1 << false;
    }
    void updateCheckFromTheMenu() {
        QFETCH(QString, offered);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, beeps);
        QFETCH(bool, download);
        OneAnswerServer server(updateDocument(offered));
        // Set before the program starts and returned to the unreachable address once the answer
        // has come, so that later tests do not ask this server after it is gone.
        qputenv("MORVANE_UPDATE_URL", server.url().toUtf8());
        Fixture f;
        f.app->start();
        f.dialogs.clear();
        if (!answer.isEmpty())
            f.dialogs.setNextAnswer(answer);
        // The answering server runs on this thread: the check must leave it free to answer.
        QSignalSpy answered(&f.app->mainController(), &MainController::updateCheckAnswered);
        child<QAction>(f.settingsWindow(), "checkUpdateMenuItem")->trigger();
        // No alert yet: the action returns without waiting for the network.
        QVERIFY(f.dialogs.alerts.isEmpty());
        QVERIFY(answered.wait(5000));
        qputenv("MORVANE_UPDATE_URL", "http://127.0.0.1:9/version.plist");
        QCOMPARE(f.dialogs.alertTitles(), QStringList{title});
        QCOMPARE(f.dialogs.alerts.at(0).message, message);
        QCOMPARE(f.dialogs.beeps, beeps);
        QCOMPARE(f.dialogs.openedUrls.size(), download ? 1 : 0);
        // The latest version is news, not a problem; an update is a question; no answer is a problem.
        const AlertKind kind = title == QLatin1String("No updates found")        ? AlertKind::Information
                               : title == QLatin1String("Software update found") ? AlertKind::Question
                                                                                 : AlertKind::Warning;
        QVERIFY(f.dialogs.alerts.at(0).kind == kind);
    }

    void silentUpdateCheckSpeaksOnlyOfAnotherVersion_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QStringList>("alerts");
        // The same answers that bring an alert when asked from the menu stay silent here, because
        // nobody asked. A missing entry is not reported either, and there is no beep.
        QTest::newRow("same") << ownVersion << QStringList{};
        QTest::newRow("no entry") << "" << QStringList{};
        QTest::newRow("other") << "2.0" << QStringList{QStringLiteral("Software update found")};
    }
    void silentUpdateCheckSpeaksOnlyOfAnotherVersion() {
        QFETCH(QString, offered);
        QFETCH(QStringList, alerts);
        OneAnswerServer server(updateDocument(offered));
        qputenv("MORVANE_UPDATE_URL", server.url().toUtf8());
        Fixture f;
        // The fixture turns the automatic check off, so it is turned on again before start() reads
        // the preference.
        Preferences(f.prefsFile).setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("1"));
        f.dialogs.setNextAnswer(QStringLiteral("No"));
        QSignalSpy answered(&f.app->mainController(), &MainController::updateCheckAnswered);
        f.app->start();
        // The window comes first, and the check only once it has been painted; the answer follows.
        QVERIFY(f.app->mainWindow().isVisible());
        QVERIFY(!f.app->mainController().updateCheckUnderWay());
        QVERIFY(f.dialogs.alerts.isEmpty());
        // The check may begin and even finish between two looks, so either state will do. The next
        // line waits for the answer only if it has not come yet.
        QTRY_VERIFY(f.app->mainController().updateCheckUnderWay() || answered.count() > 0);
        QVERIFY(answered.count() > 0 || answered.wait(5000));
        qputenv("MORVANE_UPDATE_URL", "http://127.0.0.1:9/version.plist");
        QCOMPARE(f.dialogs.alertTitles(), alerts);
        QCOMPARE(f.dialogs.beeps, 0);
    }

    // An auto-start is unattended: the update alert of its start-up comes once the launch has been
    // made, not before it, where nobody might answer it. The real clock, so the launch's wait
    // gives the answer every chance to come first.
    void autoStartLaunchesBeforeTheUpdateAlert() {
        OneAnswerServer server(updateDocument(QStringLiteral("2.0")));
        qputenv("MORVANE_UPDATE_URL", server.url().toUtf8());
        const auto restoreAddress =
            qScopeGuard([] { qputenv("MORVANE_UPDATE_URL", "http://127.0.0.1:9/version.plist"); });
        Fixture f;
        Preferences(f.prefsFile).setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("1"));
        // Without a virtual clock in the options the program uses real time. The program already
        // built still has the old options, hence the restart before anything is watched.
        f.options.clock = nullptr;
        f.restart();
        QSignalSpy launched(&f.app->launchController(), &LaunchController::runStarted);
        // Minus one means that no alert has come up. The callback notes how many launches had
        // started at the moment of the alert, and 1 proves that the launch came first.
        int launchesAtAlert = -1;
        f.dialogs.beforeAlert = [&] { launchesAtAlert = int(launched.count()); };
        f.dialogs.setNextAnswer(QStringLiteral("No"));
        f.app->openFile(f.writeDocument(QStringLiteral("autostart.mrvsrv"), sampleSettings()));
        f.app->start();
        QSignalSpy answered(&f.app->mainController(), &MainController::updateCheckAnswered);
        QVERIFY(answered.wait(5000));
        // The answer has arrived, but its alert is held back until the launch has been made.
        QVERIFY(f.dialogs.alerts.isEmpty()); // answered while the launch waits: kept
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.alertTitles(),
                                  QStringList{QStringLiteral("Software update found")}, 5000);
        QCOMPARE(launchesAtAlert, 1);
        // Stopped directly, because the fixture's own way of ending a run moves the virtual clock,
        // which this program does not use.
        f.app->launchController().stopWithoutQuestion();
        QTRY_VERIFY_WITH_TIMEOUT(!f.app->launchController().runInProgress(), 20000);
    }

    // Work that waits for the first paint comes right after it, long before its fallback; a
    // window that is never shown gets it from the fallback.
    void firstPaintCallsBackOnceAfterThePaint() {
        QWidget shown;
        int calls = 0;
        QElapsedTimer timer;
        timer.start();
        // A fallback of 30 seconds against a limit of 15 below: if the call comes in time, the
        // paint caused it and not the timer.
        callAfterFirstPaint(
            shown, [&calls] { ++calls; }, std::chrono::seconds(30));
        QTest::qWait(20);
        QCOMPARE(calls, 0); // not before the window is painted
        shown.show();
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        QVERIFY(timer.elapsed() < 15000);
        // A second paint must not call again.
        shown.update();
        QTest::qWait(50);
        QCOMPARE(calls, 1);

        // This window is not shown at all, so nothing but the short fallback can make the call.
        QWidget hidden;
        int fallbackCalls = 0;
        callAfterFirstPaint(
            hidden, [&fallbackCalls] { ++fallbackCalls; }, std::chrono::milliseconds(50));
        QTRY_COMPARE(fallbackCalls, 1);
    }

    void aboutBoxTexts() {
        Fixture f;
        f.app->start();
        child<QAction>(f.settingsWindow(), "aboutMenuItem")->trigger();
        AboutBox& box = f.app->aboutBox();
        QVERIFY(box.isVisible());
        QCOMPARE(child<QLabel>(box, "appTitle")->text(), QStringLiteral("Morvane\n(MoH: Spearhead)"));
        QVERIFY(child<QLabel>(box, "versionString")
                    ->text()
                    .startsWith(QStringLiteral("version ") + ownVersion + QStringLiteral("\n")));
        QVERIFY(child<QLabel>(box, "disclaimString")->text().contains(QStringLiteral("mohaas_server")));
        f.dialogs.clear();
        child<QPushButton>(box, "donateButton")->click();
        child<QAction>(f.settingsWindow(), "websiteMenuItem")->trigger();
        child<QAction>(f.settingsWindow(), "helpMenuItem")->trigger();
        // The order of the list is the order of the three clicks. The links go through the
        // recording dialogs, so no browser opens.
        QCOMPARE(f.dialogs.openedUrls,
                 (QList<QUrl>{donationPageUrl(), websiteUrl(), helpPageUrl(HelpTopic::General)}));
    }
};

// Builds the application object that the widgets need and runs the test functions. The include
// after it brings in the generated code for the test class, which is declared in a source file and
// not in a header.
QTEST_MAIN(TestApp)
#include "test_app.moc"
