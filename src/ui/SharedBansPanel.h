#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QTableWidget;

// The Ban list tab's part for a database several servers share: the bans kept there for every
// server (address, reason, until, made, by), apart from the document's own list above, with a
// field and a button that put a new ban there instead of into the document, and one that lifts
// the selected shared ban.
class SharedBansPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit SharedBansPanel(QWidget* parent = nullptr);

    // One row a ban, its cells in the table's order.
    void showBans(const QList<QStringList>& rows);
    QString typedAddress() const;
    QString typedReason() const;
    void clearTyped();
    // The address of the selected row; empty when none is.
    QString selectedAddress() const;

signals:
    void addRequested();
    void removeRequested();

private:
    QTableWidget* table;
    QLineEdit* address;
    QLineEdit* reason;
    QPushButton* addButton;
    QPushButton* removeButton;
};
