// What the players' event parser costs the console path: a server whose players say 10,000
// lines a second (bench_chat_server) is read child -> pipe -> OutputReader -> ConsoleBuffer, the
// console log and the status answer tap, as a run reads it, once without and once with the event
// tap (whose events are taken once a second, as the run's thread does). The figure is the CPU time this
// process spends (user and system) over the same output; runs alternate, medians are reported.
//
// Usage: bench_chat [--runs N] [lines per second] [seconds]   (default 5 runs, 10000, 5)

#include "server/ChildProcess.h"
#include "server/ConsoleBuffer.h"
#include "server/ConsoleLog.h"
#include "server/OutputReader.h"
#include "server/PlayerEventTap.h"
#include "server/StatusCapture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    int runs = 5;
    long perSecond = 10000;
    long seconds = 5;
};

struct Figures {
    double cpuSeconds = 0;
    qint64 bytes = 0;
    qint64 events = 0;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Figures readChat(const Options& options, const QString& folder, bool withEvents) {
    ChildProcess child(QStringLiteral(MORVANE_CHAT_SERVER),
                       {QString::number(options.perSecond), QString::number(options.seconds)}, folder);
    if (!child.openPipes().isEmpty())
        std::exit(1);
    ConsoleBuffer console;
    OutputReader reader(child.outputFd(), console);
    StatusAnswerTap answers;
    PlayerEventTap events;
    ConsoleLog log;
    if (!log.open(QDateTime::currentDateTime(), 12203, folder + QStringLiteral("/logs")).isEmpty())
        std::exit(1);
    Figures figures;
    QObject context;
    if (withEvents)
        QObject::connect(&reader, &ServerOutput::received, &context,
                         [&](const QByteArray& chunk) { (void)events.feed(chunk); });
    QObject::connect(&reader, &ServerOutput::received, &context,
                     [&](const QByteArray& chunk) { answers.feed(chunk); });
    QObject::connect(&reader, &ServerOutput::received, &context,
                     [&](const QByteArray& chunk) { (void)log.write(chunk); });
    QTimer taker;
    taker.setInterval(1000);
    QObject::connect(&taker, &QTimer::timeout, &context, [&] { figures.events += events.take().size(); });

    // The last line has arrived when the console holds the whole output: the server is then told
    // to end, which ends the output.
    const qint64 expectedLines = 16 + qint64(options.perSecond) * options.seconds;
    QEventLoop loop;
    QObject::connect(&reader, &OutputReader::finished, &loop, &QEventLoop::quit);
    qint64 lines = 0;
    QObject::connect(&reader, &ServerOutput::received, &context, [&](const QByteArray& chunk) {
        lines += chunk.count('\n');
        if (lines >= expectedLines)
            child.closeInput();
    });
    const QString error = child.start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "cannot start the chat server: %s\n", qPrintable(error));
        std::exit(1);
    }
    const double before = cpuSeconds();
    taker.start();
    loop.exec();
    figures.cpuSeconds = cpuSeconds() - before;
    figures.bytes = reader.totalBytes();
    figures.events += events.take().size();
    while (child.isRunning())
        usleep(1000);
    return figures;
}

Options readOptions(int argc, char** argv) {
    Options options;
    int number = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (number++ == 0)
            options.perSecond = std::max(1L, std::atol(argv[i]));
        else
            options.seconds = std::max(1L, std::atol(argv[i]));
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const Options options = readOptions(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    std::printf("chat server: %ld lines a second for %ld s, a line per write; %d runs each, alternating\n",
                options.perSecond, options.seconds, options.runs);
    std::printf("%-6s %16s %16s %7s %10s\n", "run", "console CPU", "with events", "ratio", "events");
    std::vector<double> plain;
    std::vector<double> parsed;
    for (int run = 1; run <= options.runs; ++run) {
        const Figures without = readChat(options, folder.path(), false);
        const Figures with = readChat(options, folder.path(), true);
        plain.push_back(without.cpuSeconds);
        parsed.push_back(with.cpuSeconds);
        std::printf("%-6d %13.1f ms %13.1f ms %6.2fx %10lld\n", run, without.cpuSeconds * 1000,
                    with.cpuSeconds * 1000, with.cpuSeconds / without.cpuSeconds,
                    static_cast<long long>(with.events));
    }
    std::printf("%-6s %13.1f ms %13.1f ms %6.2fx\n", "median", median(plain) * 1000, median(parsed) * 1000,
                median(parsed) / median(plain));
    return 0;
}
