#pragma once

#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "app/AuditTableModel.h"
#include "app/HistoryTableModel.h"
#include "history/HistoryRow.h"
#include "history/HistoryStore.h"

class BanListEditor;
class MainWindow;
class Dialogs;
class HistoryReader;
class HistoryWindow;
class Preferences;
class QAction;
class PrefsPanel;
class PrefsPanelState;
class ServerRun;
class SharedBansPanel;

// The player history on the desktop: the history window (built when its menu item is first
// chosen), its search and lookups through a reader on a thread of its own, the ban of a row's
// address, and the preference "historyDays" with its field in the preferences panel. Nothing of
// it opens the database before the first window is up.
class HistoryController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        MainWindow& mainWindow;
        // The preferences panel, whose field shows "historyDays".
        PrefsPanelState& prefsPanel;
        Preferences& preferences;
        Dialogs& dialogs;
        // The settings window's ban list, where a ban goes while no server runs.
        BanListEditor& banListEditor;
        // The run in progress, or null: a ban goes to its ban list string then.
        std::function<ServerRun*()> currentRun;
        // This configuration's server as the shared bans name it (address:port); optional.
        std::function<QString()> thisServer = {};
        // Empty: the database the preferences name (historyDatabase), else the history of the
        // user's data folder.
        QString databasePath;
    };

    explicit HistoryController(Dependencies dependencies, QObject* parent = nullptr);
    ~HistoryController() override;

    // After the first window is up: the field shows the preference, and rows older than it are
    // removed in the background.
    void afterStartUp();
    static constexpr int refreshMilliseconds = 15000;

    // The menu item: builds the window when first asked, shows it and searches afresh.
    void showHistory();
    // banAddressButton: asks, then bans the selected row's address.
    void banSelectedAddress();

    // The window, or null until first shown.
    HistoryWindow* window() const { return historyWindow.get(); }
    // The row selected in the table, if exactly one.
    std::optional<HistoryRow> selectedRow() const;

Q_SIGNALS:
    // The table shows the answer to the search field's text.
    void rowsShown();
    // The two lists show the selected row's other names and addresses.
    void relatedShown();
    // The selected row's chat is in the window.
    void chatShown();
    // The "Admin actions" show the answer to the search field's text.
    void auditShown();
    // The Ban list tab's shared bans show the database's.
    void sharedBansShown();

private:
    QString databasePath() const;
    // The preferences panel's database field was confirmed: kept when it can be used, else said why.
    void changeDatabase(PrefsPanel& panel, const QString& address);
    HistoryReader& reader();
    void buildWindow();
    void search();
    void showRows(const QString& text, const QList<HistoryRow>& rows);
    void showAudit(const QString& text, const QList<AuditEntry>& entries);
    void showServers(const QList<HistoryStore::Server>& servers);
    // The Ban list tab's shared bans, for a shared database only.
    void buildSharedBans();
    void showSharedBans(const QList<HistoryStore::SharedBan>& bans);
    void addSharedBan();
    // The typed ban into this document's list: the run's while one is in progress.
    void addTypedBanToDocument(const QString& address, const QString& reason);
    // The server field, when one server is chosen and nothing is typed: this configuration's.
    void offerThisServer();
    void removeSharedBan();
    void selectionChanged();
    void showChat(const QString& name, const QString& address, const QList<ChatRow>& lines);
    void showRelated(const QString& name, const QString& address, const QStringList& otherNames,
                     const QStringList& otherAddresses);
    bool banDuringRun(ServerRun& run, const HistoryRow& row);

    Dependencies deps;
    std::unique_ptr<HistoryReader> historyReader;
    std::unique_ptr<HistoryWindow> historyWindow;
    HistoryTableModel tableModel;
    AuditTableModel auditModel;
    QPointer<SharedBansPanel> sharedBansPanel;
    QSortFilterProxyModel tableProxy;
    // While the window is open, the rows follow the polls of a run.
    QTimer refreshTimer;
};
