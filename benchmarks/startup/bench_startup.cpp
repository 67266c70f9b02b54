// Times the start-up of the real program, from the start of its process to its first painted
// window, and reads its peak resident size at that moment, beside the same for a bare Qt Widgets
// window built with the same flags. All run with the same preloaded probe (first_paint_probe),
// which notes the time and /proc/self/status's VmHWM at the first paint of a main window and ends
// the process. The program gets a ready game folder (the simulated server) and preferences of its
// own in a temporary folder, which hold the default rcon password as every start after the first
// finds it; another row starts it with the update check on against a local service that accepts
// and never answers, and one more without the password, which it then makes and stores (once
// for an installation: a write of the preferences, flushed to the disk, before the first paint). A second
// yardstick shows one line of text, which also sets up the fonts, as any window with text must; a third is
// the settings window's form built and shown by itself, without the program. Both bare windows also run at
// the size the settings window has at its first paint (a first start of the program tells it), as well as at
// the few points their contents ask for: the pixels a window paints and keeps in its backing store are part
// of its time and memory.
//
// The programs take turns, run after run, after one start of each to warm the caches; medians.
// On X11 each start waits until the server has finished with the program before it, as a program
// started from a desktop finds it.
//
// Usage: bench_startup [--xcb] [runs] [program...]   (default 11 runs)
// Without --xcb every program paints on the offscreen platform; with it, on the X11 platform of
// a private Xvfb server that the benchmark starts (package xvfb), as on a desktop: the connection
// to the display and the platform theme are then part of every start.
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

#include "TestFiles.h"
#include "TestHttpServer.h"
#include "front/GameFolderCheck.h"
#include "front/Preferences.h"

extern char** environ;

namespace {

struct Sample {
    double milliseconds = 0;
    double peakMegabytes = 0;
    int width = 0;
    int height = 0;
};

struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> arguments = {};
    bool updateCheck = false;
    // Every start but the very first finds the default rcon password that the first one made.
    bool passwordStored = true;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Preferences of a start that is already set up: the game folder holds the simulated server, so
// the folder check passes without an alert and the settings window is the first; unless told
// otherwise, the default rcon password of an earlier start is stored.
void writePreferences(const QString& configHome, const QString& gameFolder, bool updateCheck,
                      bool passwordStored) {
    QDir().mkpath(configHome + QStringLiteral("/MORV"));
    Preferences prefs(configHome + QStringLiteral("/MORV/Morvane.conf"));
    prefs.setValue(QStringLiteral("gameAppPath"), gameFolder);
    prefs.setValue(QStringLiteral("autoUpdateCheck"),
                   updateCheck ? QStringLiteral("1") : QStringLiteral("0"));
    prefs.setValue(QStringLiteral("serverID"), QString());
    if (passwordStored)
        prefs.setValue(QString::fromLatin1(Preferences::defaultRconPasswordKey), QStringLiteral("b3nchPass"));
    prefs.sync();
}

// The display of a private Xvfb server, started for the benchmark and stopped with it.
class PrivateDisplay {
public:
    PrivateDisplay() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char program[] = "Xvfb";
        char displayFd[] = "-displayfd";
        char three[] = "3";
        char screen[] = "-screen";
        char zero[] = "0";
        char size[] = "1920x1080x24";
        char noListen[] = "-nolisten";
        char tcp[] = "tcp";
        char* arguments[] = {program, displayFd, three, screen, zero, size, noListen, tcp, nullptr};
        const int spawned = posix_spawnp(&pid, program, &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            pid = 0;
            ::close(fds[0]);
            return;
        }
        // Xvfb writes the number of the display it took once it accepts connections.
        char text[16] = {};
        const ssize_t got = ::read(fds[0], text, sizeof text - 1);
        ::close(fds[0]);
        if (got > 0) {
            name = std::to_string(std::atoi(text));
            name.insert(name.begin(), ':');
        }
    }
    ~PrivateDisplay() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // Empty when Xvfb could not be started.
    const std::string& display() const { return name; }

    // Returns once the X server has been idle for a while, true; false when it was still busy
    // after two seconds. Each of the programs measured leaves the server 20-35 ms of its own
    // work after it ends; a start made in the meantime waits for it at every round trip, which
    // adds the same delay to every program and none of it is theirs. A program started from a
    // desktop finds a server that has long been idle.
    bool waitUntilIdle() const {
        using namespace std::chrono_literals;
        constexpr auto sample = 10ms;
        constexpr int quietSamples = 4;
        constexpr std::chrono::nanoseconds busy = 200us;
        const auto giveUp = std::chrono::steady_clock::now() + 2s;
        long long last = cpuNanoseconds();
        int quiet = 0;
        while (quiet < quietSamples && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(sample);
            const long long now = cpuNanoseconds();
            quiet = now - last < busy.count() ? quiet + 1 : 0;
            last = now;
        }
        return quiet == quietSamples;
    }

private:
    // The server's time on a processor so far (the first field of its schedstat), in nanoseconds.
    long long cpuNanoseconds() const {
        std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
        long long nanoseconds = 0;
        schedstat >> nanoseconds;
        return nanoseconds;
    }

    pid_t pid = 0;
    std::string name;
};

std::optional<Sample> startOnce(const Case& c, const QString& probe, const QString& gameFolder,
                                const QByteArray& updateUrl, const std::string& display) {
    QTemporaryDir home;
    const QString configHome = home.filePath(QStringLiteral("config"));
    writePreferences(configHome, gameFolder, c.updateCheck, c.passwordStored);
    const QString report = home.filePath(QStringLiteral("probe.txt"));

    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    if (display.empty()) {
        variables["QT_QPA_PLATFORM"] = "offscreen";
    } else {
        variables["QT_QPA_PLATFORM"] = "xcb";
        variables["DISPLAY"] = display;
        // The desktop's own session bus is not the private display's.
        variables.erase("DBUS_SESSION_BUS_ADDRESS");
    }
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
    std::vector<std::string> argumentTexts = c.arguments;
    std::vector<char*> arguments{program.data()};
    for (std::string& text : argumentTexts)
        arguments.push_back(text.data());
    arguments.push_back(nullptr);
    // The platform's remarks on standard error are not the benchmark's output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments.data(), environment.data());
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
    int width = 0;
    int height = 0;
    if (!(in >> paintedAt >> peak >> width >> height))
        return std::nullopt;
    const auto startedAt =
        std::chrono::duration_cast<std::chrono::nanoseconds>(started.time_since_epoch()).count();
    return Sample{double(paintedAt - startedAt) / 1e6, double(peak) / 1024.0, width, height};
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::optional<PrivateDisplay> privateDisplay;
    if (!arguments.empty() && arguments.front() == "--xcb") {
        arguments.erase(arguments.begin());
        privateDisplay.emplace();
        if (privateDisplay->display().empty()) {
            std::fprintf(stderr, "Xvfb could not be started (install the package xvfb)\n");
            return 1;
        }
        std::printf("X11 platform on the private display %s\n", privateDisplay->display().c_str());
    }
    const std::string display = privateDisplay ? privateDisplay->display() : std::string();
    const int runs = !arguments.empty() ? std::max(1, std::atoi(arguments.front().c_str())) : 11;
    const QString probe = QStringLiteral(MORVANE_FIRST_PAINT_PROBE);

    QTemporaryDir gameHome;
    const QString gameFolder = gameHome.filePath(QStringLiteral("Medal of Honor"));
    installSimulatedServer(gameFolder);

    TestHttpServer silentService;
    TestHttpServer::Reply silence;
    silence.behaviour = TestHttpServer::Behaviour::NeverAnswer;
    silentService.setStandingReply(silence);

    const QByteArray nowhere = "http://127.0.0.1:9/version.plist";
    const QByteArray silent = silentService.baseUrl() + "version.plist";

    // The size of the settings window at its first paint, for the bare windows of that size.
    const Case morvane{"Morvane", MORVANE_PROGRAM};
    const std::optional<Sample> first = startOnce(morvane, probe, gameFolder, nowhere, display);
    if (!first) {
        std::fprintf(stderr, "Morvane did not paint a window\n");
        return 1;
    }
    const std::string size = "--size=" + std::to_string(first->width) + "x" + std::to_string(first->height);
    std::printf("the settings window paints at %d x %d\n", first->width, first->height);

    // The yardsticks come first; every row gets its ratio to each of them.
    constexpr std::size_t yardstickCount = 4;
    std::vector<Case> cases{
        {"bare window", MORVANE_BARE_WINDOW},
        {"bare window with one label", MORVANE_BARE_WINDOW, {"--label"}},
        {"bare window, same size", MORVANE_BARE_WINDOW, {size}},
        {"bare window with one label, same size", MORVANE_BARE_WINDOW, {"--label", size}},
        {"settings window's form alone", MORVANE_FORM_WINDOW},
        morvane,
        {"Morvane, update check, silent service", MORVANE_PROGRAM, {}, true},
        {"Morvane, password still to store", MORVANE_PROGRAM, {}, false, false},
    };
    std::vector<std::string> otherNames;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        otherNames.push_back(std::string("other build ") + std::to_string(i));
        std::printf("other build %zu: %s\n", i, arguments[i].c_str());
    }
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        cases.push_back({otherNames[i - 1].c_str(), arguments[i]});
        cases.push_back({"  same, update check, silent service", arguments[i], {}, true});
    }

    std::vector<std::vector<Sample>> samples(cases.size());
    // Starts made while the X server was still busy, which the figures then include.
    int busyServerStarts = 0;
    for (int run = -1; run < runs; ++run) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (privateDisplay && !privateDisplay->waitUntilIdle())
                ++busyServerStarts;
            const std::optional<Sample> sample =
                startOnce(cases[i], probe, gameFolder, cases[i].updateCheck ? silent : nowhere, display);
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
    // Ratios against the yardsticks: the bare window and the one showing a line of text, each at
    // its own size and at the settings window's (the columns marked =).
    std::vector<std::pair<double, double>> yardsticks;
    for (std::size_t i = 0; i < yardstickCount; ++i)
        yardsticks.push_back(medians(i));
    // The settings window's form alone, the yardstick of all the program adds to it.
    const auto [formTime, formPeak] = medians(yardstickCount);
    std::printf("%d runs each, medians; first painted window after the start of the process\n", runs);
    if (busyServerStarts > 0)
        std::printf("warning: %d starts found the X server still busy after 2 s of waiting\n",
                    busyServerStarts);
    std::printf("%-38s %10s %6s %6s %6s %6s %6s %10s %6s %6s %6s %6s %6s\n", "program", "time", "/bare",
                "/label", "/bare=", "/lab.=", "/form", "peak RSS", "/bare", "/label",
                "/bare=", "/lab.=", "/form");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto [time, peak] = medians(i);
        std::printf("%-38s %7.1f ms", cases[i].name, time);
        for (const auto& [yardstickTime, yardstickPeak] : yardsticks)
            std::printf(" %5.2fx", time / yardstickTime);
        std::printf(" %5.2fx", time / formTime);
        std::printf(" %7.1f MB", peak);
        for (const auto& [yardstickTime, yardstickPeak] : yardsticks)
            std::printf(" %5.2fx", peak / yardstickPeak);
        std::printf(" %5.2fx\n", peak / formPeak);
    }
    return 0;
}
