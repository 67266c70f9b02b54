#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "admin/ChatFilter.h"
#include "admin/PlayerEvent.h"
#include "admin/PlayerList.h"
#include "admin/PlayerRecord.h"
#include "admin/StatusParseResult.h"
#include "admin/StatusText.h"
#include "bans/BanEntries.h"
#include "bans/SharedBanEntries.h"
#include "online/HttpCancellation.h"
#include "online/HttpClient.h"
#include "online/Notification.h"
#include "server/ChildExit.h"
#include "server/Clock.h"
#include "server/CommandChannel.h"
#include "server/ConsoleBuffer.h"
#include "server/ConsoleLog.h"
#include "server/PlayerEventTap.h"
#include "server/PollRecorder.h"
#include "server/Scheduler.h"
#include "server/ServerEngine.h"
#include "server/StatusCapture.h"
#include "server/StopEscalation.h"
#include "settings/ServerSettings.h"

class ActionQueue;
class AuditLog;
class SharedBanList;
class RestartGuard;
struct ServerListOutcome;
class ServerLink;
class ServerOutput;
class WebhookSender;

// One run of the dedicated server, from the start of its process to the end of its supervision:
// the link to the server (by default its child process), the command channel, the console, the
// output reader, the player list
// (playerArray), the supervision loop with its polls, timed messages, auto-kick, lead messages
// and server-list exchanges, and the administrator's actions.
//
// The object lives on the thread that makes it (the main thread), which also reads the server's
// output. The supervision loop runs on a thread of its own and the actions on another; both pace
// themselves on the clock and report only through the signals below, which reach receivers on
// the main thread queued and in order. Every public call returns at once.
class ServerRun : public QObject {
    Q_OBJECT
public:
    static constexpr auto tick = std::chrono::seconds(1);
    static constexpr auto pollInterval = std::chrono::seconds(30);
    static constexpr auto renewalInterval = std::chrono::seconds(28800);
    // How long a poll waits for the answer to its own "status" before it gives up on this round.
    static constexpr auto statusAnswerWait = std::chrono::seconds(4);
    static constexpr auto statusRetry = std::chrono::milliseconds(250);
    static constexpr auto kickSettle = std::chrono::milliseconds(500);
    // How long a stop waits for its announcement before "quit" goes out regardless.
    static constexpr auto stopAnnouncementWait = std::chrono::seconds(2);

    static QString closingLine() { return QStringLiteral("\nPlease wait, server is going down...\n"); }
    static QString waitingText() { return QStringLiteral("[Waiting to send first message.]"); }
    // The status of a poll that found no answer, with the time of the last answer (or of the
    // start, when none came yet).
    static QString noAnswerText(const QTime& since);
    // The same for a server elsewhere, reached through its remote console.
    static QString noAnswerFromText(const QString& address, const QTime& since);
    // The console line when a server elsewhere answers again after a silence.
    static QString answersAgainLine(const QString& address);
    // The closing line of a run on a server elsewhere, which runs on.
    static QString disconnectedLine(const QString& address);
    // The pause before the next poll of a server elsewhere that has not answered `silentPolls`
    // polls in a row: growing from a few seconds up to longestSilentPause.
    static constexpr auto longestSilentPause = std::chrono::seconds(60);
    static Clock::Duration silentPollPause(int silentPolls);
    static QString engineNotRunningText() { return QStringLiteral("Server is not running."); }
    // The console line of a stop that dropped queued work.
    static QString droppedForStopLine(int count);
    // The console and system log line for a start-up script left behind.
    static QString scriptNotDeletedLine(const QString& path, const QString& reason);
    // The fixed last line of every message cycle.
    static QString advertisementLine(const QString& webAddress);
    // The message list of a run: servMessText split at every line feed (empty pieces kept), then
    // the advertisement line unless the administrator turned it off.
    static QStringList messageList(const QString& servMessText, const QString& webAddress,
                                   bool advertise = true);

    struct Config {
        QString gameFolder; // the working folder; its start-up script is deleted at the end
        QString executable;
        QStringList arguments;
        ServerSettings settings; // as the form held them at the launch; updateSettings() follows
        QString serverId;        // the stored server-list ID
        QString websiteAddress;  // inside the advertisement line
        // Whether every message cycle ends with the advertisement line (preference "advertise").
        bool advertise = true;
        BanEntries banEntries;    // the ban list that auto-kick, the engine's own list and bans use
        QString bannedListString; // addresses banned besides banEntries, joined by single spaces
        HttpClient http;          // limits of the server-list exchanges
        // A server that ends on its own by a crash or an error status is started again
        // (preference "restartCrashedServer"), within the boot-loop guard.
        bool restartCrashedServer = true;
        ServerEngine engine = ServerEngine::Spearhead;
        // Where the console log of the run goes; empty: the state folder's logs.
        QString logFolder;
        // The size at which the run's console log stops (preference "consoleLogLimitMB").
        int consoleLogLimitMB = ConsoleLog::defaultLimitMB;
        // Between two polls; the server's own schedule, shorter only for tests.
        std::chrono::milliseconds pollInterval = std::chrono::seconds(30);
        // Given every complete poll on the run's thread (the player history); optional.
        std::shared_ptr<PollRecorder> pollRecorder;
        // Told of every admin action of the run (kick, ban, map, bots, console command); optional.
        std::shared_ptr<AuditLog> auditLog;
        // The bans shared with the other runs of one database; optional.
        std::shared_ptr<SharedBanList> sharedBans;
        // The first poll comes as soon as the engine says it is up, and again right after each
        // map it loads, rather than only on the interval (off only for tests of the interval).
        bool pollWhenEngineUp = true;
        // Makes the link to each server of the run, the first and every restarted one; without
        // it, a child process of the executable with the arguments in the game folder (ChildLink).
        std::function<std::shared_ptr<ServerLink>()> makeLink;
        // Where the run's notices go besides its notified signal; without it, the run makes a
        // sender of its own for the settings' web hooks (when there are any).
        std::shared_ptr<WebhookSender> webhooks;
        // Told every step of the word filter (its console line), on the run's thread: the place
        // for an audit of the administration; optional.
        std::function<void(const QString&)> filterAudit;
    };

    // An exit that ends a run this soon after its start is a failure to start, shown with the
    // console's last lines.
    static constexpr auto startUpTime = std::chrono::seconds(10);
    static constexpr int reportedConsoleLines = 20;

    // Why a run ended.
    enum class End {
        Stopped,      // the stop was asked and the server has gone
        QuitByItself, // the server exited with status 0 unasked (a "quit" typed in its console)
        ServerEnded,  // it crashed or exited with an error status, and is not started again
        GaveUp,       // it kept crashing: the boot-loop guard stopped restarting it
        CouldNotStart // the process could not be started (see childStarted's error text)
    };
    Q_ENUM(End)

    // What one poll found: the map, the count text and the players, in list order.
    struct Players {
        QString map;
        QString countText;
        int count = 0;
        QList<PlayerRecord> records;
    };

    // How the run ended, for the alerts and the status line.
    struct EndInfo {
        End reason = End::Stopped;
        std::optional<ChildExit> exit;
        // The console line of an unexpected end ("The server ended unexpectedly (...)"); empty
        // for a stop, a clean quit or a failed start.
        QString unexpectedLine;
        // The server's last process ended within startUpTime of its start.
        bool endedAtStartUp = false;
        QStringList lastConsoleLines; // the last reportedConsoleLines lines of its output
    };

    ServerRun(Config config, Clock& clock, QObject* parent = nullptr);
    // A run still going is stopped without announcement; the child is ended if it does not quit in
    // a few seconds, so nothing outlives the object.
    ~ServerRun() override;

    ServerRun(const ServerRun&) = delete;
    ServerRun& operator=(const ServerRun&) = delete;

    // Opens the pipes and starts the supervision thread, which signs on (when the list settings
    // ask for it) and then starts the process. Returns the system's reason when the pipes could
    // not be made (nothing was started then), else an empty text.
    QString start();

    // The stop action: the announcement to the players, then "quit" every second until the
    // server has gone. Once per run.
    void requestStop();
    bool stopRequested() const { return stopAsked; }
    // Ends the server at once (SIGKILL to its process group), for a server that does not go.
    void forceStop();

    // The settings the loop reads on each tick (timed messages, auto-kick, list settings).
    void updateSettings(const ServerSettings& settings);

    // The administrator's actions. Each emits actionStarted with its status text at once and
    // actionFinished once its lines have gone out. A player acted upon is the one the caller
    // saw: right before "clientkick" a fresh "status" answer must show the same name and address
    // in that slot, otherwise nothing is sent and the console says why.
    void kickPlayer(const PlayerRecord& record);
    // The same kick with the administrator's reason: in the announcement, and for OpenMoHAA in
    // "clientkick N \"<reason>\"" too.
    void kickPlayer(const PlayerRecord& record, const QString& reason);
    // Adds the address to the ban list (auto-kick kicks the player at the next poll) and
    // announces it.
    void banPlayer(const PlayerRecord& record);
    // The same with a reason and a length, made by `by` (the settings' admin name when empty). An
    // engine with a ban list of its own (OpenMoHAA) gets "banaddr" at once, so the player is
    // kicked now. Returns why the ban could not be made (BanEntries::add); empty when it was.
    QString banPlayer(const PlayerRecord& record, const QString& reason, BanDuration duration,
                      const QString& by = {});
    // A ban of an address or a range that need not be a player's; the same rules and answer.
    QString banAddress(const QString& address, const QString& reason, BanDuration duration,
                       const QString& by = {});
    // Lifts a ban of the list ("bandel" for a ban the run gave the engine); returns why not.
    QString unbanAddress(const QString& address);
    // Replaces the ban list of the run, as the ban list tab edits it: the engine gets "banaddr"
    // for each new ban and "bandel" for each one gone that the run had given it.
    void setBanEntries(const BanEntries& entries);
    BanEntries banEntries() const { return bans.get(); }
    // Gives an engine that keeps a ban list of its own (OpenMoHAA) every ban of the run's list,
    // one "banaddr" line each, paced as the actions' lines are. Done once the server answers its
    // first poll after each start; a link that attaches to a running server calls it too. The
    // engine's own entries are never flushed or touched.
    void sendBansToEngine();
    // The time of day of the run, on its clock: the ends of temporary bans and the times bans
    // are made are read from it.
    QDateTime wallTime() const;
    // The console field's text: "/command" or a message for all players.
    void sendConsoleText(const QString& text);
    void changeMap(const QString& mapName);
    void changeBots(int bots);

    // The child has been seen running (gameIsRunning).
    bool isRunning() const { return gameIsRunning; }
    bool hasEnded() const { return endedFlag; }
    std::optional<End> endReason() const;
    EndInfo endInfo() const;
    // The console log file of the run; empty when none could be written.
    QString logFilePath() const { return consoleLog.filePath(); }

    ConsoleBuffer& console() { return consoleBuffer; }
    CommandChannel& commandChannel() { return channel; }
    QList<PlayerRecord> players() const { return playerArray.copy(); }
    // Every address and range of the run's ban list, joined by single spaces.
    QString bannedListString() const;
    // Whether a ban by hand changed the ban list during the run.
    bool banListChanged() const { return bansChanged; }
    QString serverId() const;
    // The scheduled task that comes next, as of the last tick; nothing without a schedule.
    std::optional<Scheduler::Next> nextScheduledTask() const;
    // A notice of the run's (rate-limited, to the web hooks and notified), from any thread: the
    // run's own events, and a ban that a rule made.
    void notify(NotificationEvent event, const QString& text);
    // The schedule of a run that reaches a server it did not start, which it cannot restart:
    // the tasks without the restarts, and a console line for each restart left out.
    static QList<ScheduledTask> scheduleForAttachedRun(const QList<ScheduledTask>& tasks,
                                                       QStringList& refusedLines);
    // The process id of a server that runs as our child; -1 otherwise.
    pid_t pid() const;

Q_SIGNALS:
    // The process was started (errorText empty) and runs or not, or could not be started.
    void childStarted(bool running, const QString& errorText);
    // The server has been seen running: the status "The server is running.".
    void serverRunning();
    // What the last answer to "status" says of the server: running or not.
    void pollState(StatusParseResult::ServerState state);
    // A poll found no answer, or the engine's "Server is not running.": the player list has been
    // cleared, and text is what the status shows instead (noAnswerText, engineNotRunningText).
    void pollFailed(const QString& text);
    // A line of the poll's recorder (the history's database gone or back), for the status line; the
    // console has it too.
    void recorderNotice(const QString& line);
    void playersChanged(const ServerRun::Players& players);
    // The list with kick markers in place of names, after a kick; map and counts stand.
    void playersMarked(const QList<PlayerRecord>& records);
    // currentServMess: first the waiting text, then each timed message as it is sent.
    void messageShown(const QString& text);
    void actionStarted(const StatusText& status);
    void actionFinished();
    void banListUpdated(const QString& bannedListString);
    // The run's ban list after a ban, a lifted ban or one that has ended; after banListUpdated.
    void banEntriesChanged(const BanEntries& entries);
    void serverIdChanged(const QString& id);
    // Each chunk of the server's output as it arrives (already in the console).
    void outputReceived(const QByteArray& chunk);
    // The players' events of each chunk of output (joins, leaves, names, chat), in order.
    void playerEvents(const QList<PlayerEvent>& events);
    // Text the program itself adds to the console: the server-list exchanges, an unexpected end,
    // a restart, the steps of a stop.
    void programText(const QString& text);
    // The end of supervision, in order: the idle state can return, the status is "not running",
    // then the run is over (the output is read to its end and the threads have ended).
    void supervisionEnding();
    void serverNotRunning();
    void ended(ServerRun::End reason);
    // The server was started again after an unexpected end or for a scheduled restart.
    void restarted();
    // A notice that went out (see notify), for the desktop's notifications.
    void notified(const Notice& notice);

private:
    struct Deadlines;

    void supervise();
    // One server from its start to its end; false when it could not be started.
    bool superviseServer(Deadlines& deadlines, QStringList& messages, qsizetype& position, bool first);
    // What the end of the server means for the run: true when it is to be started again.
    bool judgeEnd(RestartGuard& guard, Clock::TimePoint childStart);
    std::shared_ptr<ServerLink> newLink() const;
    std::shared_ptr<ServerLink> linkForRestart();
    void attachOutput(std::shared_ptr<ServerLink> next);
    std::shared_ptr<ServerLink> currentLink() const;
    void stopStep(StopEscalation& escalation);
    // A tick of a run asked to stop: the wait for the announcement, then the quit's steps.
    void stoppingStep(std::optional<StopEscalation>& escalation);
    void runTick(Deadlines& deadlines, const QStringList& messages, qsizetype& position,
                 std::optional<StopEscalation>& escalation);
    void timedMessageStep(Deadlines& deadlines, const QStringList& messages, qsizetype& position);
    bool poll();
    // Sends "status" and reads its answer as it passes in the output; nothing when no answer
    // came in time (or a stop was asked meanwhile).
    std::optional<StatusParseResult> askStatus();
    // The same through a link that answers itself (a server elsewhere): the reply is the answer.
    std::optional<StatusParseResult> askStatusDirectly(ServerLink& direct);
    // What a poll without an answer shows.
    QString silentPollText();
    // Sends lines (a kick's) when a fresh answer still shows record in its slot; otherwise says
    // in the console why not. True when the lines went out.
    bool kickIfStillThere(const PlayerRecord& record, const QStringList& lines);
    void autoKickPlayers();
    // The tick's part of the bans: those that have ended are lifted.
    void liftEndedBans();
    void reportBans();
    bool engineKeepsBans() const { return config.engine == ServerEngine::OpenMoHAA; }
    // Hands the lines to the actions' thread; each "banaddr" and "bandel" is noted for the run's
    // record of what it gave the engine.
    void postEngineBanLines(QStringList lines, bool finishesAction = false);
    // The run's own bans and the shared ones that have not ended: what the engine should keep.
    BanEntries bansForEngine() const;
    // An engine that keeps a ban list of its own (OpenMoHAA) gets "banaddr" for each shared ban it
    // has not been given yet, as for a ban of the run's own, before the poll that kicks, and
    // "bandel" for each shared ban lifted since.
    void sendSharedBansToEngine();
    // "bandel" for each ban gone, then "banaddr" again for each ban still on the list that lies
    // within one of them.
    QStringList unbanLines(const QList<BanEntry>& removed) const;
    // The addresses the program has given the engine, kept in the game's main folder so that a
    // later run takes back a ban that ended meanwhile; written after each change.
    static constexpr const char* engineBansRecordName = "morvane-engine-bans.txt";
    QString engineBansRecordPath() const;
    void keepEngineBansRecord();
    QString addBan(const QString& address, const QString& reason, BanDuration duration, const QString& by,
                   const std::optional<PlayerRecord>& player);
    // The events read since the last call: into the history, then past the word filter.
    void handlePlayerEvents();
    void actOnFilter(const PlayerEvent& event, const ChatFilter::Verdict& verdict);
    // The players a poll shows who were not in the one before pass the word filter's test of
    // names: a server that prints no connections (the Spearhead server) has its joins found so.
    void filterNewNames(const QList<PlayerRecord>& records);
    void sendLeadMessages();
    void signOn();
    void signOff();
    // The server-list ID an exchange hands back, kept and reported.
    void keepServerId(const ServerListOutcome& outcome);
    void endOfSupervision();
    void finishOnMainThread();
    void postLines(const StatusText& status, const QStringList& lines);
    ServerSettings currentSettings() const;
    // A line of the program's own in the console and its log.
    void report(const QString& consoleLine);
    void audit(const QString& action, const QString& target, const QString& reason = {});
    void logOutput(const QByteArray& chunk);
    // Into the console log; a log that cannot be written is said in the console and system log.
    void writeLog(const QByteArray& bytes);
    void reportLogFailure(const QString& failure);
    bool due(Clock::TimePoint deadline) const { return deadline < clock.now(); }
    // The schedule's step of a tick: warnings, due tasks, and a restart's start.
    void scheduleStep(const ServerSettings& now);
    void carryOut(const ScheduledTask& task);
    // The end of a server that quit for a scheduled restart: true when it is started again.
    bool endForScheduledRestart();
    void releaseNotices();

    const Config config;
    Clock& clock;
    ConsoleBuffer consoleBuffer;
    CommandChannel channel;
    StatusAnswerTap answers;
    PlayerEventTap eventTap;
    // Supervision thread only.
    ChatFilter chatFilter;
    QSet<std::pair<int, QString>> previousPollNames;
    PlayerList playerArray;
    SharedBanEntries bans;
    // The addresses the run has given the engine with "banaddr" (actions' thread, under its lock).
    std::mutex engineBansMutex;
    std::set<QString> engineBans;
    // Where the run's wall time starts, read against the clock.
    QDateTime wallStart;
    Clock::TimePoint clockStart;

    mutable std::mutex mutex; // settings, serverIdValue, endInformation, link
    ServerSettings settings;
    QString serverIdValue;
    std::optional<End> reason;
    EndInfo endInformation;
    ConsoleLog consoleLog;
    // Calls off a server-list exchange under way when the program goes away.
    HttpCancellation listExchange;

    std::atomic<bool> gameIsRunning{false};
    std::atomic<bool> stopAsked{false};
    std::atomic<bool> quitWanted{false};
    std::atomic<bool> bansChanged{false};
    std::atomic<bool> endedFlag{false};
    // A scheduled restart has asked the server to quit; its end starts it again.
    std::atomic<bool> restartScheduled{false};
    // Supervision thread only.
    Scheduler scheduler;
    std::optional<Scheduler::Next> nextTask; // under mutex
    std::mutex noticeMutex;                  // limiter
    NotificationLimiter limiter;
    std::shared_ptr<WebhookSender> webhooks;
    // Supervision thread only: when the last poll was answered (the run's start before that).
    QTime lastAnswer;
    // Supervision thread only: when it first saw the stop.
    std::optional<Clock::TimePoint> stopSeen;
    bool started = false;
    // The run reaches a server that runs elsewhere: it neither starts nor ends it (set at start).
    bool remote = false;
    // Supervision thread only: polls of a server elsewhere in a row without an answer.
    int silentPolls = 0;
    // The engine's refusal of the last direct "status" (a wrong password); empty otherwise.
    QString lastRefusal;
    // Supervision thread only: the engine of this start has been given the ban list.
    bool engineGotBans = false;
    // Woken when the shared bans change, which ends the tick's sleep early.
    ClockWaker tickWaker;

    // Declared so that the threads go first, then the reader, then the link.
    std::shared_ptr<ServerLink> link;
    std::unique_ptr<ServerOutput> reader;
    std::unique_ptr<ActionQueue> actions;
    std::thread thread;
};

Q_DECLARE_METATYPE(ServerRun::Players)
