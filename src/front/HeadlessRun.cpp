/*
 * Carries one server run from a terminal, either starting the server from a game folder or
 * attaching to one through its remote console. start() turns the document and the preferences into
 * a plan and hands it to the session, and connectRun() then ties the run's signals to the outputs,
 * the status file and the document's ban list. Input lines and the stop request act on that same
 * run, and launched, stopAsked and done decide what is still accepted. The end of a run goes
 * through finish(), whose signal ends the event loop that runHeadless() entered.
 */
#include "front/HeadlessRun.h"

#include "admin/ConsoleCommands.h"
#include "admin/KickCommands.h"
#include "admin/TerminalText.h"
#include "bans/BanEntries.h"
#include "front/ApplicationSignals.h"
#include "front/CommandLine.h"
#include "front/ConsoleInput.h"
#include "front/GameFolderCheck.h"
#include "front/LaunchConfig.h"
#include "front/Preferences.h"
#include "front/RconPassword.h"
#include "front/StatusFile.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "history/StoreLocation.h"
#include "server/RealClock.h"
#include "server/RemoteLink.h"
#include "server/SystemLog.h"
#include "settings/AtomicFileWrite.h"
#include "settings/ConfigDocument.h"
#include "settings/DocumentBanList.h"
#include "settings/FormRules.h"
#include "settings/SettingsDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Accepts a name only if joining it to a folder stays directly inside that folder: "server"
// passes, while "bin/server", "..", an empty name and one with a null character do not.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") &&
           name != QLatin1String("..") && !name.contains(QChar(0));
}

int exitStatusFor(ServerRun::End reason) {
    switch (reason) {
    case ServerRun::End::Stopped:
    // A server that quits by itself (a "/quit" typed on the console) has ended its run as asked.
    case ServerRun::End::QuitByItself:
        return HeadlessRun::succeeded;
    // A crash that is not restarted is a failure too, so the init system may start it again.
    case ServerRun::End::ServerEnded:
    case ServerRun::End::GaveUp:
    case ServerRun::End::CouldNotStart:
        return HeadlessRun::serverFailed;
    }
    // The switch has no default, so a compiler can warn about an enumerator without a case. A
    // value outside the cases counts as a failure.
    return HeadlessRun::serverFailed;
}

} // namespace

// Only the session's signals are connected here, early enough to catch what launch() or attach()
// emits while it is still being called. Those of the run follow in connectRun().
HeadlessRun::HeadlessRun(Options options, Preferences& preferences, Clock& clock, QObject* parent)
    : QObject(parent), options(std::move(options)), preferences(preferences), clock(clock),
      standardOutput(STDOUT_FILENO), standardError(STDERR_FILENO), session(clock) {
    connectSession();
}

// The body runs before any member is destroyed, so the escaper and the output are both still there
// for the escaper's last text.
HeadlessRun::~HeadlessRun() {
    // The run is declared after the outputs, so whatever it still prints goes out with the rest.
    standardOutput.write(consoleEscaper.finish());
}

void HeadlessRun::tell(const QString& line) {
    // The line break is added after the escaping, so it is the one that ends the line and is not
    // itself escaped.
    standardError.write(terminalText(line).toLocal8Bit() + '\n');
}

void HeadlessRun::complain(const QString& line) {
    tell(QStringLiteral("morvane: ") + line);
}

// Tries the real read first and looks for the cause only when that fails. A document saved by
// another version is still returned, with a complaint.
std::optional<LoadedDocument> HeadlessRun::readDocument() {
    const QString& path = options.documentPath;
    std::optional<LoadedDocument> document = readConfigDocumentFile(path);
    if (!document) {
        QFile file(path);
        const QFileInfo info(path);
        // The order gives the most exact message: a missing path and a folder would also fail to
        // open, so they are told apart first. What opens but could not be read as a document is
        // left for the last branch.
        if (!info.exists())
            complain(QStringLiteral("cannot read %1: there is no such document.").arg(path));
        else if (info.isDir())
            complain(QStringLiteral("cannot read %1: it is a folder, not a document.").arg(path));
        else if (!file.open(QIODevice::ReadOnly))
            complain(QStringLiteral("cannot read %1: %2.").arg(path, file.errorString()));
        else
            complain(
                QStringLiteral("cannot read %1: it is not a server configuration document, or it is damaged.")
                    .arg(path));
        return std::nullopt;
    }
    if (!versionMatches(*document, QStringLiteral(MORVANE_VERSION)))
        complain(
            QStringLiteral("%1 was saved by another version; missing settings take their current values.")
                .arg(path));
    return document;
}

// A document with nothing to run gives 2, like an unreadable one, since starting it again
// unchanged cannot help. The other refusals concern the game folder and give 1.
int HeadlessRun::refusalStatus(const ServerSession::Refused& refused, const QString& folder) {
    switch (refused.refusal) {
    case ServerSession::Refusal::ServerProcessRuns:
        complain(
            QStringLiteral("The dedicated server process is already running in %1. Please quit the process.")
                .arg(folder));
        return serverFailed;
    case ServerSession::Refusal::ScriptFolder:
        complain(refused.text);
        return serverFailed;
    // The document has nothing to run.
    case ServerSession::Refusal::EmptyRotation:
        complain(refused.text);
        return badRequest;
    }
    return serverFailed;
}

// Gives a status for everything that fails before the launch, and nothing once the run is under
// way. The checks of the folder and the plan come before the leftovers are removed, so a refused
// start leaves those files alone.
std::optional<int> HeadlessRun::start() {
    const QString& path = options.documentPath;
    const std::optional<LoadedDocument> document = readDocument();
    if (!document)
        return badRequest;
    if (options.attach)
        return attach(*document);

    QStringList cutLines;
    ServerSession::Plan plan;
    plan.settings =
        launchSettingsOf(*document, preferences.defaultRconPassword(&generateDefaultRconPassword), &cutLines);
    plan.documentNotes = cutLines;

    const std::optional<QString> folder = chooseGameFolder();
    if (!folder) {
        complain(QStringLiteral("no game folder: give --game-folder DIR or choose one in the preferences."));
        return serverFailed;
    }
    plan.gameFolder = *folder;
    plan.program = serverProgram(*folder);
    if (const std::optional<QString> problem = checkGameFolder(*folder, plan.program.fileName)) {
        complain(*problem);
        return serverFailed;
    }
    if (const std::optional<ServerSession::Refused> refused = ServerSession::check(plan))
        return refusalStatus(*refused, *folder);
    // Unlike a refusal, a warning does not stop the launch.
    if (const QString warning = ServerSession::folderWarning(plan); !warning.isEmpty())
        complain(warning);

    // Saves killed midway (the ban list, the status) leave temporary copies beside their files.
    removeLeftOverTemporaryFiles(path);
    if (options.statusFile)
        StatusFile::removeLeftOvers(*options.statusFile);

    // This refers into the plan, so it must not be used once the plan has been moved into
    // launch().
    const ServerSettings& settings = plan.settings;
    // A short password only brings a complaint; the launch goes on with it.
    if (rconPasswordTooShort(settings.setRconPass))
        complain(QStringLiteral("the rcon password is too short: please use more than 6 characters."));
    if (const ConsoleCommands::BotsCheck bots =
            ConsoleCommands::botsCheckNeeded(settings.botsLabel, settings.maxPlayers);
        bots.alert)
        complain(bots.title + QStringLiteral(": ") + QString(bots.message).replace(u'\n', u' '));

    plan.serverId = preferences.serverID();
    plan.restartCrashedServer = preferences.restartCrashedServer();
    plan.consoleLogLimitMB = preferences.consoleLogLimitMB();
    plan.advertise = preferences.advertise();
    plan.pollInterval = options.pollInterval;
    // The last step that can still stop the start. A null recorder has already been explained on
    // standard error, so only the status is left to return.
    plan.pollRecorder = historyRecorder();
    if (!plan.pollRecorder)
        return badRequest;
    // connectRun() has to come after launch(), because it uses session.run() without testing it
    // for null.
    session.launch(std::move(plan));
    connectRun();
    tell(QStringLiteral("Launching the server..."));
    return std::nullopt;
}

std::shared_ptr<PollRecorder> HeadlessRun::historyRecorder() {
    // A blank --database counts as not given: "  " falls back to the preferences, while "
    // /srv/h.db " is used as "/srv/h.db".
    const QString database = options.database && !options.database->trimmed().isEmpty()
                                 ? options.database->trimmed()
                                 : preferences.historyDatabase();
    // A database address that cannot be used (one with a password in it) stops the run before it
    // starts, rather than running without the shared bans and history.
    if (QString refusal; !StoreLocation::parse(database, HistoryStore::defaultPath(), refusal)) {
        complain(refusal);
        return nullptr;
    }
    // parse() above serves only as a test, so the recorder gets the address as text, not the
    // parsed location.
    return std::make_shared<HistoryRecorder>(
        HistoryRecorder::Options{database, preferences.historyDays(), {}});
}

// The counterpart of start() from the point where the document has been read. It needs no game
// folder, checks no executable and skips ServerSession::check(), since no server program is
// started here.
std::optional<int> HeadlessRun::attach(const LoadedDocument& document) {
    QStringList cutLines;
    ServerSession::Plan plan;
    // The server's own password is the one given, not the document's.
    plan.settings = launchSettingsOf(document, QString(), &cutLines);
    // Applying the document may have filled in its own password, so the field is emptied
    // afterwards. The given password travels in the link's options below.
    plan.settings.setRconPass.clear();
    // The port comes from the address attached to, replacing whatever the document says.
    plan.settings.netPort = options.attach->port;
    plan.program.engine = attachedEngine();
    plan.documentNotes = cutLines;
    if (options.statusFile)
        StatusFile::removeLeftOvers(*options.statusFile);
    removeLeftOverTemporaryFiles(options.documentPath);
    plan.serverId = preferences.serverID();
    // The server is no child of this process, so the preference for restarting a crashed one is
    // not consulted.
    plan.restartCrashedServer = false;
    plan.consoleLogLimitMB = preferences.consoleLogLimitMB();
    plan.advertise = preferences.advertise();
    plan.pollInterval = options.pollInterval;
    plan.pollRecorder = historyRecorder();
    if (!plan.pollRecorder)
        return badRequest;
    const RemoteLink::Options link{*options.attach, options.rconPassword, {}};
    Clock& runClock = clock;
    // The factory holds its own copy of the link's options and refers to the clock rather than to
    // a local of this function, so it still works if called after attach() has returned. The clock
    // must outlive the session; runHeadless() ensures that by declaring it before the HeadlessRun.
    session.attach(std::move(plan), options.attach->text(),
                   [link, &runClock] { return std::make_shared<RemoteLink>(link, runClock); });
    connectRun();
    tell(QStringLiteral("Attaching to %1...").arg(options.attach->text()));
    return std::nullopt;
}

ServerEngine HeadlessRun::attachedEngine() const {
    // The remote console does not say which engine answers: the engine chosen in the
    // preferences, else that of the game folder's server program. Taken wrongly, OpenMoHAA's
    // own ban lines are left out (auto-kick still acts) or answered as unknown commands.
    if (const std::optional<ServerEngine> chosen = preferences.serverEngine())
        return *chosen;
    if (const std::optional<QString> folder = chooseGameFolder())
        return serverProgram(*folder).engine;
    // Reached when no engine is chosen and no game folder is known, so there is nothing left to
    // judge by.
    return ServerEngine::Spearhead;
}

// A folder given in the options replaces the preferences' even when it is empty, and then there is
// no folder at all rather than a fallback. A relative one is resolved against the working
// directory: "game" given in /srv becomes /srv/game.
std::optional<QString> HeadlessRun::chooseGameFolder() const {
    const std::optional<QString> chosen =
        options.gameFolder ? options.gameFolder
                           : preferences.value(QString::fromLatin1(Preferences::gameAppPathKey));
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return QDir(*chosen).absolutePath();
}

// A chosen name that is not a plain file name, such as "../other", is dropped, and the program is
// resolved as if none had been chosen.
ServerProgram HeadlessRun::serverProgram(const QString& folder) const {
    std::optional<QString> chosen = preferences.serverProgram();
    if (chosen && !isPlainFileName(*chosen))
        chosen.reset();
    return resolveServerProgram(folder, chosen, preferences.serverEngine());
}

// Returns the problem as text, or nothing when the program can be started. Existence is tested
// first, so a missing file is not reported as one with a wrong mode.
std::optional<QString> HeadlessRun::checkGameFolder(const QString& folder, const QString& program) const {
    const QFileInfo executable(folder + u'/' + program);
    if (!executable.isFile())
        return QStringLiteral("the dedicated server executable \"%1\" is not in the game folder %2.")
            .arg(program, folder);
    if (GameFolderCheck::check(folder, program) != ExecutableState::Ready)
        return QStringLiteral("%1 is not executable: its mode must be 0755.").arg(executable.filePath());
    return std::nullopt;
}

void HeadlessRun::connectSession() {
    connect(&session, &ServerSession::scriptNotDeleted, this, &HeadlessRun::complain);
    // The banner, the document's notes and the script's notes are on the console as it begins.
    connect(&session, &ServerSession::consoleText, this,
            [this](const QString& text) { standardOutput.write(text.toLocal8Bit()); });
    // From here on stop() waits for the run to end instead of finishing at once, and console lines
    // and bans are let through.
    connect(&session, &ServerSession::started, this, [this] { launched = true; });
    // A failed launch ends the program with a failure, except after a cancel: there stop() has
    // already finished with success.
    connect(&session, &ServerSession::launchFailed, this,
            [this](ServerSession::Failure failure, const QString& text) {
                switch (failure) {
                // The stop has already ended the program's part.
                case ServerSession::Failure::Cancelled:
                    return;
                case ServerSession::Failure::ScriptNotSaved:
                    complain(text);
                    break;
                case ServerSession::Failure::NotStarted:
                    if (options.attach)
                        complain(text);
                    else
                        complain(QStringLiteral("The dedicated server could not be started: %1.").arg(text));
                    break;
                }
                finish(serverFailed);
            });
}

// Must be called once per launch, after the session has its run; a second call would connect each
// handler again and double the output.
void HeadlessRun::connectRun() {
    ServerRun* r = session.run();
    // Names of players reach the terminal through the console: no control character goes with them.
    connect(r, &ServerRun::outputReceived, this,
            [this](const QByteArray& chunk) { standardOutput.write(consoleEscaper.escape(chunk)); });
    // An empty text means that the start succeeded. A failure is only reported here; the exit
    // status follows from the ended signal through runEnded().
    connect(r, &ServerRun::childStarted, this, [this](bool, const QString& errorText) {
        if (errorText.isEmpty())
            return;
        if (options.attach)
            complain(errorText);
        else
            complain(QStringLiteral("The dedicated server could not be started: %1.").arg(errorText));
    });
    connect(r, &ServerRun::serverRunning, this, [this] { tell(StatusText::running().text); });
    connect(r, &ServerRun::playersChanged, this, &HeadlessRun::showPlayers);
    connect(r, &ServerRun::pollFailed, this, &HeadlessRun::showFailedPoll);
    connect(r, &ServerRun::recorderNotice, this, [this](const QString& line) { tell(line); });
    // This text is escaped by itself with terminalText(), not with consoleEscaper, which is kept
    // from one chunk of server output to the next.
    connect(r, &ServerRun::programText, this,
            [this](const QString& text) { standardOutput.write(terminalText(text).toLocal8Bit()); });
    // A name in the status text keeps the padding of the status answer's column.
    connect(r, &ServerRun::actionStarted, this,
            [this](const StatusText& status) { tell(status.text.trimmed()); });
    // Stored in the preferences, where the next start() or attach() reads it for its plan.
    connect(r, &ServerRun::serverIdChanged, this, [this](const QString& id) { preferences.setServerID(id); });
    connect(r, &ServerRun::serverNotRunning, this, [this] { tell(StatusText::notRunning().text); });
    connect(r, &ServerRun::ended, this, &HeadlessRun::runEnded);
    // Each ban goes into the document at once, so a run that is killed or loses its power keeps
    // the bans made before.
    connect(r, &ServerRun::banEntriesChanged, this, &HeadlessRun::saveBanList);
    connect(r, &ServerRun::playerEvents, this,
            [this](const QList<PlayerEvent>& events) { lastChat.add(events); });
}

std::optional<Scheduler::Next> HeadlessRun::nextScheduledTask() const {
    const ServerRun* run = session.run();
    return run ? run->nextScheduledTask() : std::nullopt;
}

// Keeps the players, because "!ban N" looks its client up among them. One time is taken for both
// the file and the line so that they agree. A failed write is only reported, and the next poll
// tries again.
void HeadlessRun::showPlayers(const ServerRun::Players& players) {
    lastPlayers = players;
    const QDateTime now = QDateTime::currentDateTime();
    // The file first: whoever reads the line may look at the file at once.
    if (options.statusFile)
        if (const QString reason =
                StatusFile::write(*options.statusFile, players, now, StatusText::running().text,
                                  nextScheduledTask(), lastChat.lines());
            !reason.isEmpty())
            complain(QStringLiteral("the status could not be written to %1: %2.")
                         .arg(*options.statusFile, reason));
    tell(StatusFile::statusLine(players, now));
}

void HeadlessRun::showFailedPoll(const QString& statusText) {
    // Emptied so that "!ban N" cannot pick a client from an outdated list; it finds nobody until a
    // poll succeeds again.
    lastPlayers = {};
    const QDateTime now = QDateTime::currentDateTime();
    if (options.statusFile)
        if (const QString reason = StatusFile::write(*options.statusFile, lastPlayers, now, statusText,
                                                     nextScheduledTask(), lastChat.lines());
            !reason.isEmpty())
            complain(QStringLiteral("the status could not be written to %1: %2.")
                         .arg(*options.statusFile, reason));
    tell(StatusFile::failedPollLine(statusText, now));
}

// Works once: a second request, or one after the end, does nothing. Once the server has been
// launched this only asks, and the program finishes later, when the run reports its end.
void HeadlessRun::stop() {
    if (stopAsked || done)
        return;
    stopAsked = true;
    if (!launched) {
        // Still in the launch's pause: nothing has been started or written yet, and the stopped
        // run starts nothing.
        if (ServerRun* run = session.run())
            run->requestStop();
        // Does not wait for the run's end. Whatever end the run still reports, the status stays 0,
        // because finish() ignores later calls.
        finish(succeeded);
        return;
    }
    if (options.attach)
        tell(QStringLiteral("Disconnecting from %1; the server runs on.").arg(options.attach->text()));
    else
        tell(QStringLiteral("Please wait, server is going down..."));
    session.run()->requestStop();
}

// Sorts a line by its first word, compared whole and with its case, so "!banana" is not taken for
// "!ban" and goes on as console text.
void HeadlessRun::handleInputLine(const QString& line) {
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.constFirst() == QLatin1String("!ban")) {
        // Empty parts are skipped, so extra spaces do no harm: "!ban  3 1d bad name" gives client
        // "3" and the rest "1d bad name". With nothing after the number the rest is empty.
        if (words.size() >= 2)
            banClient(words.at(1), line.section(u' ', 2, -1, QString::SectionSkipEmpty));
        else
            complain(QStringLiteral("!ban takes the client number of one player of the last status, then "
                                    "optionally a length (1h, 1d, 1w, 30d, perm) and a reason."));
        return;
    }
    if (!words.isEmpty() && words.constFirst() == QLatin1String("!unban")) {
        if (words.size() == 2)
            unbanAddress(words.at(1));
        else
            complain(QStringLiteral("!unban takes one banned address or range, such as 10.1.2.0/24."));
        return;
    }
    if (line.trimmed().isEmpty())
        return;
    // Until the server has been started (a slow server-list sign-on comes first) and while it is
    // started again after a crash, there is nobody to read the line.
    const ServerRun* run = session.run();
    // launched is tested first, so the run is not touched before there has been a start.
    // isRunning() covers the time between a crash and the restart, when hasEnded() alone would let
    // the line through.
    if (!launched || stopAsked || run->hasEnded() || !run->isRunning()) {
        complain(QStringLiteral("the server is not running; the line was not sent."));
        return;
    }
    if (const ConsoleCommands::ConsoleFieldCheck check = ConsoleCommands::consoleFieldCheck(line);
        check.refused) {
        complain(check.complaint);
        return;
    }
    session.run()->sendConsoleText(line);
}

// Bans a client as the last successful poll listed it, so the number is looked up there and not
// asked of the server. Each refusal says its reason and leaves the ban list as it was.
void HeadlessRun::banClient(const QString& numberText, const QString& lengthAndReason) {
    bool isNumber = false;
    const int number = numberText.toInt(&isNumber);
    const auto found = std::find_if(
        lastPlayers.records.cbegin(), lastPlayers.records.cend(), [&](const PlayerRecord& record) {
            // toInt() gives 0 for text that is no number, so without isNumber "!ban bob" would
            // match client 0. Records with a blank number column are passed over too.
            return isNumber && record.clientNumber() == number && !record.number.trimmed().isEmpty();
        });
    if (found == lastPlayers.records.cend()) {
        complain(QStringLiteral("there is no client %1 in the last status.").arg(numberText));
        return;
    }
    // isRunning() is not asked here, unlike for console lines, so this test lets a ban through
    // while a crashed server is being started again.
    if (!launched || stopAsked || session.run()->hasEnded()) {
        complain(QStringLiteral("the server is not running; nobody was banned."));
        return;
    }
    // The window's ban is refused for a client without an address; so is this one.
    if (!KickCommands::banConfirmation(*found)) {
        complain(QStringLiteral("client %1 has no address to ban.").arg(number));
        return;
    }
    // A first word that names a length is the length; the rest is the reason.
    BanDuration duration = BanDuration::Permanent;
    QString reason = lengthAndReason.trimmed();
    // With "1d bad name" the first word is a length, so the reason becomes "bad name". With "bad
    // name" there is no length: the whole text is the reason and the ban stays permanent.
    if (const std::optional<BanDuration> length = banDurationOf(reason.section(u' ', 0, 0))) {
        duration = *length;
        reason = reason.section(u' ', 1, -1, QString::SectionSkipEmpty).trimmed();
    }
    // banPlayer() answers with an empty text on success and otherwise with the reason for the
    // refusal.
    if (const QString why = session.run()->banPlayer(*found, reason, duration); !why.isEmpty())
        complain(QStringLiteral("client %1 was not banned: %2").arg(QString::number(number), why));
}

// Takes the address as typed and leaves judging it to the run, whose non-empty answer is the
// complaint. Success is confirmed on standard error.
void HeadlessRun::unbanAddress(const QString& address) {
    if (!launched || stopAsked || session.run()->hasEnded()) {
        complain(QStringLiteral("the server is not running; no ban was lifted."));
        return;
    }
    if (const QString why = session.run()->unbanAddress(address); !why.isEmpty())
        complain(QStringLiteral("no ban was lifted: %1").arg(why));
    else
        tell(QStringLiteral("The ban of %1 was lifted.").arg(address));
}

void HeadlessRun::runEnded(ServerRun::End reason) {
    const ServerRun* run = session.run();
    // Saves again only what the document does not hold yet, such as a list whose last save failed.
    // banListChanged() is needed as well: savedBanList starts empty, so the comparison alone would
    // rewrite the document for bans that merely came from it.
    if (run->banListChanged() && run->banEntries() != savedBanList)
        saveBanList(run->banEntries());
    // Removed before finishing, so no file goes on describing a server whose run is over.
    if (options.statusFile)
        StatusFile::remove(*options.statusFile);
    finish(exitStatusFor(reason));
}

void HeadlessRun::saveBanList(const BanEntries& bans) {
    if (const QString reason = replaceDocumentBanList(options.documentPath, bans); !reason.isEmpty()) {
        complain(
            QStringLiteral("the ban list could not be saved into %1: %2.").arg(options.documentPath, reason));
        return;
    }
    // Remembered only after a successful write, so that runEnded() still sees a difference after a
    // failed one and tries once more.
    savedBanList = bans;
    tell(QStringLiteral("The ban list was saved into %1.").arg(options.documentPath));
}

// Several paths can lead here, such as an early stop followed by the run's own end. The first
// status wins, and finished() is emitted once.
void HeadlessRun::finish(int exitStatus) {
    if (done)
        return;
    done = true;
    emit finished(exitStatus);
}

// Preferences and clock are declared before the HeadlessRun, which keeps references to them, so
// they are destroyed after it.
int runHeadless(const CommandLine& commandLine) {
    // A run in the background of a terminal must not be stopped by the terminal: its reads then
    // fail and end the input, its writes go through.
    std::signal(SIGTTIN, SIG_IGN);
    std::signal(SIGTTOU, SIG_IGN);
    // A reader of standard output that goes away must not end the run.
    std::signal(SIGPIPE, SIG_IGN);
    ApplicationSignals signalWatcher;
    Preferences preferences;
    RealClock clock;
    // The values are matched by position and must follow the order of the fields in Options. At
    // least one document is required, since constFirst() may not be called on an empty list.
    HeadlessRun::Options options{commandLine.documents().constFirst(),
                                 commandLine.gameFolder(),
                                 commandLine.statusFile(),
                                 commandLine.pollInterval(),
                                 {},
                                 {}};
    if (commandLine.mode() == CommandLine::Mode::Attach) {
        // Looked up only when attaching. The HeadlessRun does not exist yet, so the problem is
        // printed directly.
        const RconPassword password = RconPassword::find(commandLine.passwordFile());
        if (!password.password) {
            std::fprintf(stderr, "morvane: %s\n", qPrintable(password.problem));
            return HeadlessRun::badRequest;
        }
        options.attach = commandLine.remoteAddress();
        options.rconPassword = *password.password;
    }
    options.database = commandLine.database();
    HeadlessRun headless(options, preferences, clock);
    ConsoleInput input(STDIN_FILENO);
    QObject::connect(&input, &ConsoleInput::lineReceived, &headless, &HeadlessRun::handleInputLine);
    QObject::connect(&signalWatcher, &ApplicationSignals::terminationRequested, &headless,
                     &HeadlessRun::stop);
    QObject::connect(&headless, &HeadlessRun::finished, &headless,
                     [](int status) { QCoreApplication::exit(status); });
    // An early failure comes back as a return value because the event loop is not running yet, and
    // QCoreApplication::exit() has no effect before exec().
    if (const std::optional<int> status = headless.start())
        return *status;
    const int status = QCoreApplication::exec();
    // Changes made during the run, such as a new server id, are synced before the status is
    // returned.
    preferences.sync();
    return status;
}
