#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "front/LaunchConfig.h"
#include "server/ServerProgram.h"
#include "server/ServerRun.h"
#include "settings/ServerSettings.h"

class Clock;
class PollRecorder;

// One launch of the dedicated server from its checks to the end of its run, the same for the
// settings window and the run without a desktop: the running-server test, the start-up script
// folder and the empty rotation, the left-over script, the run's configuration, the banner with
// the document's notes, the moment's wait on the clock, the start-up script with its notes and the
// start of the ServerRun, which then supervises, restarts and cleans up. The fronts only present
// what it reports and pass their user's requests to the run.
//
// It lives on the main thread and never waits there: the wait goes through the clock.
class ServerSession : public QObject {
    Q_OBJECT
public:
    // The server needs a moment after the banner before it is started.
    static constexpr auto launchWait = std::chrono::seconds(1);

    // What a launch starts: the folder, its server program, the settings, the rotation and what the
    // run is to do besides.
    struct Plan {
        QString gameFolder;
        ServerProgram program;
        ServerSettings settings;
        // The rotation that the checks and the script use; without it, the settings' (rotationOf).
        std::optional<LaunchRotation> rotation;
        QString serverId;
        // The ban list of auto-kick and bans; without it, the settings' ban list.
        std::optional<QString> bannedListString;
        bool restartCrashedServer = true;
        std::optional<int> consoleLogLimitMB;
        bool advertise = true;
        std::optional<std::chrono::milliseconds> pollInterval;
        std::shared_ptr<PollRecorder> pollRecorder;
        bool pollWhenEngineUp = true;
        // Console lines about the document (its values cut to their fields' limits), after the
        // banner.
        QStringList documentNotes;
        // Whether a dedicated server process runs on the machine; by default whether a process
        // runs the server program from the game folder.
        std::function<bool()> serverProcessRuns;
    };

    // Why a launch did not pass its checks; nothing was changed then.
    enum class Refusal {
        ServerProcessRuns, // a dedicated server already runs from the folder
        ScriptFolder,      // main is missing or not a real folder (text says which)
        EmptyRotation,     // no map to start on
    };
    struct Refused {
        Refusal refusal;
        QString text;
    };
    // Why a launch that passed its checks started no server.
    enum class Failure {
        Cancelled,      // a stop came during the wait: nothing was written or started
        ScriptNotSaved, // the start-up script could not be written (text: the fixed sentence)
        NotStarted,     // the pipes could not be made (text: the system's reason); the script is gone
    };
    Q_ENUM(Failure)

    explicit ServerSession(Clock& clock, QObject* parent = nullptr);
    ~ServerSession() override;

    // The one rotation of a launch: the plan's, else its settings'.
    static LaunchRotation rotationOf(const Plan& plan);
    // The checks of a launch, in their order; nothing when the launch may go ahead.
    static std::optional<Refused> check(const Plan& plan);
    // The warning of a game folder that others may write to; empty when none.
    static QString folderWarning(const Plan& plan);

    // A launch that passed check(): removes a left-over script (scriptNotDeleted tells when it
    // stays), makes the run with the banner and the notes in its console (consoleText) and waits a
    // moment on the clock; then writes the script (consoleText with its notes), tells aboutToStart
    // and starts the run (started), or tells launchFailed. The run of an earlier launch is
    // replaced, so only launch once that one has ended.
    void launch(Plan plan);
    // The supervision of a server that runs elsewhere, through the link makeLink gives: no checks,
    // no script, no wait; the run starts at the next turn of the event loop (started), or tells
    // launchFailed.
    void attach(Plan plan, const QString& address, std::function<std::shared_ptr<ServerLink>()> makeLink);
    // The first console line of such a run.
    static QString attachBanner(const QString& address);

    // The current or last run (null before the first launch): its signals, its console and the
    // administrator's actions.
    ServerRun* run() const { return current.get(); }
    // The settings of the last launch, as it started its run with them.
    const ServerSettings& launchSettings() const { return plan.settings; }

Q_SIGNALS:
    // The start-up script a run left behind could not be removed: the console and log line.
    void scriptNotDeleted(const QString& line);
    // Text of the program's own added to the run's console: the banner with the document's notes,
    // later the script's notes.
    void consoleText(const QString& text);
    // The script is written; the run is started next.
    void aboutToStart();
    void started();
    void launchFailed(ServerSession::Failure failure, const QString& text);

private:
    void startAfterWait();
    void startAttached();

    Clock& clock;
    Plan plan;
    std::unique_ptr<ServerRun> current;
};
