/*
 * Connects the history window, the preferences panel and the shared bans panel to a history reader
 * that answers through signals. A request such as a search goes out through reader(), and its
 * answer comes back later to one of the show methods, which first checks that it still fits what
 * the window shows. The reader is made on first use and dropped when the database preference
 * changes, so the next request opens the new one. Bans go to the run in progress, to the settings
 * window's list or to the shared database, depending on where they were asked for and whether a
 * server runs.
 */
#include "app/HistoryController.h"

#include <QFileInfo>

#include "admin/KickCommands.h"
#include "app/PrefsPanelState.h"
#include "bans/BanAddress.h"
#include "bans/BanList.h"
#include "bans/BanListString.h"
#include "front/Preferences.h"
#include "history/HistoryReader.h"
#include "history/HistoryStore.h"
#include "history/HistoryTableText.h"
#include "history/StoreLocation.h"
#include "server/AuditLog.h"
#include "server/ServerRun.h"
#include "ui/BanListEditor.h"
#include "ui/Dialogs.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/PrefsPanel.h"
#include "ui/SharedBansPanel.h"

namespace {

// Carries over just the name and address; the other fields of the record keep their defaults, so
// code that receives it must not rely on them.
PlayerRecord recordOf(const HistoryRow& row) {
    PlayerRecord record;
    record.name = row.name;
    record.address = row.address;
    return record;
}

} // namespace

HistoryController::HistoryController(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps(std::move(dependencies)) {
    connect(&deps.mainWindow, &MainWindow::historyRequested, this, &HistoryController::showHistory);
    refreshTimer.setInterval(refreshMilliseconds);
    // The timer ends itself at the first tick that finds the window hidden, so closing the window
    // needs no handling of its own. showHistory starts it again.
    connect(&refreshTimer, &QTimer::timeout, this, [this] {
        if (historyWindow && historyWindow->isVisible())
            search();
        else
            refreshTimer.stop();
    });
    // The panel's signals can be connected only once the panel exists, so this waits for its built
    // signal. The stored database text is put into the field before its change signal is
    // connected, so filling it in cannot come back here as an edit.
    connect(&deps.prefsPanel, &PrefsPanelState::built, this, [this](PrefsPanel& panel) {
        connect(&panel, &PrefsPanel::historyDaysChanged, this, [this](int days) {
            deps.prefsPanel.setHistoryDays(days);
            deps.preferences.setHistoryDays(days);
        });
        panel.showHistoryDatabase(
            deps.preferences.value(QString::fromLatin1(Preferences::historyDatabaseKey)).value_or(QString()));
        connect(&panel, &PrefsPanel::historyDatabaseChanged, this,
                [this, &panel](const QString& address) { changeDatabase(panel, address); });
    });
}

HistoryController::~HistoryController() = default;

// The address is parsed before anything is stored. On a refusal the preference stays as it was and
// the field returns to the stored text, so the panel does not go on showing a database that is not
// in use.
void HistoryController::changeDatabase(PrefsPanel& panel, const QString& address) {
    const QString key = QString::fromLatin1(Preferences::historyDatabaseKey);
    if (QString refusal; !StoreLocation::parse(address, HistoryStore::defaultPath(), refusal)) {
        deps.dialogs.beep();
        deps.dialogs.alert(QStringLiteral("The database cannot be used"), refusal, {QStringLiteral("OK")});
        panel.showHistoryDatabase(deps.preferences.value(key).value_or(QString()));
        return;
    }
    deps.preferences.setValue(key, address);
    // The window reads the new database from its next search on; the next launch records into it.
    historyReader.reset();
    if (historyWindow && historyWindow->isVisible())
        search();
}

// A path given with the dependencies wins over the preference. As long as one is given, a change
// of the preference does not alter which database is read.
QString HistoryController::databasePath() const {
    return deps.databasePath.isEmpty() ? deps.preferences.historyDatabase() : deps.databasePath;
}

// The one place that creates the reader. These connections belong to the reader object and end
// with it, so they are made again for each new one. Code that needs the reader should call this
// every time and not keep the reference, because changeDatabase destroys the object behind it.
HistoryReader& HistoryController::reader() {
    if (!historyReader) {
        historyReader = std::make_unique<HistoryReader>(databasePath());
        connect(historyReader.get(), &HistoryReader::searched, this, &HistoryController::showRows);
        connect(historyReader.get(), &HistoryReader::relatedFound, this, &HistoryController::showRelated);
        connect(historyReader.get(), &HistoryReader::chatFound, this, &HistoryController::showChat);
        connect(historyReader.get(), &HistoryReader::auditSearched, this, &HistoryController::showAudit);
        connect(historyReader.get(), &HistoryReader::serversFound, this, &HistoryController::showServers);
        connect(historyReader.get(), &HistoryReader::unavailable, this, [this](const QString& reason) {
            deps.dialogs.beep();
            deps.dialogs.alert(QStringLiteral("The player history cannot be read"), reason,
                               {QStringLiteral("OK")});
        });
    }
    return *historyReader;
}

void HistoryController::afterStartUp() {
    const int days = deps.preferences.historyDays();
    deps.prefsPanel.setHistoryDays(days);
    // Without a history there is nothing to remove, and no reason to make one now.
    if (StoreLocation::isPostgreSqlText(databasePath()))
        buildSharedBans();
    // A PostgreSQL text is no file name, so it is tested before the file check, which would fail
    // for it. The limit is counted back from now in UTC: with 30 days, the reader is asked to
    // remove what was last seen more than 30 days ago.
    if (StoreLocation::isPostgreSqlText(databasePath()) || QFileInfo::exists(databasePath()))
        reader().removeSeenBefore(QDateTime::currentDateTimeUtc().addDays(-days));
}

void HistoryController::buildWindow() {
    historyWindow = std::make_unique<HistoryWindow>();
    // The table's rows and their sorting are connected with the window that shows them.
    tableProxy.setSourceModel(&tableModel);
    // Sorting uses the model's raw times and numbers. By the displayed texts, 10 sessions would
    // come before 9.
    tableProxy.setSortRole(HistoryTableModel::sortRole);
    historyWindow->showTable(tableProxy, HistoryTableModel::LastSeen, HistoryTableModel::Name);
    connect(historyWindow.get(), &HistoryWindow::searchTextChanged, this, &HistoryController::search);
    connect(historyWindow.get(), &HistoryWindow::selectionChanged, this,
            &HistoryController::selectionChanged);
    connect(historyWindow.get(), &HistoryWindow::banAddressRequested, this,
            &HistoryController::banSelectedAddress);
    historyWindow->showAuditTable(auditModel);
    connect(historyWindow.get(), &HistoryWindow::serverChosen, this, &HistoryController::search);
    connect(historyWindow.get(), &HistoryWindow::viewChosen, this, &HistoryController::search);
}

// The window must exist before search, which reads its text, view and server without a null check.
// Starting a timer that already runs restarts its interval, so the next refresh comes a full 15
// seconds after this search.
void HistoryController::showHistory() {
    if (!historyWindow)
        buildWindow();
    historyWindow->show();
    historyWindow->raise();
    historyWindow->activateWindow();
    search();
    refreshTimer.start();
}

// Needs a built window: its callers have either just built it, checked it, or are signals of the
// window itself. The chosen view decides whether the audit entries or the players are searched,
// with the same text and server for both.
void HistoryController::search() {
    // The servers' list follows the history too, so a server that begins recording can be chosen.
    reader().listServers();
    if (historyWindow->showsAdminActions())
        reader().searchAudit(historyWindow->searchText(), historyWindow->chosenServer());
    else
        reader().search(historyWindow->searchText(), historyWindow->chosenServer());
}

// An answer is dropped when the search text has changed or the view has been switched since the
// request, because it would fill the table with rows for another question.
void HistoryController::showAudit(const QString& text, const QList<AuditEntry>& entries) {
    if (!historyWindow || text != historyWindow->searchText() || !historyWindow->showsAdminActions())
        return;
    auditModel.setEntries(entries);
    // A result as long as the search limit may have been cut off, so it is described as the most
    // recent entries and not as the full number found.
    historyWindow->showCount(entries.size() >= HistoryStore::searchLimit
                                 ? QStringLiteral("the %1 most recent").arg(entries.size())
                                 : QStringLiteral("%1 found").arg(entries.size()));
    emit auditShown();
}

// Does nothing while the panel already exists, so its signals are not connected twice. The answers
// are connected before the list is first requested.
void HistoryController::buildSharedBans() {
    if (sharedBansPanel)
        return;
    sharedBansPanel = new SharedBansPanel;
    deps.mainWindow.addBanListPart(*sharedBansPanel);
    connect(sharedBansPanel, &SharedBansPanel::addRequested, this, &HistoryController::addSharedBan);
    connect(sharedBansPanel, &SharedBansPanel::removeRequested, this, &HistoryController::removeSharedBan);
    connect(sharedBansPanel, &SharedBansPanel::destinationChosen, this, &HistoryController::offerThisServer);
    connect(&reader(), &HistoryReader::sharedBansFound, this, &HistoryController::showSharedBans);
    connect(&reader(), &HistoryReader::sharedBanFailed, this, [this](const QString& reason) {
        deps.dialogs.beep();
        deps.dialogs.alert(QStringLiteral("The shared ban list cannot be changed"), reason,
                           {QStringLiteral("OK")});
    });
    reader().listSharedBans();
}

void HistoryController::showSharedBans(const QList<HistoryStore::SharedBan>& bans) {
    // The guarded pointer becomes null when the panel is destroyed, so a late answer finds nothing
    // to fill and ends here.
    if (!sharedBansPanel)
        return;
    QList<QStringList> rows;
    // The cells must keep the order of the panel's columns: address, reason, end, creation,
    // author, server. A ban without an end gets an empty cell, and one with an empty server is
    // labelled as holding for every server.
    for (const HistoryStore::SharedBan& ban : bans)
        rows.append({ban.entry.address, ban.entry.reason,
                     ban.entry.until ? historyTimeText(*ban.entry.until) : QString(),
                     historyTimeText(ban.entry.created), ban.entry.by,
                     ban.server.isEmpty() ? SharedBansPanel::everyServerText() : ban.server});
    sharedBansPanel->showBans(rows);
    emit sharedBansShown();
}

// The address is checked first, for every destination, and its parsed form is stored instead of
// the typed text. Each refusal returns before the fields are cleared, so the administrator can
// correct what was typed.
void HistoryController::addSharedBan() {
    const BanAddressParsed parsed = BanAddress::parse(sharedBansPanel->typedAddress());
    if (!parsed.address) {
        alertCannotBeBanned(deps.dialogs, parsed.error);
        return;
    }
    const SharedBansPanel::Destination destination = sharedBansPanel->destination();
    if (destination == SharedBansPanel::Destination::Document) {
        addTypedBanToDocument(parsed.address->text(), sharedBansPanel->typedReason());
        return;
    }
    // Stays empty unless one server was chosen, and an empty server is what showSharedBans labels
    // as every server.
    QString server;
    if (destination == SharedBansPanel::Destination::OneServer) {
        // Fills an empty field with this configuration's server before it is read. If there is
        // none to offer, the text has no colon and is refused below.
        offerThisServer();
        server = sharedBansPanel->typedServer();
        // The last colon separates the port. For "host:12203" it is at 4 and the port reads as
        // 12203; "host:70000" fails the range, and ":12203" fails because nothing stands before
        // the colon.
        const qsizetype colon = server.lastIndexOf(u':');
        bool portRead = false;
        const int port = colon > 0 ? server.mid(colon + 1).toInt(&portRead) : 0;
        if (!portRead || port < 1 || port > 65535) {
            alertCannotBeBanned(deps.dialogs, QStringLiteral("The server must be given as address:port."));
            return;
        }
    }
    // The empty last field means the ban has no end. The author is recorded as admin@machine,
    // which tells administrators who share the list where a ban came from.
    const BanEntry entry{parsed.address->text(), sharedBansPanel->typedReason(),
                         QDateTime::currentDateTimeUtc(),
                         AuditLog::localAdmin() + u'@' + AuditLog::localMachine(), std::nullopt};
    reader().addSharedBan({entry, server, QString()});
    sharedBansPanel->clearTyped();
}

void HistoryController::addTypedBanToDocument(const QString& address, const QString& reason) {
    // The callback is optional, and calling an empty std::function would throw, so it is tested
    // first. The run reports a refusal as text, with an empty text meaning success, while the
    // editor answers with a bool. Either refusal leaves the typed fields as they are.
    if (ServerRun* run = deps.currentRun ? deps.currentRun() : nullptr) {
        if (const QString refused = run->banAddress(address, reason, BanDuration::Permanent);
            !refused.isEmpty()) {
            alertCannotBeBanned(deps.dialogs, refused);
            return;
        }
    } else if (!deps.banListEditor.banAddress(address, reason)) {
        return;
    }
    sharedBansPanel->clearTyped();
}

// Fills only an empty field, so a server that the administrator typed is never overwritten.
void HistoryController::offerThisServer() {
    if (sharedBansPanel->destination() == SharedBansPanel::Destination::OneServer &&
        sharedBansPanel->typedServer().isEmpty() && deps.thisServer)
        sharedBansPanel->setTypedServer(deps.thisServer());
}

void HistoryController::removeSharedBan() {
    if (const QString address = sharedBansPanel->selectedAddress(); !address.isEmpty())
        reader().removeSharedBan(address, sharedBansPanel->selectedServer());
}

void HistoryController::showServers(const QList<HistoryStore::Server>& servers) {
    if (!historyWindow)
        return;
    QStringList addresses;
    QStringList labels;
    for (const HistoryStore::Server& server : servers) {
        addresses.append(server.address);
        // A named server is listed as "name (address)", an unnamed one by its address alone. Both
        // lists grow together, so an index means the same server in each.
        labels.append(server.name.isEmpty() ? server.address
                                            : server.name + QStringLiteral(" (") + server.address + u')');
    }
    historyWindow->showServers(addresses, labels);
}

void HistoryController::showRows(const QString& text, const QList<HistoryRow>& rows) {
    // An answer to a text that has been typed over since is of no use.
    if (!historyWindow || text != historyWindow->searchText() || historyWindow->showsAdminActions())
        return;
    // Taken before setRows, because the model reset drops the view's selection and the old rows.
    const std::optional<HistoryRow> selected = selectedRow();
    tableModel.setRows(rows);
    historyWindow->showCount(rows.size() >= HistoryStore::searchLimit
                                 ? QStringLiteral("the %1 most recent").arg(rows.size())
                                 : QStringLiteral("%1 found").arg(rows.size()));
    // The selection stays on the same name and address while they are listed.
    if (selected)
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).name == selected->name && rows.at(i).address == selected->address) {
                // The index in rows is a source row; the proxy may show it elsewhere because of
                // the sorting, so it is mapped before it is selected.
                historyWindow->selectRow(tableProxy.mapFromSource(tableModel.index(i, 0)).row());
                break;
            }
    // Called even if the same row is selected again, so its names, addresses and chat are looked
    // up afresh. If the row is gone, this empties them and disables the ban.
    selectionChanged();
    emit rowsShown();
}

std::optional<HistoryRow> HistoryController::selectedRow() const {
    if (!historyWindow)
        return std::nullopt;
    const QModelIndexList rows = historyWindow->selectedRows();
    if (rows.size() != 1)
        return std::nullopt;
    // The view's indexes belong to the proxy, so they are mapped back to the model's rows. An
    // index that maps to nothing gives row -1, which the range check turns into no selection.
    const int row = tableProxy.mapToSource(rows.constFirst()).row();
    if (row < 0 || row >= tableModel.rows().size())
        return std::nullopt;
    return tableModel.rows().at(row);
}

// Without exactly one selected row the details are cleared at once; otherwise they stay until the
// reader's answer replaces them.
void HistoryController::selectionChanged() {
    const std::optional<HistoryRow> row = selectedRow();
    historyWindow->setBanEnabled(bool(row));
    if (!row) {
        historyWindow->showRelated({}, {});
        historyWindow->showChat({});
        return;
    }
    reader().lookUpRelated(row->name, row->address);
}

void HistoryController::showRelated(const QString& name, const QString& address,
                                    const QStringList& otherNames, const QStringList& otherAddresses) {
    // The lookup is answered later, when another row may be selected. Name and address are both
    // compared, since one name can occur with several addresses.
    const std::optional<HistoryRow> row = selectedRow();
    if (!row || row->name != name || row->address != address)
        return;
    historyWindow->showRelated(otherNames, otherAddresses);
    emit relatedShown();
}

void HistoryController::showChat(const QString& name, const QString& address, const QList<ChatRow>& lines) {
    // The same test as in showRelated keeps one player's chat from appearing under another.
    const std::optional<HistoryRow> row = selectedRow();
    if (!row || row->name != name || row->address != address)
        return;
    QStringList shown;
    for (const ChatRow& line : lines)
        shown.append(QStringLiteral("%1  (%2)  %3")
                         .arg(line.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                              line.channel, line.text));
    historyWindow->showChat(shown);
    emit chatShown();
}

void HistoryController::banSelectedAddress() {
    // This is a copy, so the ban applies to the address named in the question even if a refresh
    // replaces the table's rows meanwhile.
    const std::optional<HistoryRow> row = selectedRow();
    if (!row)
        return;
    const std::optional<KickCommands::BanConfirmation> confirmation =
        KickCommands::banConfirmation(recordOf(*row));
    if (!confirmation)
        return;
    deps.dialogs.beep();
    if (deps.dialogs.ask(confirmation->title, confirmation->message, confirmation->buttons) != Answer::First)
        return;
    // The run may have begun or ended while the question was open: it is asked for now.
    if (ServerRun* run = deps.currentRun ? deps.currentRun() : nullptr)
        banDuringRun(*run, *row);
    else
        deps.banListEditor.banAddress(row->address);
}

// Returns true only when the run has taken the ban; each refusal is shown to the administrator
// here, so the caller need not report it.
bool HistoryController::banDuringRun(ServerRun& run, const HistoryRow& row) {
    // The settings window's rules hold for the run's list too.
    const BanAddress::Parsed parsed = BanAddress::parse(row.address);
    if (!parsed.address) {
        alertCannotBeBanned(deps.dialogs, parsed.error);
        return false;
    }
    // The list is searched for the parsed form of the address, so a different spelling in the row
    // does not hide an existing ban.
    if (run.banEntries().find(parsed.address->text())) {
        alertAlreadyBanned(deps.dialogs);
        return false;
    }
    // As the Ban button does: the run's list, the engine's own where it keeps one, and the
    // auto-kick at the next poll.
    if (const QString refused = run.banPlayer(recordOf(row), QString(), BanDuration::Permanent);
        !refused.isEmpty()) {
        alertCannotBeBanned(deps.dialogs, refused);
        return false;
    }
    return true;
}
