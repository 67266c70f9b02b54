#pragma once

#include "server/SupervisionSettings.h"

#include <QString>

// What the supervision loop needs from the rest of the program. Every call comes from the
// supervision thread; an implementation that changes widgets queues those changes to the main
// thread in the order of the calls. Only supervisionSettings() must answer at once.
class SupervisorHost {
public:
    virtual ~SupervisorHost() = default;

    // A thread-safe copy of the current settings (read at the start and on every tick).
    virtual SupervisionSettings supervisionSettings() = 0;

    // Start of the thread. childStarted: the child was started (errorText empty) and runs or not,
    // or could not be started at all (errorText: the system's reason). The main window's spinner
    // stops here in every case.
    virtual void childStarted(bool running, const QString& errorText) = 0;
    // statusMessage "The server is running."
    virtual void serverIsRunning() = 0;
    // currentServMess; first "[Waiting to send first message.]", then each line broadcast.
    virtual void showCurrentServMess(const QString& text) = 0;

    // The poll's work, every 30 seconds while the server runs.
    virtual void pollServer() = 0;
    virtual void autoKickPlayers() = 0;  // only when enableAutoKick
    virtual void sendLeadMessages() = 0; // only when leadMessEnabled; the host skips an empty list
    virtual void signOn() = 0;           // renewal, only when both list settings are on
    virtual void signOff() = 0;          // end of supervision, only when both are on

    // End of supervision, called in this order (with the closing console line and one-second
    // waits between them).
    virtual void setIdleControls() = 0;
    virtual void deleteScript() = 0;
    virtual void serverIsNotRunning() = 0; // statusMessage "The server is not running."
    virtual void rebuildBanList() = 0;     // only when banListChanged
    virtual void clearBadge() = 0;         // updateApplicationBadge(0)
    virtual void hideManagementWindow() = 0;
    virtual void stopOutputDelivery() = 0;
};
