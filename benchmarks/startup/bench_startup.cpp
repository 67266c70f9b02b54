// Times the start-up of the real program, from the start of its process to its first painted
// window, and reads its peak resident size at that moment, beside the same for a bare Qt Widgets
// window built with the same flags. Both run on the offscreen platform with the same preloaded
// probe (first_paint_probe), which notes the time and /proc/self/status's VmHWM at the first paint
// of a main window and ends the process. The program gets a ready game folder (the simulated
// server) and preferences of its own in a temporary folder; another row starts it with the update
// check on against a local service that accepts and never answers. A second yardstick shows one
// line of text, which also sets up the fonts, as any window with text must.
//
// The programs take turns, run after run, after one start of each to warm the caches; medians.
//
// Usage: bench_startup [runs] [program...]   (default 11 runs)
// Each further program (another build of morvane) gets rows of its own, side by side.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestHttpServer.h"
#include "app/GameFolderCheck.h"
#include "app/Preferences.h"

extern char** environ;

namespace {

struct Sample {
    double milliseconds = 0;
    double peakMegabytes = 0;
};

struct Case {
    const char* name;
    std::string program;
    const char* argument = nullptr;
    bool updateCheck = false;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Preferences of a first start that is already set up: the game folder holds the simulated
// server, so the folder check passes without an alert and the settings window is the first.
void writePreferences(const QString& configHome, const QString& gameFolder, bool updateCheck) {
    QDir().mkpath(configHome + QStringLiteral("/MORV"));
    Preferences prefs(configHome + QStringLiteral("/MORV/Morvane.conf"));
    prefs.setValue(QStringLiteral("gameAppPath"), gameFolder);
    prefs.setValue(QStringLiteral("autoUpdateCheck"),
                   updateCheck ? QStringLiteral("1") : QStringLiteral("0"));
    prefs.setValue(QStringLiteral("serverID"), QString());
    prefs.sync();
}

std::optional<Sample> startOnce(const Case& c, const QString& probe, const QString& gameFolder,
                                const QByteArray& updateUrl) {
    QTemporaryDir home;
    const QString configHome = home.filePath(QStringLiteral("config"));
    writePreferences(configHome, gameFolder, c.updateCheck);
    const QString report = home.filePath(QStringLiteral("probe.txt"));

    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    variables["QT_QPA_PLATFORM"] = "offscreen";
    variables["LD_PRELOAD"] = probe.toStdString();
    variables["MORVANE_PROBE_OUT"] = report.toStdString();
    variables["XDG_CONFIG_HOME"] = configHome.toStdString();
    variables["XDG_STATE_HOME"] = home.filePath(QStringLiteral("state")).toStdString();
    variables["XDG_DATA_HOME"] = home.filePath(QStringLiteral("data")).toStdString();
    variables["XDG_RUNTIME_DIR"] = home.path().toStdString();
    variables["MORVANE_UPDATE_URL"] = updateUrl.toStdString();
    variables["MORVANE_SERVER_LIST_URL"] = "http://127.0.0.1:9/";
    variables["MORVANE_WEBSITE_URL"] = "http://127.0.0.1:9/";
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables)
        texts.push_back(name + "=" + value);
    std::vector<char*> environment;
    for (std::string& text : texts)
        environment.push_back(text.data());
    environment.push_back(nullptr);
    std::string program = c.program;
    std::string argument = c.argument ? c.argument : "";
    char* arguments[] = {program.data(), c.argument ? argument.data() : nullptr, nullptr};
    // The platform's remarks on standard error are not the benchmark's output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited > 20000) { // 20 s: it never painted
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::ifstream in(report.toStdString());
    long long paintedAt = 0;
    long peak = 0;
    if (!(in >> paintedAt >> peak))
        return std::nullopt;
    const auto startedAt =
        std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    return Sample{double(paintedAt - startedAt) / 1e6, double(peak) / 1024.0};
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const QString probe = QStringLiteral(MORVANE_FIRST_PAINT_PROBE);

    QTemporaryDir gameHome;
    const QString gameFolder = gameHome.filePath(QStringLiteral("Medal of Honor"));
    QDir().mkpath(gameFolder + QStringLiteral("/main"));
    const QString server = GameFolderCheck::executablePath(gameFolder);
    QFile::copy(QStringLiteral(MORVANE_SIMSERVER), server);
    ::chmod(QFile::encodeName(server).constData(), 0755);

    TestHttpServer silentService;
    TestHttpServer::Reply silence;
    silence.behaviour = TestHttpServer::Behaviour::NeverAnswer;
    silentService.setStandingReply(silence);

    std::vector<Case> cases{
        {"bare window", MORVANE_BARE_WINDOW},
        {"bare window with one label", MORVANE_BARE_WINDOW, "--label"},
        {"Morvane", MORVANE_PROGRAM},
        {"Morvane, update check, silent service", MORVANE_PROGRAM, nullptr, true},
    };
    std::vector<std::string> otherNames;
    for (int i = 2; i < argc; ++i) {
        otherNames.push_back(std::string("other build ") + std::to_string(i - 1));
        std::printf("other build %d: %s\n", i - 1, argv[i]);
    }
    for (int i = 2; i < argc; ++i) {
        cases.push_back({otherNames[i - 2].c_str(), argv[i]});
        cases.push_back({"  same, update check, silent service", argv[i], nullptr, true});
    }
    const QByteArray nowhere = "http://127.0.0.1:9/version.plist";
    const QByteArray silent = silentService.baseUrl() + "version.plist";

    std::vector<std::vector<Sample>> samples(cases.size());
    for (int run = -1; run < runs; ++run) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::optional<Sample> sample =
                startOnce(cases[i], probe, gameFolder, cases[i].updateCheck ? silent : nowhere);
            if (!sample) {
                std::fprintf(stderr, "%s did not paint a window\n", cases[i].name);
                return 1;
            }
            if (run >= 0) // the first round only warms the caches
                samples[i].push_back(*sample);
        }
    }

    const auto medians = [&samples](std::size_t i) {
        std::vector<double> times;
        std::vector<double> peaks;
        for (const Sample& s : samples[i]) {
            times.push_back(s.milliseconds);
            peaks.push_back(s.peakMegabytes);
        }
        return std::pair{median(times), median(peaks)};
    };
    // Ratios against both yardsticks: the bare window, and the one showing a line of text.
    const auto [bareTime, barePeak] = medians(0);
    const auto [labelTime, labelPeak] = medians(1);
    std::printf("%d runs each, medians; first painted window after the start of the process\n", runs);
    std::printf("%-38s %10s %7s %7s %10s %7s %7s\n", "program", "time", "/bare", "/label", "peak RSS",
                "/bare", "/label");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto [time, peak] = medians(i);
        std::printf("%-38s %7.1f ms %6.2fx %6.2fx %7.1f MB %6.2fx %6.2fx\n", cases[i].name, time,
                    time / bareTime, time / labelTime, peak, peak / barePeak, peak / labelPeak);
    }
    return 0;
}
