/*
 * Asks for a server's address and password and hands them to deps.attach. A chosen address starts
 * a probe and a read of the secret store, whose answers reach the dialog through the signals
 * connected in makeParts. connectRequested then makes its checks, and only when all of them pass
 * does it remember the server, store the password and attach.
 */
#include "app/RemoteController.h"

#include "secrets/SecretStore.h"
#include "server/RconPacket.h"
#include "server/ServerProbe.h"
#include "ui/ConnectDialog.h"
#include "ui/Dialogs.h"

namespace {

const QString cannotConnectTitle = QStringLiteral("Cannot connect to the server");

} // namespace

QString RemoteController::noStoreNote(const QString& why) {
    return QStringLiteral("No secret store answered (%1): the password is asked for each time and not kept.")
        .arg(why);
}

RemoteController::RemoteController(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps(std::move(dependencies)) {}

RemoteController::~RemoteController() = default;

void RemoteController::makeParts() {
    // The dialog stands for all three parts, which are made together and kept for later
    // connections.
    if (connectDialog)
        return;
    connectDialog = std::make_unique<ConnectDialog>(deps.dialogParent);
    probe = std::make_unique<ServerProbe>();
    secrets = deps.secretsModule.isEmpty() ? std::make_unique<SecretStore>()
                                           : std::make_unique<SecretStore>(deps.secretsModule);
    connect(connectDialog.get(), &ConnectDialog::addressChosen, this, &RemoteController::addressChosen);
    connect(connectDialog.get(), &ConnectDialog::connectRequested, this, &RemoteController::connectRequested);
    connect(probe.get(), &ServerProbe::answered, connectDialog.get(),
            [this](const QString&, const QString& summary) { connectDialog->showServerInfo(summary); });
    connect(probe.get(), &ServerProbe::failed, connectDialog.get(),
            [this](const QString&, const QString& why) { connectDialog->showServerInfo(why); });
    connect(secrets.get(), &SecretStore::passwordRead, connectDialog.get(),
            [this](const QString& address, const QByteArray& password) {
                // An answer can arrive after another address has been chosen. If A is picked and
                // then B, A's late password is dropped instead of being filled in for B.
                if (address != connectDialog->address())
                    return;
                connectDialog->setPassword(password);
                connectDialog->showPasswordNote(storedPasswordNote());
            });
    connect(secrets.get(), &SecretStore::unavailable, connectDialog.get(),
            [this](const QString&, const QString& why) {
                // Nothing sets this back, so after one such answer this object neither reads nor
                // writes passwords again.
                storeMissing = true;
                connectDialog->showPasswordNote(noStoreNote(why));
            });
}

void RemoteController::connectToServer() {
    if (deps.runInProgress && deps.runInProgress()) {
        deps.dialogs.alert(cannotConnectTitle, busyText(), {QStringLiteral("OK")});
        return;
    }
    makeParts();
    connectDialog->offerAddresses(deps.earlierServers ? deps.earlierServers() : QStringList());
    // Clears what an earlier use left behind. This has to come before the lookup below, whose
    // answers fill the same fields.
    connectDialog->setPassword({});
    connectDialog->showServerInfo({});
    connectDialog->open();
    // An address already in the field is looked up at once, without waiting for the user to choose
    // it.
    if (!connectDialog->address().isEmpty())
        addressChosen(connectDialog->address());
}

void RemoteController::addressChosen(const QString& address) {
    if (address.isEmpty())
        return;
    probe->probe(address);
    if (!storeMissing)
        secrets->read(address);
}

void RemoteController::connectRequested() {
    // Each failed check returns before the dialog is accepted or anything is stored, so the entry
    // can be corrected and tried again.
    const std::optional<RconAddress> address = RconAddress::parse(connectDialog->address());
    if (!address) {
        deps.dialogs.alert(cannotConnectTitle, ServerProbe::badAddressText(connectDialog->address()),
                           {QStringLiteral("OK")});
        return;
    }
    const QByteArray password = connectDialog->password();
    if (const QString problem = RconPacket::passwordProblem(QString::fromLatin1(password));
        !problem.isEmpty()) {
        deps.dialogs.alert(cannotConnectTitle, problem, {QStringLiteral("OK")});
        return;
    }
    // Asked again because a run may have started since connectToServer made the same check.
    if (deps.runInProgress && deps.runInProgress()) {
        deps.dialogs.alert(cannotConnectTitle, busyText(), {QStringLiteral("OK")});
        return;
    }
    if (deps.rememberServer)
        deps.rememberServer(address->text());
    if (!storeMissing)
        secrets->write(address->text(), password);
    // The field is emptied before the dialog closes; the local copy still serves the call to
    // attach.
    connectDialog->setPassword({});
    connectDialog->accept();
    // Unlike the other callbacks, attach is called without a test, so it must be set: an empty
    // std::function throws when called.
    deps.attach(*address, password);
}
