#include "app/Application.h"
#include "app/ApplicationSignals.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("MORV"));
    QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
    // The exit sequence decides when the program ends, not the last window.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList paths = QCoreApplication::arguments().mid(1);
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
