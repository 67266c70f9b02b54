#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QTabWidget>
#include <QTest>

#include <chrono>
#include <functional>

#include "FormChild.h"
#include "VirtualClock.h"
#include "app/Application.h"
#include "app/LaunchController.h"
#include "ui/MainWindow.h"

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

// Moves the virtual clock on until done, for at most half an hour of virtual time. The simulated
// server is a real process: between two ticks it gets a moment of real time to answer, and the
// limit is generous since a loaded machine needs more ticks.
inline bool advanceWithServer(VirtualClock& clock, const std::function<bool()>& done,
                              int pauseMilliseconds = 5) {
    return clock.advanceUntil(done, std::chrono::minutes(30), [pauseMilliseconds] {
        QCoreApplication::processEvents();
        QTest::qWait(pauseMilliseconds);
    });
}

// The end of a fixture whose run may still be in progress: stopped as the exit stops it, and
// waited for. A run that does not end in time must not keep its thread asleep on the clock.
inline void endRunInProgress(Application& app, VirtualClock& clock) {
    LaunchController& launch = app.launchController();
    if (!launch.runInProgress())
        return;
    launch.stopWithoutQuestion();
    if (!advanceWithServer(clock, [&launch] { return !launch.runInProgress(); }))
        clock.release();
}

// Brings up the settings window's tab whose page holds control, as a click on its title does.
inline void showPageOf(MainWindow& main, const QWidget& control) {
    QTabWidget& tabs = *child<QTabWidget>(main, "settingsTabs");
    for (int tab = 0; tab < tabs.count(); ++tab)
        if (tabs.widget(tab)->isAncestorOf(&control))
            tabs.setCurrentIndex(tab);
}
