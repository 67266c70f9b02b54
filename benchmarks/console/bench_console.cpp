// How fast the server's output travels child -> pipe -> OutputReader -> ConsoleBuffer on the
// main thread, and whether the event loop stays responsive meanwhile. The simulated server floods
// its console; a 5 ms timer measures the longest gap between its runs (a stall the window would
// show). By default a stand-in for the console view picks up the changes as the real view does;
// with --view the management window's own console view (ConsoleView over a shown QPlainTextEdit,
// offscreen unless a platform is chosen) mirrors the text, repaints included.
//
// Usage: bench_console [--view] [megabytes]   (default 100)

#include "server/ChildProcess.h"
#include "server/ConsoleBuffer.h"
#include "server/OutputReader.h"

#include "app/ConsoleView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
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
    bool withView = false;
    long megabytes = 100;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--view") == 0)
            withView = true;
        else
            megabytes = std::atol(argv[i]);
    }
    if (withView && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application = withView ? std::make_unique<QApplication>(argc, argv)
                                                             : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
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

    // The view's side: the real view, or a stand-in that takes each batch of changes as the
    // view's repaint would.
    quint64 generation = 0;
    qsizetype shown = 0;
    qint64 viewUpdates = 0;
    std::unique_ptr<QPlainTextEdit> text;
    std::unique_ptr<ConsoleView> view;
    if (withView) {
        text = std::make_unique<QPlainTextEdit>();
        text->setReadOnly(true);
        text->resize(800, 400);
        text->show();
        view = std::make_unique<ConsoleView>(console, *text);
        QObject::connect(text->document(), &QTextDocument::contentsChanged, &app, [&] { ++viewUpdates; });
    } else {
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
    }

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
    if (view)
        view->flush();
    std::printf("console view:        %s\n", withView ? "ConsoleView + QPlainTextEdit" : "stand-in");
    std::printf("bytes delivered:     %lld\n", static_cast<long long>(reader.totalBytes()));
    std::printf("throughput:          %.1f MB/s\n", reader.totalBytes() / 1048576.0 / seconds);
    std::printf("longest loop stall:  %lld ms\n", static_cast<long long>(longestGap));
    std::printf("view updates:        %lld\n", static_cast<long long>(viewUpdates));
    std::printf("console length:      %lld characters\n", static_cast<long long>(console.length()));
    if (text)
        std::printf("view length:         %lld characters\n",
                    static_cast<long long>(text->document()->characterCount() - 1));
    std::printf("resident at 10%%:     %ld kB\n", residentAtTenth);
    std::printf("resident at end:     %ld kB\n", residentKilobytes());
    std::printf("peak resident:       %ld kB\n", usage.ru_maxrss);
    while (child.isRunning())
        usleep(1000);
    return 0;
}
