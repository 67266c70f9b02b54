#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSysInfo>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "FormChild.h"
#include "TestApplication.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "TestPostgres.h"
#include "VirtualClock.h"
#include "app/Application.h"
#include "app/AuditTableModel.h"
#include "app/DocController.h"
#include "app/HistoryController.h"
#include "app/HistoryTableModel.h"
#include "app/LaunchController.h"
#include "bans/BanListString.h"
#include "front/GameFolderCheck.h"
#include "front/Preferences.h"
#include "history/HistoryStore.h"
#include "ui/BanListEditor.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/PrefsPanel.h"

namespace {

// Widens to qint64 before multiplying, so the seconds are computed in 64 bits. For example, 40
// minutes become -2400 seconds.
QDateTime minutesAgo(int minutes) {
    return QDateTime::currentDateTimeUtc().addSecs(-60 * qint64(minutes));
}

// The whole program on a game folder with the simulated server, preferences of its own and a data
// folder of its own, where the history lives.
struct Fixture {
    Fixture() {
        // Must come before the program is built and before historyPath() is asked, since both have
        // to find the history in the temporary folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        game = dir.filePath(QStringLiteral("game"));
        QVERIFY(installSimulatedServer(game));
        prefsFile = dir.filePath(QStringLiteral("Morvane.conf"));
        // The preferences are written before the Application is constructed, so it finds the game
        // folder and the switched-off update check from its first read.
        Preferences prefs(prefsFile);
        prefs.setValue(QStringLiteral("gameAppPath"), game);
        prefs.setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("0"));
        Application::Options options = quietApplicationOptions(dialogs, clock, prefsFile);
        // Reports no game process, so a server that another test runs at the same time cannot hold
        // up a launch here.
        options.gameProcessRuns = [] { return false; };
        app = std::make_unique<Application>(options);
    }
    // The run is ended first, while the program and its clock still exist. The program goes next,
    // while XDG_DATA_HOME still names the temporary folder. The check on app covers a constructor
    // that returned early at its QVERIFY.
    ~Fixture() {
        if (app)
            endRunInProgress(*app, clock);
        app.reset();
        qunsetenv("XDG_DATA_HOME");
    }

    QString historyPath() const { return HistoryStore::defaultPath(); }
    void storeRows(const QList<HistorySighting>& sightings, const QDateTime& when) {
        HistoryStore store(historyPath());
        QCOMPARE(store.open(), QString());
        QCOMPARE(store.record(sightings, when), QString());
    }
    bool waitUntil(const std::function<bool()>& done) { return advanceWithServer(clock, done); }
    HistoryController& history() { return app->historyController(); }
    HistoryWindow& window() { return *history().window(); }
    // Types the text into the search field and waits for its answer.
    bool search(const QString& text) {
        QSignalSpy shown(&history(), &HistoryController::rowsShown);
        child<QLineEdit>(window(), "historySearch")->setText(text);
        return shown.wait(5000);
    }
    QStringList shownNames() {
        QStringList names;
        QAbstractItemModel* model = child<QTableView>(window(), "historyTable")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }
    bool selectRow(const QString& name, const QString& address) {
        QAbstractItemModel* model = child<QTableView>(window(), "historyTable")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data() == name && model->index(row, 1).data() == address) {
                child<QTableView>(window(), "historyTable")->selectRow(row);
                return true;
            }
        return false;
    }
    static QStringList texts(const QListWidget& list) {
        QStringList items;
        for (int i = 0; i < list.count(); ++i)
            items.append(list.item(i)->text());
        return items;
    }

    // Members are destroyed in reverse order, so the folder outlives everything that keeps files
    // in it, and the dialogs and clock lent to the program outlive app.
    QTemporaryDir dir;
    QString game;
    QString prefsFile;
    TestDialogs dialogs;
    VirtualClock clock;
    std::unique_ptr<Application> app;
};

} // namespace

class TestHistoryWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
        // Any update request would go to a port on this machine instead of the real service.
        qputenv("MORVANE_UPDATE_URL", "http://127.0.0.1:9/version.plist");
    }

    void nothingIsOpenedAtStartUp() {
        Fixture f;
        f.app->start();
        QTest::qWait(100);
        QVERIFY(f.history().window() == nullptr);
        QVERIFY(!QFile::exists(f.historyPath()));
        QVERIFY(child<QAction>(f.app->mainWindow(), "historyMenuItem")->isEnabled());
        QCOMPARE(child<QAction>(f.app->mainWindow(), "historyMenuItem")->text(),
                 QStringLiteral("Player &history..."));
    }

    void searchAndTheOtherNamesAndAddresses() {
        Fixture f;
        f.storeRows({{QStringLiteral("Sniper"), QStringLiteral("192.0.2.10"), 12, true}}, minutesAgo(40));
        f.storeRows({{QStringLiteral("100%_x"), QStringLiteral("198.51.100.1"), 1, true}}, minutesAgo(30));
        f.storeRows({{QStringLiteral("100ab"), QStringLiteral("198.51.100.2"), 1, true}}, minutesAgo(29));
        f.storeRows({{QStringLiteral("Sn1per"), QStringLiteral("192.0.2.10"), 3, true}}, minutesAgo(20));
        f.storeRows({{QStringLiteral("Sniper"), QStringLiteral("203.0.113.5"), 8, true}}, minutesAgo(10));
        f.app->start();
        QSignalSpy shown(&f.history(), &HistoryController::rowsShown);
        child<QAction>(f.app->mainWindow(), "historyMenuItem")->trigger();
        QVERIFY(f.history().window() && f.history().window()->isVisible());
        QVERIFY(shown.wait(5000));
        QCOMPARE(f.shownNames(), (QStringList{"Sniper", "Sn1per", "100ab", "100%_x", "Sniper"}));
        QCOMPARE(
            child<QTableView>(f.window(), "historyTable")->model()->headerData(3, Qt::Horizontal).toString(),
            QStringLiteral("Last seen"));

        // The field's text is plain text: "%" and "_" stand for themselves.
        QVERIFY(f.search(QStringLiteral("0%_")));
        QCOMPARE(f.shownNames(), QStringList{"100%_x"});
        QVERIFY(f.search(QStringLiteral("192.0.2")));
        QCOMPARE(f.shownNames(), (QStringList{"Sn1per", "Sniper"}));
        QVERIFY(f.search(QStringLiteral("sniper")));
        QCOMPARE(f.shownNames(), (QStringList{"Sniper", "Sniper"}));
        QVERIFY(!child<QPushButton>(f.window(), "banAddressButton")->isEnabled());

        QSignalSpy related(&f.history(), &HistoryController::relatedShown);
        QVERIFY(f.selectRow(QStringLiteral("Sniper"), QStringLiteral("192.0.2.10")));
        QVERIFY(related.wait(5000));
        QCOMPARE(Fixture::texts(*child<QListWidget>(f.window(), "otherNames")), QStringList{"Sn1per"});
        QCOMPARE(Fixture::texts(*child<QListWidget>(f.window(), "otherAddresses")),
                 QStringList{"203.0.113.5"});
        QVERIFY(child<QPushButton>(f.window(), "banAddressButton")->isEnabled());

        // Tab goes on to the next control, not from cell to cell of a table of 500 rows.
        child<QTableView>(f.window(), "historyTable")->setFocus();
        QTest::keyClick(child<QTableView>(f.window(), "historyTable"), Qt::Key_Tab);
        QVERIFY(!child<QTableView>(f.window(), "historyTable")->hasFocus());
    }

    // A history several servers share: the server column, the search narrowed to one server, and
    // the admin actions instead of the players.
    void serversAndAdminActions() {
        Fixture f;
        {
            HistoryStore store(f.historyPath());
            QCOMPARE(store.open(), QString());
            QCOMPARE(store.record({{QStringLiteral("Sniper"), QStringLiteral("192.0.2.10"), 12, true}},
                                  minutesAgo(20), QStringLiteral("alpha:12203"), QStringLiteral("Front")),
                     QString());
            QCOMPARE(store.record({{QStringLiteral("Medic"), QStringLiteral("198.51.100.7"), 3, true}},
                                  minutesAgo(10), QStringLiteral("beta:12204"), QStringLiteral("Back")),
                     QString());
            QCOMPARE(
                store.writeAudit({{QStringLiteral("kick"), QStringLiteral("Medic 198.51.100.7"),
                                   QStringLiteral("team killing"), QStringLiteral("ann"),
                                   QStringLiteral("desk-1"), QStringLiteral("beta:12204"), minutesAgo(5)}}),
                QString());
        }
        f.app->start();
        QSignalSpy shown(&f.history(), &HistoryController::rowsShown);
        child<QAction>(f.app->mainWindow(), "historyMenuItem")->trigger();
        QVERIFY(shown.wait(5000));
        QCOMPARE(f.shownNames(), (QStringList{"Medic", "Sniper"}));
        QAbstractItemModel* rows = child<QTableView>(f.window(), "historyTable")->model();
        QCOMPARE(rows->headerData(HistoryTableModel::Server, Qt::Horizontal).toString(),
                 QStringLiteral("Server"));
        QCOMPARE(rows->index(0, HistoryTableModel::Server).data().toString(),
                 QStringLiteral("Back (beta:12204)"));

        auto* servers = child<QComboBox>(f.window(), "historyServer");
        QTRY_COMPARE(servers->count(), 3);
        QCOMPARE(servers->itemText(1), QStringLiteral("Front (alpha:12203)"));
        servers->setCurrentIndex(1);
        QVERIFY(shown.wait(5000));
        QCOMPARE(f.shownNames(), QStringList{"Sniper"});

        QSignalSpy audited(&f.history(), &HistoryController::auditShown);
        servers->setCurrentIndex(0);
        child<QComboBox>(f.window(), "historyView")->setCurrentIndex(1);
        QVERIFY(audited.wait(5000));
        QVERIFY(child<QTableView>(f.window(), "auditTable")->isVisible());
        QVERIFY(!child<QTableView>(f.window(), "historyTable")->isVisible());
        QAbstractItemModel* actions = child<QTableView>(f.window(), "auditTable")->model();
        QCOMPARE(actions->rowCount(), 1);
        QCOMPARE(actions->index(0, AuditTableModel::Admin).data().toString(), QStringLiteral("ann"));
        QCOMPARE(actions->index(0, AuditTableModel::Action).data().toString(), QStringLiteral("kick"));
        QCOMPARE(actions->index(0, AuditTableModel::Reason).data().toString(),
                 QStringLiteral("team killing"));
        // The search field searches the actions now.
        child<QLineEdit>(f.window(), "historySearch")->setText(QStringLiteral("nobody"));
        QVERIFY(audited.wait(5000));
        QCOMPARE(actions->rowCount(), 0);
    }

    void banWithoutARunGoesIntoTheSettingsList() {
        Fixture f;
        f.storeRows({{QStringLiteral("Sniper"), QStringLiteral("192.0.2.10"), 12, true}}, minutesAgo(5));
        f.app->start();
        QSignalSpy shown(&f.history(), &HistoryController::rowsShown);
        child<QAction>(f.app->mainWindow(), "historyMenuItem")->trigger();
        QVERIFY(shown.wait(5000));
        QVERIFY(f.selectRow(QStringLiteral("Sniper"), QStringLiteral("192.0.2.10")));

        // Cancel bans nothing.
        f.dialogs.setNextAnswer(QStringLiteral("Cancel"));
        child<QPushButton>(f.window(), "banAddressButton")->click();
        QCOMPARE(f.dialogs.alertTitles(), QStringList{"This IP (192.0.2.10) will be banned"});
        QVERIFY(f.app->banListEditor().banList().isEmpty());

        f.dialogs.clear();
        f.dialogs.setNextAnswer(QStringLiteral("OK"));
        child<QPushButton>(f.window(), "banAddressButton")->click();
        QCOMPARE(f.app->banListEditor().banList(), QStringList{"192.0.2.10"});
        QCOMPARE(f.app->bannedListString().get(), QStringLiteral("192.0.2.10"));
        QVERIFY(f.app->docController().isServerEdited());

        // Twice is refused as the settings window refuses it.
        f.dialogs.clear();
        f.dialogs.setNextAnswer(QStringLiteral("OK"));
        child<QPushButton>(f.window(), "banAddressButton")->click();
        QCOMPARE(f.dialogs.alertTitles(),
                 (QStringList{"This IP (192.0.2.10) will be banned", "This IP address is already banned."}));
        QCOMPARE(f.app->banListEditor().banList(), QStringList{"192.0.2.10"});
    }

    void banDuringARunGoesIntoTheRunsList() {
        Fixture f;
        QVERIFY(writeFileBytes(f.game + QStringLiteral("/simserver-players.txt"),
                               "Sniper 12 48 192.0.2.10:12203\nMedic 20 95 198.51.100.7:1024\n"));
        f.app->start();
        child<QPushButton>(f.app->mainWindow(), "launchButton")->click();
        QVERIFY(f.waitUntil([&f] { return f.app->launchController().isRunning(); }));
        // The first poll writes both players into the history.
        QVERIFY(f.waitUntil([&f] {
            HistoryStore store(f.historyPath());
            return QFile::exists(f.historyPath()) && store.open().isEmpty() && store.rowCount() == 2;
        }));
        QSignalSpy shown(&f.history(), &HistoryController::rowsShown);
        child<QAction>(f.app->mainWindow(), "historyMenuItem")->trigger();
        QVERIFY(shown.wait(5000));
        QVERIFY(f.selectRow(QStringLiteral("Sniper"), QStringLiteral("192.0.2.10")));
        f.dialogs.setNextAnswer(QStringLiteral("OK"));
        child<QPushButton>(f.window(), "banAddressButton")->click();
        ServerRun* run = f.app->launchController().currentRun();
        QCOMPARE(run->bannedListString(), QStringLiteral("192.0.2.10"));
        // The auto-kick of the next poll kicks the player.
        const QString input = f.game + QStringLiteral("/simserver-input.log");
        QVERIFY(f.waitUntil(
            [&] { return readFileBytes(input).split('\n').contains(QByteArray("clientkick 0")); }));

        f.app->launchController().stopWithoutQuestion();
        QVERIFY(f.waitUntil([&f] { return !f.app->launchController().runInProgress(); }));
        QCOMPARE(f.app->banListEditor().banList(), QStringList{"192.0.2.10"});
    }

    // A run's chat shows in the Chat tab beside the console, where the search keeps the lines
    // that hold its text and a line selects its player in the table; the history window shows
    // the chat of the selected row's player.
    void chatInTheChatTabAndTheHistory() {
        Fixture f;
        QVERIFY(writeFileBytes(f.game + QStringLiteral("/simserver-players.txt"),
                               "Sniper 12 48 192.0.2.10:12203\nMedic 20 95 198.51.100.7:1024\n"));
        QVERIFY(writeFileBytes(
            f.game + QStringLiteral("/simserver-chat.txt"),
            "0 is preparing for deployment\n1 has entered the battle\n"
            "0 says @all: hello there\n1 says @team: need a medic\n0 says @all: medic here\n"));
        f.app->start();
        child<QPushButton>(f.app->mainWindow(), "launchButton")->click();
        ManagementWindow& management = f.app->managementWindow();
        QListWidget& chat = *child<QListWidget>(management, "chatList");
        QTableView& table = *child<QTableView>(management, "playerTable");
        QVERIFY(f.waitUntil(
            [&] { return chat.count() == 3 && table.model() && table.model()->rowCount() == 2; }));
        const auto shownChat = [&chat] {
            QStringList lines;
            for (int row = 0; row < chat.count(); ++row)
                if (!chat.item(row)->isHidden())
                    lines.append(chat.item(row)->text().section(u' ', 1));
            return lines;
        };
        QCOMPARE(shownChat(), (QStringList{"Sniper (all): hello there", "Medic (team): need a medic",
                                           "Sniper (all): medic here"}));
        child<QLineEdit>(management, "chatSearchField")->setText(QStringLiteral("MEDIC"));
        QCOMPARE(shownChat(), (QStringList{"Medic (team): need a medic", "Sniper (all): medic here"}));
        child<QLineEdit>(management, "chatSearchField")->setText(QStringLiteral("hello"));
        QCOMPARE(shownChat(), QStringList{"Sniper (all): hello there"});
        child<QLineEdit>(management, "chatSearchField")->clear();

        chat.setCurrentRow(1);
        QModelIndexList selected = management.selectedPlayerRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(table.model()->index(selected.first().row(), PlayerRecord::Name).data().toString().trimmed(),
                 QStringLiteral("Medic"));
        chat.setCurrentRow(0);
        selected = management.selectedPlayerRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(table.model()->index(selected.first().row(), PlayerRecord::Name).data().toString().trimmed(),
                 QStringLiteral("Sniper"));

        QVERIFY(f.waitUntil([&f] {
            HistoryStore store(f.historyPath());
            return QFile::exists(f.historyPath()) && store.open().isEmpty() &&
                   store.searchChat(QString()).size() == 3;
        }));
        QSignalSpy shown(&f.history(), &HistoryController::rowsShown);
        child<QAction>(f.app->mainWindow(), "historyMenuItem")->trigger();
        QVERIFY(shown.wait(5000));
        QSignalSpy chatShown(&f.history(), &HistoryController::chatShown);
        QVERIFY(f.selectRow(QStringLiteral("Sniper"), QStringLiteral("192.0.2.10")));
        QVERIFY(chatShown.wait(5000));
        const QStringList lines = Fixture::texts(*child<QListWidget>(f.window(), "playerChat"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.first().endsWith(QStringLiteral("(all)  medic here")));
        QVERIFY(lines.last().endsWith(QStringLiteral("(all)  hello there")));
    }

    void oldRowsGoAtStartUpAndTheFieldKeepsTheDays() {
        Fixture f;
        Preferences(f.prefsFile).setHistoryDays(30);
        f.storeRows({{QStringLiteral("Old"), QStringLiteral("192.0.2.1"), 1, true}},
                    minutesAgo(31 * 24 * 60));
        f.storeRows({{QStringLiteral("Recent"), QStringLiteral("192.0.2.2"), 1, true}},
                    minutesAgo(29 * 24 * 60));
        f.app->start();
        QTRY_COMPARE(child<QSpinBox>(f.app->prefsPanel(), "historyDays")->value(), 30);
        QTRY_COMPARE_WITH_TIMEOUT(
            [&f] {
                HistoryStore store(f.historyPath());
                store.open();
                return store.rowCount();
            }(),
            qint64(1), 5000);
        child<QSpinBox>(f.app->prefsPanel(), "historyDays")->setValue(120);
        QCOMPARE(Preferences(f.prefsFile).historyDays(), 120);
    }

    // The shared database's field: an address with a password is refused with an alert and not kept;
    // another is kept in the preferences.
    void theDatabaseFieldKeepsAnAddressWithoutAPassword() {
        Fixture f;
        f.app->start();
        auto* field = child<QLineEdit>(f.app->prefsPanel(), "historyDatabase");
        QCOMPARE(field->text(), QString());
        const auto confirm = [field](const QString& text) {
            field->setText(text);
            field->setModified(true);
            emit field->editingFinished();
        };
        confirm(QStringLiteral("postgresql://admin:secret@db.example/servers"));
        QCOMPARE(f.dialogs.alerts.size(), 1);
        QCOMPARE(f.dialogs.alerts.at(0).title, QStringLiteral("The database cannot be used"));
        QVERIFY(!f.dialogs.alerts.at(0).message.contains(QStringLiteral("secret")));
        QCOMPARE(field->text(), QString());
        QCOMPARE(Preferences(f.prefsFile).historyDatabase(), HistoryStore::defaultPath());
        confirm(QStringLiteral("postgresql://admin@db.example:5433/servers"));
        QCOMPARE(f.dialogs.alerts.size(), 1);
        QCOMPARE(Preferences(f.prefsFile).historyDatabase(),
                 QStringLiteral("postgresql://admin@db.example:5433/servers"));
    }

    // With a shared database the Ban list tab shows its bans apart from the document's, and a ban
    // can be put there for every server, or lifted there.
    void sharedBansOnTheBanListTab() {
        TestPostgres postgres;
        if (!postgres.start()) {
            if (!postgres.skipReason().isEmpty())
                QSKIP(qPrintable(postgres.skipReason()));
            QFAIL(qPrintable(postgres.failure()));
        }
        const QString url = postgres.createDatabase(QStringLiteral("tab"));
        Fixture f;
        Preferences(f.prefsFile).setValue(QString::fromLatin1(Preferences::historyDatabaseKey), url);
        QSignalSpy shown(&f.history(), &HistoryController::sharedBansShown);
        f.app->start();
        QVERIFY(shown.wait(10000));
        auto* list = child<QTableWidget>(f.app->mainWindow(), "sharedBansList");
        QCOMPARE(list->rowCount(), 0);
        child<QLineEdit>(f.app->mainWindow(), "sharedBanAddress")->setText(QStringLiteral("10.1.2.0/24"));
        child<QLineEdit>(f.app->mainWindow(), "sharedBanReason")->setText(QStringLiteral("aimbot'; --"));
        child<QPushButton>(f.app->mainWindow(), "sharedBanButton")->click();
        QVERIFY(shown.wait(10000));
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->item(0, 0)->text(), QStringLiteral("10.1.2.0/24"));
        QCOMPARE(list->item(0, 1)->text(), QStringLiteral("aimbot'; --"));
        {
            HistoryStore store(url);
            QCOMPARE(store.open(), QString());
            QCOMPARE(store.sharedBans().size(), 1);
            QCOMPARE(store.sharedBans().at(0).server, QString());
        }
        // What cannot be banned is said so, and nothing is written.
        child<QLineEdit>(f.app->mainWindow(), "sharedBanAddress")->setText(QStringLiteral("999.1.1.1"));
        child<QPushButton>(f.app->mainWindow(), "sharedBanButton")->click();
        QCOMPARE(f.dialogs.alerts.size(), 1);
        list->selectRow(0);
        child<QPushButton>(f.app->mainWindow(), "sharedUnbanButton")->click();
        QVERIFY(shown.wait(10000));
        QCOMPARE(list->rowCount(), 0);
        // The document's own list is not touched by either.
        QCOMPARE(f.app->banListEditor().banList(), QStringList());
    }

    // A new ban goes where the administrator chooses: the shared list for one server (this
    // configuration's unless another is typed), or this document's list, leaving the shared one alone.
    void aBanGoesWhereChosen() {
        TestPostgres postgres;
        if (!postgres.start()) {
            if (!postgres.skipReason().isEmpty())
                QSKIP(qPrintable(postgres.skipReason()));
            QFAIL(qPrintable(postgres.failure()));
        }
        const QString url = postgres.createDatabase(QStringLiteral("where"));
        Fixture f;
        Preferences(f.prefsFile).setValue(QString::fromLatin1(Preferences::historyDatabaseKey), url);
        QSignalSpy shown(&f.history(), &HistoryController::sharedBansShown);
        f.app->start();
        QVERIFY(shown.wait(10000));
        QWidget& tab = f.app->mainWindow();
        auto* where = child<QComboBox>(tab, "sharedBanWhere");
        auto* server = child<QLineEdit>(tab, "sharedBanServer");
        auto* list = child<QTableWidget>(tab, "sharedBansList");
        const auto ban = [&](const QString& address) {
            child<QLineEdit>(tab, "sharedBanAddress")->setText(address);
            child<QPushButton>(tab, "sharedBanButton")->click();
        };
        QVERIFY(!server->isEnabled());
        where->setCurrentIndex(2);
        QVERIFY(server->isEnabled());
        const QString thisServer = QSysInfo::machineHostName() + QStringLiteral(":12203");
        QCOMPARE(server->text(), thisServer);
        ban(QStringLiteral("192.0.2.10"));
        QVERIFY(shown.wait(10000));
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(list->item(0, 5)->text(), thisServer);
        // A server typed that is not address:port is refused.
        server->setText(QStringLiteral("front line"));
        ban(QStringLiteral("192.0.2.11"));
        QCOMPARE(f.dialogs.alerts.size(), 1);
        // This document's list.
        where->setCurrentIndex(0);
        ban(QStringLiteral("198.51.100.7"));
        QCOMPARE(f.app->banListEditor().banList(), QStringList{QStringLiteral("198.51.100.7")});
        {
            HistoryStore store(url);
            QCOMPARE(store.open(), QString());
            const QList<HistoryStore::SharedBan> bans = store.sharedBans();
            QCOMPARE(bans.size(), 1);
            QCOMPARE(bans.at(0).entry.address, QStringLiteral("192.0.2.10"));
            QCOMPARE(bans.at(0).server, thisServer);
        }
        // The ban of one server is lifted for that server.
        list->selectRow(0);
        child<QPushButton>(tab, "sharedUnbanButton")->click();
        QVERIFY(shown.wait(10000));
        QCOMPARE(list->rowCount(), 0);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included below for the
// test to link.
QTEST_MAIN(TestHistoryWindow)
#include "test_history_window.moc"
