// The online services through the whole program: the server list around a real run of the
// simulated server, the update check, the about box and the web links, each driven from the
// windows the way the administrator drives them.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "FormChild.h"
#include "TestApplication.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "VirtualClock.h"
#include "app/Application.h"
#include "app/LaunchController.h"
#include "app/MainController.h"
#include "front/GameFolderCheck.h"
#include "front/Preferences.h"
#include "online/WebAddresses.h"
#include "ui/AboutBox.h"
#include "ui/ConsoleView.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/SettingsForm.h"

using Reply = TestHttpServer::Reply;
using Behaviour = TestHttpServer::Behaviour;

namespace {

// Taken from the build's version macro, so the expected texts follow the program's version without
// edits here.
const QString ownVersion = QStringLiteral(MORVANE_VERSION);
// Sign-on, renewal and sign-off share this opening. The result follows on the same line:
// "successful!", "failed!" or "no reply from the server!", each with an empty line after it.
const QString connecting = QStringLiteral("\nConnecting to the main MRV server... ");
// The first line the simulated server prints when it starts.
const QString serverOwnOutput = QStringLiteral("Medal of Honor Spearhead");

// Puts the entries in as they are, without escaping, so callers pass well-formed key and value
// pairs. An empty argument gives a valid property list with an empty dictionary.
QByteArray plistDictionary(const QByteArray& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           inner + "</dict></plist>\n";
}

Reply answer(const QByteArray& body) {
    Reply reply;
    reply.body = body;
    return reply;
}

// Without an id the key is left out altogether, not sent empty. That is the form of a refusal.
Reply listReply(const QByteArray& success, const QByteArray& id = {}) {
    QByteArray inner = "<key>success</key><string>" + success + "</string>";
    if (!id.isEmpty())
        inner += "<key>id</key><string>" + id + "</string>";
    return answer(plistDictionary(inner));
}

// The "other" entry with 9.9 comes first, so a reader that took the first string instead of the
// one under mrvsrv would report the wrong version.
Reply updateDocument(const QByteArray& version) {
    return answer(plistDictionary("<key>other</key><string>9.9</string><key>mrvsrv</key><string>" + version +
                                  "</string>"));
}

// Builds the exact request expected for the details that configure() enters, so the two must
// change together. The space becomes %20 and the é a single Latin-1 byte, %E9, where UTF-8 would
// give %C3%A9; the comma stays as it is. With an empty id, "id=" is still present.
QByteArray signRequest(const QByteArray& mode, const QByteArray& id) {
    return "/mrvservers/submit.php?mode=" + mode + "&id=" + id +
           "&hostname=Two%20Words&adminname=Ada&gametype=mrvsrv&location=Caf%E9,%20Lyon&netport=12300";
}

// An address where nothing listens, so a request there fails at once and stays on the machine.
const QByteArray nowhere = "http://127.0.0.1:9/";

} // namespace

// One installation: a game folder with the simulated server, a preferences file, a local web
// service standing in for the makers' site, and the program built on them.
struct Fixture {
    // Only prepares the surroundings; start() builds the program. Between the two a test can queue
    // replies or change preferences that have to be there from the first moment.
    Fixture() {
        pointWebAddressesAt(web.baseUrl());
        // The folder name contains spaces, so the paths the program forms under it contain them as
        // well.
        game = dir.filePath(QStringLiteral("Medal of Honor"));
        installSimulatedServer(game);
        prefsFile = dir.filePath(QStringLiteral("Morvane.conf"));
        Preferences prefs(prefsFile);
        prefs.setValue(QStringLiteral("gameAppPath"), game);
        // Turns the start-up check off, so that the requests a test counts are only those it
        // causes. updateCheckAtStartUp turns it on again.
        prefs.setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("0"));
    }
    // Ends a run while the local web service can still answer its sign-off, then destroys the
    // program. The environment outlives the fixture, so the addresses are moved off the service
    // that is about to disappear.
    ~Fixture() {
        if (app)
            endRunInProgress(*app, clock);
        app.reset();
        qputenv("MORVANE_SERVER_LIST_URL", nowhere);
        qputenv("MORVANE_UPDATE_URL", nowhere + "version.plist");
        qputenv("MORVANE_WEBSITE_URL", nowhere);
    }

    void start() {
        Application::Options options = quietApplicationOptions(dialogs, clock, prefsFile);
        // Servers of other tests running beside this one must not block its launches.
        options.gameProcessRuns = [] { return false; };
        app = std::make_unique<Application>(options);
        app->start();
    }

    MainWindow& settingsWindow() { return app->mainWindow(); }
    LaunchController& launch() { return app->launchController(); }
    QString console() {
        return launch().currentRun() ? launch().currentRun()->console().snapshot() : QString();
    }
    QString serverID() const { return Preferences(prefsFile).serverID(); }

    // Sets the server's public details and the two list settings as the administrator would.
    void configure(bool online, bool listed) {
        ServerSettings settings = app->form().read();
        settings.serverName = QStringLiteral("Two Words");
        settings.adminName = QStringLiteral("Ada");
        settings.serverLocation = QStringLiteral("Caf\u00E9, Lyon");
        settings.netPort = 12300;
        settings.netPortLabel = QStringLiteral("12300");
        settings.isOnlineServer = true;
        settings.showInMRVServerList = false;
        app->form().write(settings);
        if (listed)
            child<QCheckBox>(settingsWindow(), "showInMRVServerList")->click();
        if (!online)
            child<QCheckBox>(settingsWindow(), "isOnlineServer")->click();
        QCOMPARE(child<QCheckBox>(settingsWindow(), "isOnlineServer")->isChecked(), online);
        QCOMPARE(child<QCheckBox>(settingsWindow(), "showInMRVServerList")->isChecked(), listed);
    }

    bool waitUntil(const std::function<bool()>& done) { return advanceWithServer(clock, done, 2); }
    bool running() { return launch().isRunning(); }
    bool ended() { return !launch().runInProgress(); }
    bool serverHasStarted() const { return QFile::exists(game + QStringLiteral("/simserver-args.txt")); }
    // Stops the run from the management window, confirming the question about players.
    void stopFromTheWindow() {
        dialogs.setNextAnswer(QStringLiteral("OK"));
        child<QPushButton>(app->managementWindow(), "manQuitButton")->click();
        QVERIFY(waitUntil([this] { return ended(); }));
    }

    // The web service, dialogs and clock are declared before app and so are destroyed after it;
    // the program uses all of them while it lives.
    QTemporaryDir dir;
    TestHttpServer web;
    QString game;
    QString prefsFile;
    TestDialogs dialogs;
    VirtualClock clock;
    std::unique_ptr<Application> app;
};

class TestIntegration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
        // Set here because QTEST_MAIN creates the application object without a version. The about
        // box and the update check are compared with the same value.
        QCoreApplication::setApplicationVersion(ownVersion);
        TestHttpServer::keepRequestsLocal();
    }

    void listedRunSignsOnRenewsAndSignsOff() {
        Fixture f;
        // The first reply is held back a moment: a server started before the sign-on had ended
        // would have written its files by then.
        std::atomic<bool> startedBeforeReply{true};
        f.web.setBeforeReply([&f, &startedBeforeReply](const QByteArray& target) {
            if (!target.contains("mode=signon") || f.web.requestTargets().size() != 1)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            startedBeforeReply = f.serverHasStarted();
        });
        f.web.queueReply(listReply("yes", "srv-1"));
        f.web.queueReply(listReply("yes", "srv-2"));
        f.web.queueReply(listReply("yes", "ignored"));
        f.start();
        QCOMPARE(f.serverID(), QString()); // stored empty at the first start
        f.configure(true, true);

        child<QPushButton>(f.settingsWindow(), "launchButton")->click();
        // The sign-on runs on the run's thread before the server starts; the window goes on.
        QVERIFY(f.waitUntil([&f] { return f.running(); }));
        QCoreApplication::processEvents();
        QCOMPARE(f.web.requestTargets(), QList<QByteArray>{signRequest("signon", "")});
        QVERIFY(!startedBeforeReply);
        QCOMPARE(f.serverID(), QStringLiteral("srv-1"));
        QVERIFY(f.waitUntil([&f] { return f.running() && f.console().contains(serverOwnOutput); }));

        // The banner, then the sign-on's line, then the server's own output.
        const QString console = f.console();
        const QString signedOn = connecting + QStringLiteral("successful!\n\n");
        QVERIFY(console.startsWith(LaunchController::banner()));
        QCOMPARE(console.indexOf(signedOn), LaunchController::banner().size());
        QVERIFY(console.indexOf(serverOwnOutput) > console.indexOf(signedOn));
        QCOMPARE(console.count(connecting), 1);
        // The view mirrors the console at most every repaint interval.
        QTest::qWait(3 * ConsoleView::repaintInterval);
        QCOMPARE(child<QPlainTextEdit>(f.app->managementWindow(), "consoleOutput")
                     ->toPlainText()
                     .left(console.indexOf(serverOwnOutput)),
                 console.left(console.indexOf(serverOwnOutput)));

        // Nothing more until eight hours have passed, then the renewal under the stored ID.
        QVERIFY(f.clock.advanceUntil([&f] { return f.web.requestTargets().size() == 2; },
                                     std::chrono::hours(9), [] { QCoreApplication::processEvents(); }));
        const double renewedAfter = f.clock.secondsSinceOrigin();
        QVERIFY2(renewedAfter >= 28800 && renewedAfter <= 28810, QByteArray::number(renewedAfter));
        QCOMPARE(f.web.requestTargets().at(1), signRequest("signon", "srv-1"));
        QVERIFY(f.waitUntil([&f] { return f.serverID() == QStringLiteral("srv-2"); }));
        QVERIFY(f.console().contains(connecting + QStringLiteral("successful!\n\n")));
        QVERIFY(f.running());

        // The stop, then the sign-off under the renewed ID, which an accepted sign-off keeps.
        f.stopFromTheWindow();
        QCOMPARE(f.web.requestTargets().size(), 3);
        QCOMPARE(f.web.requestTargets().at(2), signRequest("signoff", "srv-2"));
        QCOMPARE(f.serverID(), QStringLiteral("srv-2"));
        QVERIFY(f.console().endsWith(connecting + QStringLiteral("successful!\n\n")));
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("There are players connected")});
    }

    void refusalsAndSilenceOnTheConsoleOnly() {
        Fixture f;
        Preferences(f.prefsFile).setServerID(QStringLiteral("kept"));
        f.web.queueReply(answer("this is no property list"));
        f.web.queueReply(listReply("no"));
        f.start();
        f.configure(true, true);
        child<QPushButton>(f.settingsWindow(), "launchButton")->click();
        QVERIFY(f.waitUntil([&f] { return f.running(); }));
        QCoreApplication::processEvents();
        QCOMPARE(f.web.requestTargets(), QList<QByteArray>{signRequest("signon", "kept")});
        QCOMPARE(f.serverID(), QStringLiteral("kept"));
        QVERIFY(f.waitUntil([&f] { return f.running() && f.console().contains(serverOwnOutput); }));
        QCOMPARE(f.console().indexOf(connecting + QStringLiteral("no reply from the server!\n\n")),
                 LaunchController::banner().size());
        f.stopFromTheWindow();
        QCOMPARE(f.web.requestTargets().at(1), signRequest("signoff", "kept"));
        QCOMPARE(f.serverID(), QString());
        QVERIFY(f.console().endsWith(connecting + QStringLiteral("failed!\n\n")));
        // No exchange ever shows an alert; the stop asks its question only once players are known.
        QStringList alerts = f.dialogs.alertTitles();
        alerts.removeAll(QStringLiteral("There are players connected"));
        QCOMPARE(alerts, QStringList{});
        QCOMPARE(f.dialogs.beeps, int(f.dialogs.alerts.size()));
    }

    void unlistedRunRequestsNothing_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<int>("minutes");
        // One run goes past the renewal; the others end sooner, since the schedule itself has
        // its own tests.
        QTest::newRow("offline server, list box kept on") << false << true << 8 * 60 + 1;
        QTest::newRow("offline server") << false << false << 1;
        QTest::newRow("online, not listed") << true << false << 1;
    }
    void unlistedRunRequestsNothing() {
        QFETCH(bool, online);
        QFETCH(bool, listed);
        QFETCH(int, minutes);
        Fixture f;
        f.start();
        f.configure(true, listed);
        if (!online)
            child<QCheckBox>(f.settingsWindow(), "isOnlineServer")->click();
        child<QPushButton>(f.settingsWindow(), "launchButton")->click();
        QVERIFY(f.waitUntil([&f] { return f.running() && f.console().contains(serverOwnOutput); }));
        f.clock.advanceBy(std::chrono::minutes(minutes), [] { QCoreApplication::processEvents(); });
        f.stopFromTheWindow();
        QVERIFY(f.web.requestTargets().isEmpty());
        QVERIFY(!f.console().contains(connecting));
        QCOMPARE(f.serverID(), QString());
    }

    void updateCheckFromTheMenu_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<bool>("download");
        const QStringList yesNo{QStringLiteral("Yes"), QStringLiteral("No")};
        QTest::newRow("same version")
            << updateDocument(ownVersion.toUtf8()) << "OK"
            << "No updates found"
            << QStringLiteral("You already have the latest version (%1) of Morvane.").arg(ownVersion)
            << QStringList{"OK"} << 0 << false;
        QTest::newRow("another, yes") << updateDocument("1.4") << "Yes"
                                      << "Software update found"
                                      << "Would you like to download version 1.4?" << yesNo << 0 << true;
        QTest::newRow("same written otherwise, no")
            << updateDocument(ownVersion.toUtf8() + "0") << "No"
            << "Software update found"
            << QStringLiteral("Would you like to download version %1?").arg(ownVersion + "0") << yesNo << 0
            << false;
        QTest::newRow("no entry") << answer(plistDictionary("<key>other</key><string>1.5</string>"))
                                  << "I'll try later"
                                  << "Could not check for updates"
                                  << "The software server is not responding." << QStringList{"I'll try later"}
                                  << 1 << false;
        Reply closed;
        closed.behaviour = Behaviour::CloseAtOnce;
        QTest::newRow("no answer") << closed << "I'll try later"
                                   << "Could not check for updates"
                                   << "The software server is not responding."
                                   << QStringList{"I'll try later"} << 1 << false;
    }
    void updateCheckFromTheMenu() {
        QFETCH(Reply, reply);
        QFETCH(QString, answer);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        QFETCH(int, beeps);
        QFETCH(bool, download);
        Fixture f;
        f.web.setStandingReply(reply);
        f.start();
        QVERIFY(f.web.requestTargets().isEmpty()); // the check at start-up is off
        f.dialogs.clear();
        f.dialogs.setNextAnswer(answer);
        QSignalSpy answered(&f.app->mainController(), &MainController::updateCheckAnswered);
        child<QAction>(f.settingsWindow(), "checkUpdateMenuItem")->trigger();
        QVERIFY(answered.wait(5000));
        QCOMPARE(f.web.requestTargets(), QList<QByteArray>{"/version.plist"});
        QCOMPARE(f.dialogs.alertTitles(), QStringList{title});
        QCOMPARE(f.dialogs.alerts.at(0).message, message);
        QCOMPARE(f.dialogs.alerts.at(0).buttons, buttons);
        QCOMPARE(f.dialogs.beeps, beeps);
        QCOMPARE(f.dialogs.openedUrls, download ? QList<QUrl>{downloadPageUrl()} : QList<QUrl>{});
        QVERIFY(downloadPageUrl().toString().startsWith(QString::fromLatin1(f.web.baseUrl() + "site/")));
    }

    void updateCheckAtStartUp_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<bool>("download");
        // The first three rows stay silent. At start-up neither an unchanged version nor an
        // unusable reply raises an alert, whereas the same check from the menu reports both.
        QTest::newRow("same version") << updateDocument(ownVersion.toUtf8()) << "" << false << false;
        QTest::newRow("no entry") << answer(plistDictionary("")) << "" << false << false;
        QTest::newRow("no property list") << answer("mrvsrv=2.0") << "" << false << false;
        QTest::newRow("another, yes") << updateDocument("2.0") << "Yes" << true << true;
        QTest::newRow("another, no") << updateDocument("2.0") << "No" << true << false;
    }
    void updateCheckAtStartUp() {
        QFETCH(Reply, reply);
        QFETCH(QString, answer);
        QFETCH(bool, alert);
        QFETCH(bool, download);
        Fixture f;
        // Replaces the "0" from the fixture's constructor. It must happen before start(), which is
        // when the check is made.
        Preferences(f.prefsFile).setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("1"));
        f.web.setStandingReply(reply);
        // Rows with an empty answer expect no alert, so no answer is left waiting for one.
        if (!answer.isEmpty())
            f.dialogs.setNextAnswer(answer);
        f.start();
        // The controller exists only after start(), so the spy cannot come earlier. The test
        // relies on the reply being handled later, in the event loop that wait() runs.
        QSignalSpy answered(&f.app->mainController(), &MainController::updateCheckAnswered);
        QVERIFY(answered.wait(5000));
        QCOMPARE(f.web.requestTargets(), QList<QByteArray>{"/version.plist"});
        QCOMPARE(f.dialogs.alertTitles(),
                 alert ? QStringList{QStringLiteral("Software update found")} : QStringList{});
        if (alert)
            QCOMPARE(f.dialogs.alerts.at(0).message,
                     QStringLiteral("Would you like to download version 2.0?"));
        // An update offered at start-up does not beep either.
        QCOMPARE(f.dialogs.beeps, 0);
        QCOMPARE(f.dialogs.openedUrls, download ? QList<QUrl>{downloadPageUrl()} : QList<QUrl>{});
    }

    void aboutBoxCentredInFront() {
        Fixture f;
        f.start();
        child<QAction>(f.settingsWindow(), "aboutMenuItem")->trigger();
        AboutBox& box = f.app->aboutBox();
        QVERIFY(box.isVisible());
        QCOMPARE(child<QLabel>(box, "appTitle")->text(), QStringLiteral("Morvane\n(MoH: Spearhead)"));
        const QStringList version = child<QLabel>(box, "versionString")->text().split(u'\n');
        QCOMPARE(version.size(), 2);
        QCOMPARE(version.at(0), QStringLiteral("version ") + ownVersion);
        QVERIFY(version.at(1).contains(u'\u00A9'));
        QVERIFY(child<QLabel>(box, "disclaimString")->text().contains(QStringLiteral("mohaas_server")));
        QVERIFY(child<QLabel>(box, "disclaimString")->text().contains(QStringLiteral("copyright")));
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QCOMPARE(QGuiApplication::focusWindow(), box.windowHandle());
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY((box.frameGeometry().center() - centre).manhattanLength() <= 2);

        // Shown again after it was moved away: centred and in front once more.
        box.move(0, 0);
        f.app->mainWindow().activateWindow();
        child<QAction>(f.settingsWindow(), "aboutMenuItem")->trigger();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QVERIFY((box.frameGeometry().center() - centre).manhattanLength() <= 2);

        // Return closes it and opens no page.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!box.isVisible());
        QVERIFY(f.dialogs.openedUrls.isEmpty());
    }

    void webLinksOpenTheirPages() {
        Fixture f;
        f.start();
        const QString site = QString::fromLatin1(f.web.baseUrl() + "site/");
        child<QAction>(f.settingsWindow(), "helpMenuItem")->trigger();
        child<QAction>(f.settingsWindow(), "websiteMenuItem")->trigger();
        child<QAction>(f.settingsWindow(), "donateMenuItem")->trigger();
        child<QPushButton>(f.app->aboutBox(), "websiteButton")->click();
        child<QPushButton>(f.app->aboutBox(), "donateButton")->click();
        QCOMPARE(f.dialogs.openedUrls, (QList<QUrl>{helpPageUrl(HelpTopic::General), QUrl(site),
                                                    donationPageUrl(), QUrl(site), donationPageUrl()}));
        // The help is the manual that ships with the program; the rest are the site's pages.
        QVERIFY(f.dialogs.openedUrls.constFirst().isLocalFile());
        for (const QUrl& url : f.dialogs.openedUrls.mid(1))
            QVERIFY2(url.toString().startsWith(site), qPrintable(url.toString()));
        QVERIFY(f.dialogs.alerts.isEmpty());
        QVERIFY(f.web.requestTargets().isEmpty()); // pages go to the browser, not to the program
    }

    // An alert's "Online help" button opens its own topic's page; the other button nothing.
    void onlineHelpButtonOpensItsTopic_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("opens");
        QTest::newRow("online help") << "Online help" << true;
        QTest::newRow("ok") << "OK" << false;
    }
    void onlineHelpButtonOpensItsTopic() {
        QFETCH(QString, answer);
        QFETCH(bool, opens);
        Fixture f;
        f.start();
        f.dialogs.clear();
        f.dialogs.setNextAnswer(answer);
        child<QLineEdit>(f.settingsWindow(), "setRconPass")->setText(QStringLiteral("short"));
        emit child<QLineEdit>(f.settingsWindow(), "setRconPass")->editingFinished();
        QCOMPARE(f.dialogs.alertTitles(), QStringList{QStringLiteral("Your rcon password is too short")});
        QCOMPARE(f.dialogs.alerts.at(0).buttons,
                 (QStringList{QStringLiteral("OK"), QStringLiteral("Online help")}));
        QCOMPARE(f.dialogs.beeps, 1);
        QCOMPARE(f.dialogs.openedUrls,
                 opens ? QList<QUrl>{helpPageUrl(HelpTopic::RconPassword)} : QList<QUrl>{});
    }
};

// Supplies main() with an application object for the widgets. The moc include below is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestIntegration)
#include "test_integration.moc"
