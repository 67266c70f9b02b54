#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

#include "server/RconAddress.h"

// The program's command line, read before any application object exists: whether to bring up
// the windows or to run one server without a desktop decides which application object is made.
//
//   morvane [FILE.mrvsrv...]                         the windows, opening the documents
//   morvane --headless [--game-folder DIR] [--status-file PATH] FILE.mrvsrv
//   morvane --history QUERY                          the player history's matching rows
//   morvane --rcon ADDRESS [--password-file FILE] COMMAND...   one command to a server elsewhere
//   morvane --attach ADDRESS [--password-file FILE] [--status-file PATH] FILE.mrvsrv
//                                                    supervise a server elsewhere
//   morvane --help | --version
//
// The toolkit's own options of a windowed start (-platform, -style, ...) are known here too, so
// that their values are not taken for documents; the toolkit itself acts on them.
//
// The server program without widgets takes the same options, runs its document's server without
// being asked to (--headless is allowed, and changes nothing), and knows no toolkit options:
//
//   morvane-server [--game-folder DIR] [--status-file PATH] FILE.mrvsrv
//   morvane-server --history QUERY | --help | --version
class CommandLine {
public:
    // Which of the two programs reads the command line.
    enum class Program { Desktop, Server };

    enum class Mode {
        Windows,  // the desktop program
        Headless, // one server, its console on the terminal
        History,  // print the player history's rows that match historyQuery()
        Help,     // print the options
        Version,  // print the version
        Rcon,     // send remoteCommand() to the server at remoteAddress() and print its answer
        Attach,   // supervise the server at remoteAddress() with the document's settings
        Error,    // print errorText() and helpHint() on standard error and end with status 2
    };

    explicit CommandLine(const QStringList& arguments, Program program = Program::Desktop);
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    Mode mode() const { return chosenMode; }
    // One line without the program's name in front, for Mode::Error.
    QString errorText() const { return error; }
    // The line after an error: where the right way to write the command line is found.
    QString helpHint() const;
    // The option list; an application object must exist (it names the program).
    QString helpText() const;

    QStringList documents() const { return parser.positionalArguments(); }
    std::optional<QString> gameFolder() const;
    std::optional<QString> statusFile() const;
    QString historyQuery() const;
    // The database of --database, instead of the preferences'; and the server (address:port) of
    // --server that --history is narrowed to.
    std::optional<QString> database() const;
    QString historyServer() const;
    // The time between two status polls of a headless run, when a test asks for a short one.
    std::optional<std::chrono::milliseconds> pollInterval() const;
    // The server elsewhere of --rcon and --attach.
    std::optional<RconAddress> remoteAddress() const;
    // The words after --rcon's address, joined by spaces.
    QString remoteCommand() const;
    std::optional<QString> passwordFile() const;

private:
    Mode decide();
    Mode decideHeadless();
    Mode decideRemote();
    void addDesktopOptions();
    void addServerOptions();

    QCommandLineParser parser;
    QCommandLineOption headlessOption;
    QCommandLineOption gameFolderOption;
    QCommandLineOption statusFileOption;
    QCommandLineOption historyOption;
    QCommandLineOption databaseOption;
    QCommandLineOption serverOption;
    QCommandLineOption pollIntervalOption;
    QCommandLineOption rconOption;
    QCommandLineOption attachOption;
    QCommandLineOption passwordFileOption;
    QCommandLineOption helpOption;
    QCommandLineOption versionOption;
    Program program;
    QString error;
    Mode chosenMode = Mode::Error;
};
