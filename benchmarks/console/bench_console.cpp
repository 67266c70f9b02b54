// How fast the server's output travels child -> pipe -> OutputReader -> ConsoleBuffer on the
// main thread, and whether the event loop stays responsive meanwhile. The simulated server floods
// its console; a 5 ms timer measures the longest gap between its runs (a stall the window would
// show); a stand-in for the console view picks up the changes as the real view does.
//
// Usage: bench_console [megabytes]   (default 100)

#include "server/ChildProcess.h"
#include "server/ConsoleBuffer.h"
#include "server/OutputReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

long residentKilobytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 100;
    const qint64 target = qint64(megabytes) * 1024 * 1024;

    QTemporaryDir game;
    QFile mode(game.filePath(QStringLiteral("simserver-mode.txt")));
    if (!game.isValid() || !mode.open(QIODevice::WriteOnly))
        return 1;
    mode.write(QByteArray("flood ") + QByteArray::number(qint64(megabytes)) + "\n");
    mode.close();

    ChildProcess child(QStringLiteral(MORVANE_SIMSERVER), {}, game.path());
    if (!child.openPipes().isEmpty())
        return 1;
    ConsoleBuffer console;
    OutputReader reader(child.outputFd(), console);

    // The view's side: take each batch of changes, as the console view's repaint would.
    quint64 generation = 0;
    qsizetype shown = 0;
    qint64 viewUpdates = 0;
    QObject::connect(
        &console, &ConsoleBuffer::changed, &app,
        [&] {
            QTimer::singleShot(0, &app, [&] {
                const ConsoleBuffer::Update update = console.changesSince(generation, shown);
                generation = update.generation;
                shown = update.length;
                ++viewUpdates;
            });
        },
        Qt::QueuedConnection);

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, &app,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });

    long residentAtTenth = -1;
    QObject::connect(&reader, &OutputReader::finished, &app, &QCoreApplication::quit);
    QTimer watcher;
    watcher.setInterval(1);
    QObject::connect(&watcher, &QTimer::timeout, &app, [&] {
        if (residentAtTenth < 0 && reader.totalBytes() >= target / 10)
            residentAtTenth = residentKilobytes();
        // The flood is over: end the server so its output ends too.
        if (reader.totalBytes() >= target)
            child.closeInput();
    });

    QElapsedTimer elapsed;
    const QString error = child.start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "cannot start the simulated server: %s\n", qPrintable(error));
        return 1;
    }
    elapsed.start();
    sinceTick.start();
    ticker.start();
    watcher.start();
    app.exec();

    const double seconds = elapsed.nsecsElapsed() / 1e9;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("bytes delivered:     %lld\n", static_cast<long long>(reader.totalBytes()));
    std::printf("throughput:          %.1f MB/s\n", reader.totalBytes() / 1048576.0 / seconds);
    std::printf("longest loop stall:  %lld ms\n", static_cast<long long>(longestGap));
    std::printf("view updates:        %lld\n", static_cast<long long>(viewUpdates));
    std::printf("console length:      %lld characters\n", static_cast<long long>(console.length()));
    std::printf("resident at 10%%:     %ld kB\n", residentAtTenth);
    std::printf("resident at end:     %ld kB\n", residentKilobytes());
    std::printf("peak resident:       %ld kB\n", usage.ru_maxrss);
    while (child.isRunning())
        usleep(1000);
    return 0;
}
