#include "app/Application.h"
#include "app/ApplicationSignals.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("MORV"));
    QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    // The exit sequence decides when the program ends, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);

    // From here on an end asked for by a signal goes through the exit sequence.
    ApplicationSignals signalWatcher;

    // A path given relative to where this start was made means that file also to an instance
    // that runs in another folder.
    QStringList paths;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        // An empty argument names no document; taken as a request it would open the panel.
        if (!argument.isEmpty())
            paths.append(QFileInfo(argument).absoluteFilePath());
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
    const auto requestEnd = [&endRequested] {
        endRequested = true;
        QCoreApplication::quit();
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
