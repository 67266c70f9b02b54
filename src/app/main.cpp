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
    ApplicationSignals signalWatcher;
    QObject::connect(&signalWatcher, &ApplicationSignals::terminationRequested, &app,
                     &QCoreApplication::quit);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, &QCoreApplication::quit);

    for (const QString& path : paths)
        application.openFile(path);
    application.start();
    const int status = app.exec();
    application.terminate();
    return status;
}
