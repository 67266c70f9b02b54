#pragma once

#include <QAbstractItemModel>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QComboBox;
class QTableView;

namespace Ui {
class HistoryWindow;
}

// The player history window: a search field, the table of names and addresses seen, the other
// names seen from the selected row's address and the other addresses of its name, and the button
// that bans the row's address. It is built when first asked for, never at start-up. A choice
// above narrows the search to one server of a shared history, another shows the "Admin actions"
// instead of the players.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // The table shows model's rows, sorted by sortedColumn (latest first); stretchedColumn takes
    // the room left.
    void showTable(QAbstractItemModel& model, int sortedColumn, int stretchedColumn);
    QString searchText() const;
    // How many rows were found, as the line above the table says it.
    void showCount(const QString& count);
    // The selected rows of the table, in the table's own order.
    QModelIndexList selectedRows() const;
    void selectRow(int row);
    void setBanEnabled(bool enabled);
    // The other names of the selected row's address and the other addresses of its name.
    void showRelated(const QStringList& otherNames, const QStringList& otherAddresses);
    // What the selected row's name said from its address, one line each.
    void showChat(const QStringList& lines);
    // The servers the search can be narrowed to: their addresses and how they are shown; the
    // choice stays on the same address while it is listed.
    void showServers(const QStringList& addresses, const QStringList& labels);
    // The chosen server's address; empty for all servers.
    QString chosenServer() const;
    // The admin actions' table, shown instead of the players' while they are chosen.
    void showAuditTable(QAbstractItemModel& model);
    bool showsAdminActions() const;

signals:
    void searchTextChanged(const QString& text);
    void selectionChanged();
    void banAddressRequested();
    // Another server, or the other view, was chosen.
    void serverChosen();
    void viewChosen();

protected:
    // At the first showing the window is fitted to the screen; later it comes back where it was.
    void showEvent(QShowEvent* event) override;

private:
    // The form is the window's own: the controllers use the methods and signals above.
    std::unique_ptr<Ui::HistoryWindow> ui;
    // Parts the form does not hold, made in the constructor.
    void addPlayerChat();
    void addViewChoices();
    void addAuditTable();
    bool placed = false;
    QListWidget* playerChat = nullptr;
    QLabel* chatCaption = nullptr;
    QComboBox* viewChoice = nullptr;
    QComboBox* serverChoice = nullptr;
    QTableView* auditTable = nullptr;
};
