#include "front/ServerSession.h"

#include "admin/PlayerEvent.h"
#include "front/GameFolderCheck.h"
#include "front/LaunchConfig.h"
#include "online/Webhooks.h"
#include "server/AuditLog.h"
#include "server/Clock.h"
#include "server/LaunchText.h"
#include "server/PollRecorder.h"
#include "server/ProcessList.h"
#include "server/ServerScript.h"
#include "server/SharedBanList.h"

#include <QSysInfo>

namespace {

// Lines of the program's own for the console, each ended by a line feed.
QString consoleLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    return text;
}

ServerRun::Config runConfig(const ServerSession::Plan& plan) {
    ServerRun::Config config = launchConfig(plan.gameFolder, plan.program, plan.settings, plan.serverId);
    if (plan.bannedListString)
        config.bannedListString = *plan.bannedListString;
    config.restartCrashedServer = plan.restartCrashedServer;
    if (plan.consoleLogLimitMB)
        config.consoleLogLimitMB = *plan.consoleLogLimitMB;
    config.advertise = plan.advertise;
    if (plan.pollInterval)
        config.pollInterval = *plan.pollInterval;
    config.pollRecorder = plan.pollRecorder;
    // The player history's recorder keeps the audit of admin actions too, in the same store.
    config.auditLog = std::dynamic_pointer_cast<AuditLog>(plan.pollRecorder);
    // And, in a database several runs share, their bans.
    config.sharedBans = std::dynamic_pointer_cast<SharedBanList>(plan.pollRecorder);
    config.pollWhenEngineUp = plan.pollWhenEngineUp;
    return config;
}

} // namespace

ServerSession::ServerSession(Clock& clock, QObject* parent) : QObject(parent), clock(clock) {}

// The run goes first (declared last): it ends its server and its threads.
ServerSession::~ServerSession() = default;

LaunchRotation ServerSession::rotationOf(const Plan& plan) {
    return plan.rotation ? *plan.rotation : ::rotationOf(plan.settings);
}

std::optional<ServerSession::Refused> ServerSession::check(const Plan& plan) {
    const bool processRuns = plan.serverProcessRuns
                                 ? plan.serverProcessRuns()
                                 : ProcessList::gameProcessRuns(plan.program.fileName, plan.gameFolder);
    if (processRuns)
        return Refused{
            Refusal::ServerProcessRuns,
            QStringLiteral("The dedicated server process is already running. Please quit the process.")};
    if (const std::optional<QString> problem = GameFolderCheck::scriptFolderProblem(plan.gameFolder))
        return Refused{Refusal::ScriptFolder, *problem};
    // Without a map the server would be told to start on a map of no name and never run.
    if (rotationIsEmpty(rotationOf(plan).mapRotation))
        return Refused{Refusal::EmptyRotation, emptyRotationText()};
    return std::nullopt;
}

QString ServerSession::folderWarning(const Plan& plan) {
    return GameFolderCheck::writableByOthersWarning(plan.gameFolder);
}

void ServerSession::launch(Plan launchPlan) {
    plan = std::move(launchPlan);
    // Several servers may share one history: its rows name the server by this machine and port.
    if (plan.pollRecorder)
        plan.pollRecorder->serverIs(QSysInfo::machineHostName() + u':' +
                                        QString::number(plan.settings.netPort),
                                    plan.settings.serverName);
    // No server of ours runs here now: a script still there was left by one that ended abnormally.
    if (const ServerScript::LeftOverRemoval removal = ServerScript::removeLeftOver(plan.gameFolder);
        !removal.error.isEmpty())
        emit scriptNotDeleted(
            ServerRun::scriptNotDeletedLine(ServerScript::path(plan.gameFolder), removal.error));

    current.reset();
    ServerRun::Config config = runConfig(plan);
    // The session keeps the web hooks' sender, so the notice of a run's end still goes out after
    // the run is gone; it is called off only when the session ends.
    if (plan.settings.notifyWebhooks != webhooksText || !webhooks) {
        webhooksText = plan.settings.notifyWebhooks;
        QList<WebhookTarget> targets = Webhooks::targets(webhooksText);
        webhooks =
            targets.isEmpty() ? nullptr : std::make_shared<WebhookSender>(std::move(targets), config.http);
    }
    config.webhooks = webhooks;
    current = std::make_unique<ServerRun>(std::move(config), clock);
    const QString start = launchBanner(plan.program.engine) + consoleLines(plan.documentNotes);
    current->console().replace(start);
    emit consoleText(start);
    // The server needs a moment after the banner; the program goes on meanwhile.
    clock.callAfter(launchWait, current.get(), [this] { startAfterWait(); });
}

QString ServerSession::attachBanner(const QString& address) {
    return QStringLiteral("Attaching to the server at %1 through its remote console.\n").arg(address);
}

void ServerSession::attach(Plan attachPlan, const QString& address,
                           std::function<std::shared_ptr<ServerLink>()> makeLink) {
    plan = std::move(attachPlan);
    // A server this program did not start cannot be started again by it, and its console
    // output never reaches this program: the chat log and the players' events need a server
    // started here.
    QStringList notes = plan.documentNotes;
    plan.settings.schedule = ServerRun::scheduleForAttachedRun(plan.settings.schedule, notes);
    notes << PlayerEvent::chatLogNeedsOwnServerText();
    plan.documentNotes = notes;
    // A server elsewhere is named in a shared history by the address it is reached at.
    if (plan.pollRecorder)
        plan.pollRecorder->serverIs(address, plan.settings.serverName);
    ServerRun::Config config = runConfig(plan);
    config.makeLink = std::move(makeLink);
    // Its end is a disconnection, never a crash to restart.
    config.restartCrashedServer = false;
    current.reset();
    current = std::make_unique<ServerRun>(std::move(config), clock);
    const QString start = attachBanner(address) + consoleLines(plan.documentNotes);
    current->console().replace(start);
    emit consoleText(start);
    // After the caller has connected to the run.
    clock.callAfter(Clock::Duration::zero(), current.get(), [this] { startAttached(); });
}

void ServerSession::startAttached() {
    if (current->stopRequested()) {
        emit launchFailed(Failure::Cancelled, QString());
        return;
    }
    emit aboutToStart();
    if (const QString error = current->start(); !error.isEmpty()) {
        emit launchFailed(Failure::NotStarted, error);
        return;
    }
    emit started();
}

void ServerSession::startAfterWait() {
    // A stop asked for during the wait (the exit sequence, the Stop command) starts nothing.
    if (current->stopRequested()) {
        emit launchFailed(Failure::Cancelled, QString());
        return;
    }
    const LaunchRotation rotation = rotationOf(plan);
    if (!writeLaunchScript(plan.gameFolder, plan.program.engine, plan.settings, rotation)) {
        emit launchFailed(Failure::ScriptNotSaved,
                          QStringLiteral("The server configuration file could not be saved."));
        return;
    }
    const QString notes = consoleLines(launchScriptNotes(plan.program.engine, plan.settings, rotation));
    current->console().append(notes);
    emit consoleText(notes);
    emit aboutToStart();
    if (const QString pipeError = current->start(); !pipeError.isEmpty()) {
        ServerScript::remove(plan.gameFolder);
        emit launchFailed(Failure::NotStarted, pipeError);
        return;
    }
    emit started();
}
