// The window never waits: the whole program on the real clock, with the simulated server as a
// real child process and a local web service that can keep silent, while the event loop's turns
// are timed. An administrator action whose lines go out a quarter of a second apart, a launch
// whose sign-on gets no answer and a start-up whose update check gets none must each leave the
// main thread free to turn the spinner and repaint.

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <chrono>
#include <memory>

#include "EventLoopWatch.h"
#include "FormChild.h"
#include "JumpingClock.h"
#include "TestApplication.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "admin/KickCommands.h"
#include "app/Application.h"
#include "app/LaunchController.h"
#include "app/MainController.h"
#include "front/GameFolderCheck.h"
#include "front/Preferences.h"
#include "server/ServerRun.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/SettingsForm.h"
#include "ui/Spinner.h"

using namespace std::chrono_literals;
using Behaviour = TestHttpServer::Behaviour;

namespace {

// Generous: a main thread that waits shows the whole pause (a quarter second and more) or the
// request's time-out; one that does not shows a few milliseconds, even in a sanitizer build on a
// busy machine.
constexpr double stallBound = 200;

TestHttpServer::Reply withBehaviour(Behaviour behaviour) {
    TestHttpServer::Reply reply;
    reply.behaviour = behaviour;
    return reply;
}

bool tableHolds(const QAbstractItemModel& model, const QString& text) {
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            if (model.index(row, column).data().toString() == text)
                return true;
    return false;
}

} // namespace

struct Fixture {
    explicit Fixture(bool updateCheckAtStart = false) {
        pointWebAddressesAt(web.baseUrl());
        game = dir.filePath(QStringLiteral("Medal of Honor"));
        installSimulatedServer(game);
        prefsFile = dir.filePath(QStringLiteral("Morvane.conf"));
        Preferences prefs(prefsFile);
        prefs.setValue(QStringLiteral("gameAppPath"), game);
        prefs.setValue(QStringLiteral("autoUpdateCheck"),
                       updateCheckAtStart ? QStringLiteral("1") : QStringLiteral("0"));

        Application::Options options = quietApplicationOptions(dialogs, clock, prefsFile);
        options.gameProcessRuns = [] { return false; };
        app = std::make_unique<Application>(options);
    }
    ~Fixture() {
        // Whatever is still asked of the service is answered at once from here on.
        web.setStandingReply(withBehaviour(Behaviour::CloseAtOnce));
        web.endSilence();
        if (app && app->launchController().runInProgress()) {
            app->launchController().stopWithoutQuestion();
            watch.runUntil([this] { return !app->launchController().runInProgress(); }, 20s);
        }
        app.reset();
        for (const char* name : {"MORVANE_SERVER_LIST_URL", "MORVANE_UPDATE_URL", "MORVANE_WEBSITE_URL"})
            qputenv(name, "http://127.0.0.1:9/");
    }

    MainWindow& settingsWindow() { return app->mainWindow(); }
    ManagementWindow& man() { return app->managementWindow(); }
    LaunchController& launch() { return app->launchController(); }
    bool serverHasStarted() const { return QFile::exists(game + QStringLiteral("/simserver-args.txt")); }

    // Launches from the settings window and waits until the simulated server has started.
    bool launchAndWait() {
        watch.measure([this] { child<QPushButton>(settingsWindow(), "launchButton")->click(); });
        return watch.runUntil([this] { return launch().isRunning() && serverHasStarted(); }, 15s);
    }

    QTemporaryDir dir;
    TestHttpServer web;
    QString game;
    QString prefsFile;
    TestDialogs dialogs;
    JumpingClock clock;
    EventLoopWatch watch;
    std::unique_ptr<Application> app;
};

class TestResponsiveness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
        QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
        TestHttpServer::keepRequestsLocal();
    }

    void kickLeavesTheWindowFree() {
        Fixture f;
        f.app->start();
        QVERIFY(f.launchAndWait());
        // The first poll fills the table; the clock skips the half minute before it.
        f.clock.jump(ServerRun::pollInterval);
        QAbstractItemModel& table = *child<QTableView>(f.man(), "playerTable")->model();
        QVERIFY(f.watch.runUntil([&] { return table.rowCount() > 0; }, 10s));
        child<QTableView>(f.man(), "playerTable")
            ->selectionModel()
            ->select(table.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

        f.watch.reset();
        QElapsedTimer kick;
        kick.start();
        f.watch.measure([&f] { child<QPushButton>(f.man(), "manKickButton")->click(); });
        QVERIFY(child<Spinner>(f.man(), "manSpinner")->isSpinning());
        QVERIFY(f.watch.runUntil(
            [&] {
                return !child<Spinner>(f.man(), "manSpinner")->isSpinning() &&
                       tableHolds(table, KickCommands::kickedMarker);
            },
            10s));
        // Two lines a quarter second apart, then half a second before the table is marked: all of
        // it on the run's thread.
        QVERIFY2(kick.elapsed() >= 900, QByteArray::number(kick.elapsed()));
        QVERIFY2(f.watch.longestStall() < stallBound, QByteArray::number(f.watch.longestStall()));
    }

    void launchWithASilentServerListLeavesTheWindowFree() {
        Fixture f;
        f.web.setStandingReply(withBehaviour(Behaviour::NeverAnswer));
        f.app->start();
        ServerSettings settings = f.app->form().read();
        settings.isOnlineServer = true;
        settings.showInMRVServerList = false;
        f.app->form().write(settings);
        child<QCheckBox>(f.settingsWindow(), "showInMRVServerList")->click();
        QVERIFY(child<QCheckBox>(f.settingsWindow(), "showInMRVServerList")->isChecked());

        f.watch.reset();
        f.watch.measure([&f] { child<QPushButton>(f.settingsWindow(), "launchButton")->click(); });
        QVERIFY(f.watch.runUntil([&f] { return f.web.requestTargets().size() == 1; }, 10s));
        QVERIFY(f.web.requestTargets().at(0).contains("mode=signon"));
        // The sign-on waits for its answer; the window goes on meanwhile.
        f.watch.runFor(1500ms);
        QVERIFY(f.app->managementWindow().isVisible());
        QVERIFY(child<Spinner>(f.man(), "manSpinner")->isSpinning());
        QVERIFY(!f.serverHasStarted());
        QVERIFY2(f.watch.longestStall() < stallBound, QByteArray::number(f.watch.longestStall()));

        // Once the service hangs up, the run goes on without it.
        f.web.setStandingReply(withBehaviour(Behaviour::CloseAtOnce));
        f.web.endSilence();
        QVERIFY(f.watch.runUntil([&f] { return f.launch().isRunning() && f.serverHasStarted(); }, 15s));
        QVERIFY2(f.watch.longestStall() < stallBound, QByteArray::number(f.watch.longestStall()));
    }

    void startUpWithASilentUpdateServiceLeavesTheWindowFree() {
        Fixture f(true);
        f.web.setStandingReply(withBehaviour(Behaviour::NeverAnswer));
        f.watch.measure([&f] { f.app->start(); });
        QVERIFY(f.app->mainWindow().isVisible());
        QVERIFY(f.watch.runUntil([&f] { return f.web.requestTargets().size() == 1; }, 10s));
        f.watch.runFor(500ms);
        QVERIFY(f.app->mainController().updateCheckUnderWay());
        QVERIFY(f.dialogs.alerts.isEmpty());
        QVERIFY2(f.watch.longestStall() < stallBound, QByteArray::number(f.watch.longestStall()));

        // Nor does the end of the program wait for the silent service.
        QElapsedTimer ending;
        ending.start();
        f.app.reset();
        QVERIFY2(ending.elapsed() < 1000, QByteArray::number(ending.elapsed()));
    }
};

QTEST_MAIN(TestResponsiveness)
#include "test_responsiveness.moc"
