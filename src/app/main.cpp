#include "app/Application.h"
#include "app/SingleInstance.h"
#include "front/ApplicationSignals.h"
#include "front/CommandLine.h"
#include "front/HeadlessRun.h"
#include "front/TerminalModes.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

int runWindows(int argc, char** argv, const QStringList& documents) {
    QApplication app(argc, argv);
    nameProgram();
    // The exit sequence decides when the program ends, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);

    // From here on an end asked for by a signal goes through the exit sequence.
    ApplicationSignals signalWatcher;

    // A path given relative to where this start was made means that file also to an instance
    // that runs in another folder.
    QStringList paths;
    for (const QString& document : documents) {
        // An empty argument names no document; taken as a request it would open the panel.
        if (!document.isEmpty())
            paths.append(QFileInfo(document).absoluteFilePath());
    }
    SingleInstance instance;
    if (instance.handOver(paths))
        return 0;
    instance.listen();

    Application application;
    QObject::connect(&instance, &SingleInstance::pathsReceived, &application,
                     [&application](const QStringList& list) {
                         for (const QString& path : list)
                             application.openFile(path);
                     });
    // A quit asked for before the event loop runs (from an alert of the start-up) would be lost;
    // it is remembered, and the program then goes straight to the exit sequence.
    bool endRequested = false;
    // exit, not quit: quit would first ask each window to close, and the management window
    // answers that with the stop question of a run.
    const auto requestEnd = [&endRequested, &application] {
        endRequested = true;
        application.endUnattended();
        QCoreApplication::exit(0);
    };
    QObject::connect(&signalWatcher, &ApplicationSignals::terminationRequested, &app, requestEnd);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, requestEnd);

    for (const QString& path : paths)
        application.openFile(path);
    application.start();
    const int status = endRequested ? 0 : app.exec();
    application.terminate();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Decided before any application object exists: only the windows need a display.
    const CommandLine commandLine(arguments);
    if (commandLine.mode() == CommandLine::Mode::Windows) {
        // Without any display the toolkit could only abort; say what to do instead.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            !arguments.contains(QStringLiteral("-platform"))) {
            std::fputs("morvane: no display to show the windows on; to run a server without a desktop, use "
                       "morvane --headless FILE.mrvsrv (see morvane --help)\n",
                       stderr);
            return HeadlessRun::badRequest;
        }
        return runWindows(argc, argv, commandLine.documents());
    }

    // Everything else is the same code as morvane-server's, run in this process: a copy of the
    // program without its sibling still runs its servers, and the process a supervisor started
    // stays the one that runs the server.
    QCoreApplication app(argc, argv);
    nameProgram();
    return runTerminalMode(commandLine);
}
