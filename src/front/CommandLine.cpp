/*
 * Registers the options that the given program knows, parses the words once in the constructor and
 * settles the mode there; afterwards the object only answers questions. decide() picks the mode,
 * handing over to decideRemote() for --rcon and --attach and to decideHeadless() for a run, which
 * decideRemote() also uses for --attach. A path that ends in Mode::Error sets the error text
 * first. The accessors read the parser without looking at the mode, so a value has been checked
 * only as far as the chosen mode's branch went.
 */
#include "front/CommandLine.h"

#include "server/ServerProbe.h"
#include "settings/IntegerReading.h"

namespace {

// The options that QGuiApplication and QApplication take from a windowed start's command line.
const char* const toolkitValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger",
};
// These take no value, so in "-reverse a.mrvsrv" the second word stays a document, while in
// "-style fusion a.mrvsrv" the word fusion belongs to the option.
const char* const toolkitFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Works on a copy: the caller's option keeps its flags, and since the parser finds options by
// name, headlessOption still answers isSet() after its hidden copy was registered.
QCommandLineOption hidden(QCommandLineOption option) {
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

} // namespace

CommandLine::CommandLine(const QStringList& arguments, Program program)
    : headlessOption(
          QStringLiteral("headless"),
          QStringLiteral("Run the server of the document without a desktop: its console on standard "
                         "output, lines typed on standard input go to the server (\"!ban N\" bans "
                         "client N), a status line after each poll on standard error.")),
      gameFolderOption(QStringLiteral("game-folder"),
                       QStringLiteral("The game folder to run the server in, instead of the one in the "
                                      "preferences (with --headless)."),
                       QStringLiteral("DIR")),
      statusFileOption(QStringLiteral("status-file"),
                       QStringLiteral("Write the result of each poll to PATH as JSON, for monitoring (with "
                                      "--headless)."),
                       QStringLiteral("PATH")),
      historyOption(QStringLiteral("history"),
                    QStringLiteral("Print the players of the history whose name or address holds QUERY "
                                   "(one or two characters: begins with it) and end."),
                    QStringLiteral("QUERY")),
      databaseOption(
          QStringLiteral("database"),
          QStringLiteral("Keep the player history, the shared bans and the audit in the database URL "
                         "(postgresql://user@host:port/dbname, the password in ~/.pgpass or "
                         "PGPASSWORD) instead of the one in the preferences."),
          QStringLiteral("URL")),
      serverOption(QStringLiteral("server"),
                   QStringLiteral("With --history: only the players seen on the server ADDRESS:PORT."),
                   QStringLiteral("ADDRESS:PORT")),
      pollIntervalOption(hidden(
          QCommandLineOption(QStringLiteral("poll-interval"), QString(), QStringLiteral("MILLISECONDS")))),
      rconOption(
          QStringLiteral("rcon"),
          QStringLiteral("Send the command given after the address to the server at ADDRESS "
                         "(host:port or [ipv6]:port) through its remote console and print its answer."),
          QStringLiteral("ADDRESS")),
      attachOption(
          QStringLiteral("attach"),
          QStringLiteral("Supervise the server at ADDRESS, which runs elsewhere, with the document's "
                         "timed messages, ban list and auto-kick, as a headless run does; the "
                         "server runs on when the supervision ends."),
          QStringLiteral("ADDRESS")),
      passwordFileOption(QStringLiteral("password-file"),
                         QStringLiteral("Read the rcon password of --rcon and --attach from FILE, which only "
                                        "its owner may read (else from MORVANE_RCON_PASSWORD)."),
                         QStringLiteral("FILE")),
      helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show these options.")),
      versionOption({QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Show the version.")),
      program(program) {
    // Single-dash words are the toolkit's style (-platform offscreen); they must not read as
    // bundles of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The options have to be registered before parse(), which takes a name it does not know for an
    // error.
    if (program == Program::Server)
        addServerOptions();
    else
        addDesktopOptions();
    // parse() reports an unknown option or a missing value through its result, whereas process()
    // would end the program itself and needs an application object, which does not exist yet.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        chosenMode = Mode::Error;
        return;
    }
    chosenMode = decide();
}

void CommandLine::addDesktopOptions() {
    parser.setApplicationDescription(
        QStringLiteral("Configures, launches, watches and administers a dedicated server of Medal of "
                       "Honor: Spearhead."));
    parser.addOptions({headlessOption, gameFolderOption, statusFileOption, historyOption, databaseOption,
                       serverOption, pollIntervalOption, rconOption, attachOption, passwordFileOption,
                       helpOption, versionOption});
    for (const char* name : toolkitValueOptions)
        parser.addOption(
            hidden(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value"))));
    for (const char* name : toolkitFlagOptions)
        parser.addOption(hidden(QCommandLineOption(QString::fromLatin1(name), QString())));
    parser.addPositionalArgument(QStringLiteral("documents"),
                                 QStringLiteral("Server configurations (.mrvsrv) to open; with --headless "
                                                "exactly one, whose server is run."),
                                 QStringLiteral("[FILE.mrvsrv...]"));
}

void CommandLine::addServerOptions() {
    parser.setApplicationDescription(
        QStringLiteral("Runs the dedicated server of Medal of Honor: Spearhead that a configuration "
                       "document describes, without a desktop: its console on standard output, lines "
                       "typed on standard input go to the server (\"!ban N\" bans client N), a status "
                       "line after each poll on standard error."));
    // Here every option goes with the run; none needs --headless.
    gameFolderOption.setDescription(
        QStringLiteral("The game folder to run the server in, instead of the one in the preferences."));
    // Both descriptions are set before addOptions(), because the parser keeps copies of the
    // options and a later change would not show in the help.
    statusFileOption.setDescription(
        QStringLiteral("Write the result of each poll to PATH as JSON, for monitoring."));
    // The same command line as the desktop program's headless run works here unchanged.
    parser.addOptions({hidden(headlessOption), gameFolderOption, statusFileOption, historyOption,
                       databaseOption, serverOption, pollIntervalOption, rconOption, attachOption,
                       passwordFileOption, helpOption, versionOption});
    parser.addPositionalArgument(QStringLiteral("document"),
                                 QStringLiteral("The server configuration (.mrvsrv) whose server is run."),
                                 QStringLiteral("FILE.mrvsrv"));
}

// The first match wins, so the order is the precedence: "--help --headless" shows the help,
// although --headless without a document would be an error by itself.
CommandLine::Mode CommandLine::decide() {
    if (parser.isSet(helpOption))
        return Mode::Help;
    if (parser.isSet(versionOption))
        return Mode::Version;
    if (parser.isSet(historyOption)) {
        // A query of two words without quotes ends up here: "--history John Smith" makes John the
        // query and leaves Smith as a document.
        if (parser.isSet(headlessOption) || !documents().isEmpty()) {
            error = QStringLiteral("--history takes its query alone.");
            return Mode::Error;
        }
        return Mode::History;
    }
    if (parser.isSet(rconOption) || parser.isSet(attachOption))
        return decideRemote();
    // Reached only when neither --rcon nor --attach is given, so there is no remote console the
    // password could be for.
    if (parser.isSet(passwordFileOption)) {
        error = QStringLiteral("--password-file goes with --rcon or --attach.");
        return Mode::Error;
    }
    // The server program leaves here, with or without --headless, and so never gets Mode::Windows.
    if (program == Program::Server)
        return decideHeadless();
    if (!parser.isSet(headlessOption)) {
        // The hidden --poll-interval is refused as well; the message names only the options that
        // the help shows.
        if (parser.isSet(gameFolderOption) || parser.isSet(statusFileOption) ||
            parser.isSet(pollIntervalOption)) {
            error = QStringLiteral("--game-folder and --status-file go with --headless.");
            return Mode::Error;
        }
        return Mode::Windows;
    }
    return decideHeadless();
}

// Checks what a run needs: one document and usable option values. --attach passes through here
// too, so a rule added here holds for both modes.
CommandLine::Mode CommandLine::decideHeadless() {
    if (documents().size() != 1) {
        error =
            program == Program::Server
                ? QStringLiteral("give the one configuration document (FILE.mrvsrv) whose server is run.")
                : QStringLiteral("--headless runs the server of one configuration document (FILE.mrvsrv).");
        return Mode::Error;
    }
    for (const QCommandLineOption& option : {gameFolderOption, statusFileOption}) {
        // "--status-file=" counts as set but has an empty value, so isSet() alone does not prove
        // that there is a path. The first name of the option goes into the message, as in
        // "--status-file needs a path."
        if (parser.isSet(option) && parser.value(option).isEmpty()) {
            error = QStringLiteral("--%1 needs a path.").arg(option.names().constFirst());
            return Mode::Error;
        }
    }
    // Zero and negative results are refused, so that pollInterval() gives a positive time in the
    // modes Headless and Attach.
    if (parser.isSet(pollIntervalOption) && readInteger(parser.value(pollIntervalOption)) <= 0) {
        error = QStringLiteral("--poll-interval needs a number of milliseconds.");
        return Mode::Error;
    }
    return Mode::Headless;
}

// Called only when at least one of the two remote options is set. Once the first check has ruled
// out both, exactly one is left, and whatever is not --rcon below must be --attach.
CommandLine::Mode CommandLine::decideRemote() {
    if (parser.isSet(rconOption) && parser.isSet(attachOption)) {
        error = QStringLiteral("--rcon and --attach do not go together.");
        return Mode::Error;
    }
    const QCommandLineOption& chosen = parser.isSet(rconOption) ? rconOption : attachOption;
    // remoteAddress() parses the same text again later; checking it here is what lets the modes
    // Rcon and Attach count on an address.
    if (!RconAddress::parse(parser.value(chosen))) {
        error = ServerProbe::badAddressText(parser.value(chosen));
        return Mode::Error;
    }
    if (parser.isSet(passwordFileOption) && parser.value(passwordFileOption).isEmpty()) {
        error = QStringLiteral("--password-file needs a path.");
        return Mode::Error;
    }
    if (parser.isSet(rconOption)) {
        if (parser.isSet(gameFolderOption) || parser.isSet(statusFileOption) ||
            parser.isSet(headlessOption)) {
            error = QStringLiteral("--rcon takes an address, a command and --password-file alone.");
            return Mode::Error;
        }
        // With --rcon the positional words are the command, not documents. Trimming makes a quoted
        // blank, as in --rcon ADDRESS " ", count as no command.
        if (remoteCommand().trimmed().isEmpty()) {
            error = QStringLiteral("--rcon needs a command to send after the address.");
            return Mode::Error;
        }
        return Mode::Rcon;
    }
    if (parser.isSet(gameFolderOption)) {
        error = QStringLiteral("--game-folder does not go with --attach: the server runs elsewhere.");
        return Mode::Error;
    }
    // decideHeadless() would refuse the wrong number of documents too, but its message speaks of a
    // headless run; checking first gives one that names --attach.
    if (documents().size() != 1) {
        error = QStringLiteral(
            "--attach supervises with the settings of one configuration document (FILE.mrvsrv).");
        return Mode::Error;
    }
    // Runs the checks of --status-file and --poll-interval. Only success is turned into Attach; on
    // failure the error text set by decideHeadless() stands.
    return decideHeadless() == Mode::Headless ? Mode::Attach : Mode::Error;
}

std::optional<RconAddress> CommandLine::remoteAddress() const {
    if (parser.isSet(rconOption))
        return RconAddress::parse(parser.value(rconOption));
    if (parser.isSet(attachOption))
        return RconAddress::parse(parser.value(attachOption));
    return std::nullopt;
}

QString CommandLine::remoteCommand() const {
    // The shell's words are joined with one space each: say hello becomes "say hello", while
    // spaces inside a quoted word stay. A word such as -1 is read as an option and fails the parse
    // unless a lone "--" comes before it.
    return parser.positionalArguments().join(u' ');
}

// None means that the option was not given. In the modes Rcon and Attach a value is never empty,
// since decideRemote() refuses that.
std::optional<QString> CommandLine::passwordFile() const {
    if (!parser.isSet(passwordFileOption))
        return std::nullopt;
    return parser.value(passwordFileOption);
}

QString CommandLine::helpHint() const {
    return program == Program::Server ? QStringLiteral("Try 'morvane-server --help' for more information.")
                                      : QStringLiteral("Try 'morvane --help' for more information.");
}

QString CommandLine::helpText() const {
    return parser.helpText();
}

std::optional<QString> CommandLine::gameFolder() const {
    if (!parser.isSet(gameFolderOption))
        return std::nullopt;
    return parser.value(gameFolderOption);
}

// None means that the option was not given, an empty string that it was given without text;
// decide() does not look at the value.
std::optional<QString> CommandLine::database() const {
    if (!parser.isSet(databaseOption))
        return std::nullopt;
    return parser.value(databaseOption);
}

// Empty when --server was not given, since the option has no default value; the text is handed on
// as typed, without a check of its form.
QString CommandLine::historyServer() const {
    return parser.value(serverOption);
}

QString CommandLine::historyQuery() const {
    return parser.value(historyOption);
}

std::optional<QString> CommandLine::statusFile() const {
    if (!parser.isSet(statusFileOption))
        return std::nullopt;
    return parser.value(statusFileOption);
}

// Converts the text anew at each call. Under --help, --version or --history the option may be set
// without having passed the check in decideHeadless().
std::optional<std::chrono::milliseconds> CommandLine::pollInterval() const {
    if (!parser.isSet(pollIntervalOption))
        return std::nullopt;
    return std::chrono::milliseconds(readInteger(parser.value(pollIntervalOption)));
}
