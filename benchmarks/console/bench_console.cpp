// How fast the server's output travels child -> pipe -> OutputReader -> ConsoleBuffer on the
// main thread, and whether the event loop stays responsive meanwhile, against the same server
// writing into cat. A flood server prints the same chat line over and over, a line per write as
// a real server does (--lines) or 64 KiB per write; a 5 ms timer measures the longest gap between
// its runs (a stall the window would show). By default a stand-in for the console view picks up
// the changes as the real view does; with --view the management window's own console view
// (ConsoleView over a shown QPlainTextEdit, offscreen unless a platform is chosen) mirrors the
// text, repaints included. Each run floods once through the console and once into cat, in turn;
// medians are reported.
//
// Usage: bench_console [--view] [--lines] [--runs N] [megabytes]   (default 100 MB, 5 runs)

#include "server/ChildProcess.h"
#include "server/ConsoleBuffer.h"
#include "server/OutputReader.h"

#include "ui/ConsoleView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Options {
    bool withView = false;
    bool linePerWrite = false;
    int runs = 5;
    long megabytes = 100;
};

struct ConsoleFigures {
    double megabytesPerSecond = 0;
    qint64 longestStallMs = 0;
    qint64 viewUpdates = 0;
    qsizetype consoleLength = 0;
    qsizetype viewLength = -1;
};

long residentKilobytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QStringList floodArguments(const Options& options) {
    return {options.linePerWrite ? QStringLiteral("lines") : QStringLiteral("blocks"),
            QString::number(options.megabytes)};
}

// One flood through the program's console path. The rate counts until the last byte reached
// the console buffer.
ConsoleFigures floodThroughConsole(const Options& options, const QString& folder, long* residentAtTenth) {
    const qint64 target = qint64(options.megabytes) * 1024 * 1024;
    ChildProcess child(QStringLiteral(MORVANE_FLOOD_SERVER), floodArguments(options), folder);
    if (!child.openPipes().isEmpty())
        std::exit(1);
    ConsoleBuffer console;
    OutputReader reader(child.outputFd(), console);

    // The view's side: the real view, or a stand-in that takes each batch of changes as the
    // view's repaint would.
    ConsoleFigures figures;
    quint64 generation = 0;
    qsizetype shown = 0;
    std::unique_ptr<QPlainTextEdit> text;
    std::unique_ptr<ConsoleView> view;
    QObject context;
    if (options.withView) {
        text = std::make_unique<QPlainTextEdit>();
        text->setReadOnly(true);
        text->resize(800, 400);
        text->show();
        view = std::make_unique<ConsoleView>(console, *text);
        QObject::connect(text->document(), &QTextDocument::contentsChanged, &context,
                         [&] { ++figures.viewUpdates; });
    } else {
        QObject::connect(
            &console, &ConsoleBuffer::changed, &context,
            [&] {
                QTimer::singleShot(0, &context, [&] {
                    const ConsoleBuffer::Update update = console.changesSince(generation, shown);
                    generation = update.generation;
                    shown = update.length;
                    ++figures.viewUpdates;
                });
            },
            Qt::QueuedConnection);
    }

    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, &context,
                     [&] { figures.longestStallMs = std::max(figures.longestStallMs, sinceTick.restart()); });

    QEventLoop loop;
    QElapsedTimer elapsed;
    double seconds = 0;
    QObject::connect(&reader, &OutputReader::finished, &loop, &QEventLoop::quit);
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, &context, [&] {
        if (*residentAtTenth < 0 && reader.totalBytes() >= target / 10)
            *residentAtTenth = residentKilobytes();
        // The flood is over: end the server so its output ends too.
        if (reader.totalBytes() >= target && seconds == 0) {
            seconds = elapsed.nsecsElapsed() / 1e9;
            child.closeInput();
        }
    });

    const QString error = child.start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "cannot start the flood server: %s\n", qPrintable(error));
        std::exit(1);
    }
    elapsed.start();
    sinceTick.start();
    ticker.start();
    watcher.start();
    loop.exec();
    if (seconds == 0)
        seconds = elapsed.nsecsElapsed() / 1e9;

    if (view)
        view->flush();
    figures.megabytesPerSecond = reader.totalBytes() / 1048576.0 / seconds;
    figures.consoleLength = console.length();
    if (text)
        figures.viewLength = text->document()->characterCount() - 1;
    while (child.isRunning())
        usleep(1000);
    return figures;
}

pid_t spawn(const char* path, const std::vector<QByteArray>& arguments, int input, int output) {
    std::vector<QByteArray> encoded{QByteArray(path)};
    encoded.insert(encoded.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", path, std::strerror(error));
        std::exit(1);
    }
    return pid;
}

void reap(pid_t pid) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The same flood server writing into cat; its input is empty, so it ends once it has written
// everything. The rate counts until cat has read it all.
double floodIntoCat(const Options& options) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        std::exit(1);
    const int nowhere = open("/dev/null", O_RDWR | O_CLOEXEC);
    const QStringList arguments = floodArguments(options);
    QElapsedTimer elapsed;
    elapsed.start();
    const pid_t cat = spawn("/bin/cat", {}, pipeEnds[0], nowhere);
    const pid_t server = spawn(MORVANE_FLOOD_SERVER, {arguments.at(0).toLatin1(), arguments.at(1).toLatin1()},
                               nowhere, pipeEnds[1]);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    reap(cat);
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    reap(server);
    close(nowhere);
    return double(options.megabytes) / seconds;
}

Options readOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--view") == 0)
            options.withView = true;
        else if (std::strcmp(argv[i], "--lines") == 0)
            options.linePerWrite = true;
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else
            options.megabytes = std::max(1L, std::atol(argv[i]));
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const Options options = readOptions(argc, argv);
    if (options.withView && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application = options.withView
                                                        ? std::make_unique<QApplication>(argc, argv)
                                                        : std::make_unique<QCoreApplication>(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;

    std::printf("console view:  %s\n", options.withView ? "ConsoleView + QPlainTextEdit" : "stand-in");
    std::printf("flood server:  %ld MB, %s per write; %d runs each, alternating\n", options.megabytes,
                options.linePerWrite ? "a line" : "64 KiB", options.runs);
    std::printf("%-6s %14s %14s %7s %13s %13s\n", "run", "console", "into cat", "ratio", "view updates",
                "longest stall");
    long residentAtTenth = -1;
    std::vector<double> consoleRates;
    std::vector<double> catRates;
    std::vector<double> updates;
    std::vector<double> stalls;
    ConsoleFigures figures;
    for (int run = 1; run <= options.runs; ++run) {
        figures = floodThroughConsole(options, folder.path(), &residentAtTenth);
        const double catRate = floodIntoCat(options);
        consoleRates.push_back(figures.megabytesPerSecond);
        catRates.push_back(catRate);
        updates.push_back(double(figures.viewUpdates));
        stalls.push_back(double(figures.longestStallMs));
        std::printf("%-6d %9.1f MB/s %9.1f MB/s %6.2fx %13lld %10lld ms\n", run, figures.megabytesPerSecond,
                    catRate, figures.megabytesPerSecond / catRate,
                    static_cast<long long>(figures.viewUpdates),
                    static_cast<long long>(figures.longestStallMs));
    }
    std::printf("%-6s %9.1f MB/s %9.1f MB/s %6.2fx %13.0f %10.0f ms\n", "median", median(consoleRates),
                median(catRates), median(consoleRates) / median(catRates), median(updates), median(stalls));

    const long residentAtEnd = residentKilobytes();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("console length: %lld characters", static_cast<long long>(figures.consoleLength));
    if (figures.viewLength >= 0)
        std::printf(", view length: %lld characters", static_cast<long long>(figures.viewLength));
    std::printf("\nresident at 10%% of the first run: %ld kB, at end: %ld kB, peak: %ld kB\n",
                residentAtTenth, residentAtEnd, usage.ru_maxrss);
    return 0;
}
