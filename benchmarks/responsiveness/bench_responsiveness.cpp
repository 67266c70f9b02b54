// The main thread's longest stall in the whole program (real windows on the offscreen platform,
// the simulated server as a real child process, the real clock) during the five moments that
// used to freeze the window: a start-up whose update check gets no answer, a launch whose
// server-list sign-on gets none, a kick, a ban and a map change. A stall is the longest time
// between two turns of the event loop, seen by a timer of one millisecond, or the time of the
// click itself; each action is watched until its last console line has gone out. The clock
// skips the half minute to the first poll, which fills the player table; every pause of an
// action is real.
//
// Each run is a new installation and a new program; medians over the runs.
//
// Usage: bench_responsiveness [runs]   (default 5)

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "EventLoopWatch.h"
#include "FormChild.h"
#include "JumpingClock.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "app/Application.h"
#include "app/LaunchController.h"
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

enum Moment { StartUp, Launch, Kick, Ban, MapChange, MomentCount };
const char* const momentNames[MomentCount] = {"start-up, update service silent", "launch, server list silent",
                                              "kick", "ban", "map change"};

struct Measured {
    double stall = 0;    // ms
    double duration = 0; // ms, until the moment's work was done (or watched)
};

TestHttpServer::Reply withBehaviour(Behaviour behaviour) {
    TestHttpServer::Reply reply;
    reply.behaviour = behaviour;
    return reply;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One installation and one program, driven through the five moments.
class Run {
public:
    Run() {
        qputenv("MORVANE_SERVER_LIST_URL", web.baseUrl());
        qputenv("MORVANE_UPDATE_URL", web.baseUrl() + "version.plist");
        qputenv("MORVANE_WEBSITE_URL", web.baseUrl() + "site/");
        web.setStandingReply(withBehaviour(Behaviour::NeverAnswer));
        game = dir.filePath(QStringLiteral("Medal of Honor"));
        installSimulatedServer(game);
        const QString prefsFile = dir.filePath(QStringLiteral("Morvane.conf"));
        Preferences prefs(prefsFile);
        prefs.setValue(QStringLiteral("gameAppPath"), game);
        prefs.setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("1"));

        Application::Options options;
        options.dialogs = &dialogs;
        options.clock = &clock;
        options.preferencesFile = prefsFile;
        options.log = [](const QString&) {};
        options.icon.sendLauncherCount = [](int) {};
        options.gameProcessRuns = [] { return false; };
        app = std::make_unique<Application>(options);
    }
    ~Run() {
        web.setStandingReply(withBehaviour(Behaviour::CloseAtOnce));
        web.endSilence();
        if (app->launchController().runInProgress()) {
            app->launchController().stopWithoutQuestion();
            watch.runUntil([this] { return !app->launchController().runInProgress(); }, 30s);
        }
        app.reset();
    }

    bool measureAll(Measured (&results)[MomentCount]) {
        results[StartUp] = timed([this] { app->start(); }, [] { return false; }, 300ms);

        ServerSettings settings = app->form().read();
        settings.isOnlineServer = true;
        settings.showInMRVServerList = false;
        app->form().write(settings);
        child<QCheckBox>(settingsWindow(), "showInMRVServerList")->click();
        // Watched while the sign-on hangs, past the launch's own one-second wait.
        results[Launch] = timed([this] { child<QPushButton>(settingsWindow(), "launchButton")->click(); },
                                [] { return false; }, 1500ms);
        if (web.requestTargets().isEmpty())
            return fail("the launch asked the server list nothing");
        web.setStandingReply(withBehaviour(Behaviour::CloseAtOnce));
        web.endSilence();
        if (!watch.runUntil([this] { return app->launchController().isRunning(); }, 15s))
            return fail("the server did not start");

        clock.jump(ServerRun::pollInterval);
        QAbstractItemModel& table = *child<QTableView>(man(), "playerTable")->model();
        if (!watch.runUntil([&table] { return table.rowCount() >= 3; }, 15s))
            return fail("no players were listed");

        const auto actionDone = [this] { return !child<Spinner>(man(), "manSpinner")->isSpinning(); };
        select(table, 0);
        results[Kick] =
            timed([this] { child<QPushButton>(man(), "manKickButton")->click(); }, actionDone, 10s);
        select(table, 1);
        results[Ban] = timed([this] { child<QPushButton>(man(), "manBanButton")->click(); }, actionDone, 10s);
        child<QComboBox>(man(), "mapSelector")->setCurrentIndex(1);
        results[MapChange] =
            timed([this] { child<QPushButton>(man(), "mapSelectorButton")->click(); }, actionDone, 10s);
        return true;
    }

private:
    MainWindow& settingsWindow() { return app->mainWindow(); }
    ManagementWindow& man() { return app->managementWindow(); }

    Measured timed(const std::function<void()>& action, const std::function<bool()>& done,
                   std::chrono::milliseconds limit) {
        watch.reset();
        QElapsedTimer elapsed;
        elapsed.start();
        watch.measure(action);
        watch.runUntil(done, limit);
        return {watch.longestStall(), double(elapsed.nsecsElapsed()) / 1e6};
    }
    void select(QAbstractItemModel& table, int row) {
        child<QTableView>(man(), "playerTable")
            ->selectionModel()
            ->select(table.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    static bool fail(const char* why) {
        std::fprintf(stderr, "%s\n", why);
        return false;
    }

    QTemporaryDir dir;
    TestHttpServer web;
    QString game;
    TestDialogs dialogs;
    JumpingClock clock;
    EventLoopWatch watch;
    std::unique_ptr<Application> app;
};

} // namespace

int main(int argc, char** argv) {
    // The runs' console logs and anything else the program keeps go to a folder of our own.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, QFile::encodeName(home.path()));
    ::chmod(QFile::encodeName(home.path()).constData(), 0700);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    std::vector<double> stalls[MomentCount];
    std::vector<double> durations[MomentCount];
    for (int i = 0; i < runs; ++i) {
        Measured results[MomentCount];
        if (!Run().measureAll(results))
            return 1;
        for (int m = 0; m < MomentCount; ++m) {
            stalls[m].push_back(results[m].stall);
            durations[m].push_back(results[m].duration);
        }
    }
    std::printf("%d runs, medians (range of the longest stall)\n", runs);
    std::printf("%-34s %14s %20s %12s\n", "moment", "longest stall", "range", "watched");
    for (int m = 0; m < MomentCount; ++m) {
        const auto [low, high] = std::minmax_element(stalls[m].begin(), stalls[m].end());
        std::printf("%-34s %11.1f ms %9.1f-%6.1f ms %9.0f ms\n", momentNames[m], median(stalls[m]), *low,
                    *high, median(durations[m]));
    }
    return 0;
}
