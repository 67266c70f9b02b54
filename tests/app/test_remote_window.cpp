#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "FormChild.h"
#include "RemoteConsoleServer.h"
#include "TestApplication.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "VirtualClock.h"
#include "app/Application.h"
#include "app/LaunchController.h"
#include "app/RemoteController.h"
#include "front/Preferences.h"
#include "ui/ConnectDialog.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"

namespace {

// Whether a library whose file name holds the text is mapped into this process.
bool libraryLoaded(const char* name) {
    return readFileBytes(QStringLiteral("/proc/self/maps")).contains(name);
}

} // namespace

// Server > Connect to server... with the whole program: the dialog, the management window on the
// simulated server's remote console, and the disconnection that leaves it running.
class TestRemoteWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // No test may reach the desktop's real secret store.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void connectsAdministersAndDisconnects() {
        QTemporaryDir dir;
        const QString prefsFile = dir.filePath(QStringLiteral("Morvane.conf"));
        Preferences(prefsFile).setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("0"));
        TestDialogs dialogs;
        VirtualClock clock;
        Application app(quietApplicationOptions(dialogs, clock, prefsFile));
        app.start();
        RemoteConsoleServer server(dir.filePath(QStringLiteral("remote")), {QStringLiteral("players 3")});
        QVERIFY(server.start());
        // Nothing of the secret store is loaded before the first connection.
        QVERIFY(!libraryLoaded("keychain"));
        QVERIFY(!libraryLoaded("morvane-secrets"));

        child<QAction>(app.mainWindow(), "connectMenuItem")->trigger();
        ConnectDialog* dialog = app.remoteController().dialog();
        QVERIFY(dialog && dialog->isVisible());
        child<QComboBox>(*dialog, "addressField")->setEditText(server.addressText());
        emit child<QComboBox>(*dialog, "addressField")->lineEdit()->editingFinished();
        // What the server says of itself, and why the password is asked for each time.
        QTRY_VERIFY(
            child<QLabel>(*dialog, "serverInfo")->text().startsWith(QStringLiteral("Simulated server on")));
        QTRY_VERIFY(child<QLabel>(*dialog, "passwordNote")
                        ->text()
                        .startsWith(QStringLiteral("No secret store answered")));
        child<QLineEdit>(*dialog, "passwordField")
            ->setText(QString::fromLatin1(RemoteConsoleServer::password));
        child<QDialogButtonBox>(*dialog, "connectButtons")->button(QDialogButtonBox::Ok)->click();

        ManagementWindow& man = app.managementWindow();
        QTableView& table = *child<QTableView>(man, "playerTable");
        QVERIFY(advanceWithServer(
            clock, [&] { return man.isVisible() && table.model() && table.model()->rowCount() == 3; }));
        QVERIFY2(man.windowTitle().startsWith(server.addressText()), qPrintable(man.windowTitle()));
        QCOMPARE(child<QPushButton>(man, "manQuitButton")->text(), QStringLiteral("Disconnect"));

        child<QLineEdit>(man, "consoleField")->setText(QStringLiteral("Hello from the window"));
        child<QPushButton>(man, "consoleSendButton")->click();
        QVERIFY(advanceWithServer(clock, [&] {
            return child<QPlainTextEdit>(man, "consoleOutput")
                ->toPlainText()
                .contains(QStringLiteral("console: Hello from the window"));
        }));
        const QString console = child<QPlainTextEdit>(man, "consoleOutput")->toPlainText();
        QVERIFY(console.contains(QStringLiteral("] status\nmap: obj/obj_team2\n")));
        QVERIFY(!console.contains(QLatin1String(RemoteConsoleServer::password)));

        child<QPushButton>(man, "manQuitButton")->click();
        QVERIFY(advanceWithServer(clock, [&] { return !app.launchController().runInProgress(); }));
        QVERIFY(server.isRunning());
        QVERIFY(!server.input().contains(QStringLiteral("quit")));
        QVERIFY(app.mainWindow().isVisible());
        QCOMPARE(child<QPushButton>(man, "manQuitButton")->text(), QStringLiteral("Stop server"));
        QVERIFY(dialogs.alerts.isEmpty());

        // The address is offered again next time; the password is kept nowhere in the preferences.
        QCOMPARE(app.preferences().remoteServers(), QStringList{server.addressText()});
        app.preferences().sync();
        QVERIFY(!readFileBytes(prefsFile).contains(RemoteConsoleServer::password));
        QVERIFY(libraryLoaded("morvane-secrets"));
    }
};

QTEST_MAIN(TestRemoteWindow)
#include "test_remote_window.moc"
