#pragma once

#include "server/ChildExit.h"
#include "server/Clock.h"

#include <QString>
#include <QTime>

#include <chrono>
#include <deque>

// What becomes of a run when its server has ended.
enum class EndVerdict {
    Stopped,         // a stop was asked for: the run ends as planned
    QuitByItself,    // exit status 0 unasked (the administrator typed "quit"): the run ends, no restart
    Crashed,         // an unexpected end while restarting is off: reported, the run ends
    Restart,         // an unexpected end: start the same configuration again after restartDelay
    CrashedTooOften, // an unexpected end after maxRestarts restarts within the window: reported, the run ends
};

// The boot-loop guard of crash recovery: restarts a server that crashed, but not one that crashes
// again and again (a broken map, a port taken), which would only fill the logs. An end is
// unexpected when no stop was asked for and the server did not exit with status 0.
//
// One guard serves one launch by the administrator, across its restarts. Time comes from the
// caller (the run's clock), so it is a plain value that any one thread may use.
class RestartGuard {
public:
    // A crashed server is started again at most this many times within the window; the end after
    // the last of them is the one that gives up.
    static constexpr int maxRestarts = 3;
    static constexpr int maxUnexpectedEnds = maxRestarts + 1;
    static constexpr std::chrono::minutes window{10};
    static constexpr std::chrono::seconds restartDelay{5};

    // Judges the end of the server at the given time and records it when unexpected.
    // restartCrashedServer is the administrator's preference.
    EndVerdict judgeEnd(const ChildExit& exit, bool stopAsked, bool restartCrashedServer,
                        Clock::TimePoint at);

    // Console lines, without line ends.
    static QString restartingLine();
    static QString gaveUpLine();
    // Stands between the console of the ended server and that of the new one.
    static QString separatorLine(const QTime& restartedAt);

private:
    // The times of the unexpected ends within the window, oldest first.
    std::deque<Clock::TimePoint> unexpectedEnds;
};
