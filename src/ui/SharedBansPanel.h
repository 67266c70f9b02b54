#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The Ban list tab's part for a database several servers share: the bans kept there (address,
// reason, until, made, by, and the server they hold on), apart from the document's own list above;
// fields for a new ban and where it goes (this document's list, the shared list for every server,
// or for one server given as address:port), and a button that lifts the selected shared ban.
class SharedBansPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit SharedBansPanel(QWidget* parent = nullptr);

    // Where a new ban goes, in the order of the choices.
    enum class Destination { Document, EveryServer, OneServer };
    // The text of the server column for a ban of every server.
    static QString everyServerText() { return QStringLiteral("every server"); }

    // One row a ban, its cells in the table's order.
    void showBans(const QList<QStringList>& rows);
    QString typedAddress() const;
    QString typedReason() const;
    void clearTyped();
    Destination destination() const;
    // The server typed for a ban of one server (address:port).
    QString typedServer() const;
    void setTypedServer(const QString& server);
    // The address of the selected row, and its server (empty for every server); empty when none is.
    QString selectedAddress() const;
    QString selectedServer() const;

signals:
    void addRequested();
    void removeRequested();
    // The choice of where a new ban goes changed.
    void destinationChosen();

private:
    QTableWidget* table;
    QLineEdit* address;
    QLineEdit* reason;
    QComboBox* where;
    QLineEdit* server;
    QPushButton* addButton;
    QPushButton* removeButton;
};
