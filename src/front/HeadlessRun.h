#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "admin/TerminalText.h"
#include "front/ChatTail.h"
#include "front/NonBlockingOutput.h"
#include "front/ServerSession.h"
#include "server/PollRecorder.h"
#include "server/RconAddress.h"
#include "server/ServerProgram.h"
#include "server/ServerRun.h"
#include "settings/LoadedDocument.h"
#include "settings/ServerSettings.h"

class Clock;
class CommandLine;
class Preferences;

// One server run without a desktop (morvane --headless): the same run as the window's, with its
// console on standard output, the administrator's lines from standard input, and a status line
// after each poll on standard error. Only a QCoreApplication is needed.
class HeadlessRun : public QObject {
    Q_OBJECT
public:
    // The program's exit statuses.
    static constexpr int succeeded = 0;
    static constexpr int serverFailed = 1; // the server could not be started
    static constexpr int badRequest = 2;   // a bad command line or an unreadable document

    struct Options {
        QString documentPath;
        // Instead of the preferences' game folder.
        std::optional<QString> gameFolder;
        // Where each poll's result is written as JSON.
        std::optional<QString> statusFile;
        std::optional<std::chrono::milliseconds> pollInterval;
        // A server elsewhere to supervise through its remote console, instead of one to start.
        std::optional<RconAddress> attach;
        QByteArray rconPassword;
        // Instead of the preferences' database.
        std::optional<QString> database = {};
    };

    HeadlessRun(Options options, Preferences& preferences, Clock& clock, QObject* parent = nullptr);
    // Writes out what is still queued for standard output and standard error, for a short while.
    ~HeadlessRun() override;

    // Reads the document and checks the game folder, then launches: the server starts after the
    // launch's pause and finished() tells the end of the run. Returns the exit status instead when
    // nothing could be launched.
    std::optional<int> start();
    // The stop action, for SIGTERM, SIGINT and SIGHUP: the server is told to quit and the run ends.
    void stop();
    // A line of standard input: "!ban N" bans client N of the last poll; any other line is the
    // console field's text ("/command" or a message for all players).
    void handleInputLine(const QString& line);

Q_SIGNALS:
    void finished(int exitStatus);

private:
    // A line on standard error; "morvane: " before it for a fault.
    void tell(const QString& line);
    void complain(const QString& line);
    // The document of the run; nothing when it cannot be read, which has been said.
    std::optional<LoadedDocument> readDocument();
    // start() for a server elsewhere.
    // The run's player history, in the database of --database or the preferences; null, with the
    // line said, when that address cannot be used.
    std::shared_ptr<PollRecorder> historyRecorder();
    std::optional<int> attach(const LoadedDocument& document);
    // Says why the session refused the launch and gives the exit status.
    int refusalStatus(const ServerSession::Refused& refused, const QString& folder);
    // The engine an attached run takes the server elsewhere to be.
    ServerEngine attachedEngine() const;
    std::optional<QString> chooseGameFolder() const;
    ServerProgram serverProgram(const QString& folder) const;
    std::optional<QString> checkGameFolder(const QString& folder, const QString& program) const;
    void connectSession();
    void connectRun();
    void showPlayers(const ServerRun::Players& players);
    // For the status file.
    std::optional<Scheduler::Next> nextScheduledTask() const;
    // A poll without players to show: the status file and line say why.
    void showFailedPoll(const QString& statusText);
    // "!ban N [length] [reason]" and "!unban ADDRESS".
    void banClient(const QString& numberText, const QString& lengthAndReason);
    void unbanAddress(const QString& address);
    void runEnded(ServerRun::End reason);
    void saveBanList(const BanEntries& bans);
    void finish(int exitStatus);

    Options options;
    Preferences& preferences;
    Clock& clock;
    ServerRun::Players lastPlayers;
    ChatTail lastChat;
    // The ban list as last written into the document.
    BanEntries savedBanList;
    bool launched = false;
    bool stopAsked = false;
    bool done = false;
    // Neither a reader that does not keep up nor a player's name can hold up or upset the terminal.
    NonBlockingOutput standardOutput;
    NonBlockingOutput standardError;
    TerminalTextEscaper consoleEscaper;
    // After the outputs, so that the run goes first and what it still prints reaches them.
    ServerSession session;
};

// Runs the headless mode of the command line until its run has ended; the application object
// exists. Returns the exit status.
int runHeadless(const CommandLine& commandLine);
