#pragma once

#include <QImage>
#include <QString>

#include "app/Application.h"

class Clock;
class Dialogs;

// The whole program as the tests build it: their own dialogs, clock and preferences file, and
// no system log, application icon or launcher count of the desktop the tests run on.
inline Application::Options quietApplicationOptions(Dialogs& dialogs, Clock& clock,
                                                    const QString& preferencesFile) {
    Application::Options options;
    options.dialogs = &dialogs;
    options.clock = &clock;
    options.preferencesFile = preferencesFile;
    options.log = [](const QString&) {};
    options.icon.setApplicationIcon = [](const QImage&) {};
    options.icon.sendLauncherCount = [](int) {};
    return options;
}
