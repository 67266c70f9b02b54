#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "server/RconAddress.h"

class ConnectDialog;
class Dialogs;
class SecretStore;
class ServerProbe;
class QWidget;

// Server ▸ Connect to server...: the dialog that asks for a server elsewhere and its password,
// the getinfo probe that shows what the server is, the secret store that keeps the password
// (loaded at the first connection), the addresses connected to before (preference
// "remoteServers"), and the hand-over of the connection to the launch controller, which runs it
// in the management window. Nothing of it is made before the first use.
class RemoteController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        QWidget* dialogParent;
        Dialogs& dialogs;
        // Whether a run (of a server here or elsewhere) is in progress; no second one starts.
        std::function<bool()> runInProgress;
        // Preference "remoteServers" and its keeping.
        std::function<QStringList()> earlierServers;
        std::function<void(const QString&)> rememberServer;
        // Starts the supervision of the server elsewhere.
        std::function<void(const RconAddress&, const QByteArray&)> attach;
        // The secret store's module; by default the installation's.
        QString secretsModule;
    };

    static QString busyText() {
        return QStringLiteral("A server is running or connected: stop or disconnect it first.");
    }
    static QString storedPasswordNote() {
        return QStringLiteral("The password was found in the secret store.");
    }
    static QString noStoreNote(const QString& why);

    explicit RemoteController(Dependencies dependencies, QObject* parent = nullptr);
    ~RemoteController() override;

    // The dialog, once it has been made (for the tests).
    ConnectDialog* dialog() const { return connectDialog.get(); }

public Q_SLOTS:
    void connectToServer();

private:
    void makeParts();
    void addressChosen(const QString& address);
    void connectRequested();

    Dependencies deps;
    std::unique_ptr<ConnectDialog> connectDialog;
    std::unique_ptr<ServerProbe> probe;
    std::unique_ptr<SecretStore> secrets;
    // No store answered: the password is asked for each time.
    bool storeMissing = false;
};
