#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include "bans/BanEntries.h"
#include "bans/BanList.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class BanTableModel;
class BanListString;
class Dialogs;
class OnFirstShow;

// The alerts of an address refused for the ban list, shared by every place that bans one: it cannot
// be banned (with the reason its octets give), or it is banned already.
void alertCannotBeBanned(Dialogs& dialogs, const OctetTexts& octets);
// The same with the reason given in words (an address or range that is not four octets).
void alertCannotBeBanned(Dialogs& dialogs, const QString& reason);
void alertAlreadyBanned(Dialogs& dialogs);

// The ban list editor of the settings window: four octet fields or a field for a whole address,
// range or IPv6 address, the reason and the length of a new ban, the add and remove buttons, the
// table of bans (address, reason, until, made, by; by the time made) and its search. It keeps the
// shared ban list string in step with the list after every change, and connects the buttons'
// actions itself. The optional widgets may be left out (a list of addresses alone).
class BanListEditor : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QTableView* bannedList = nullptr;
        QPushButton* addIPButton = nullptr;
        QPushButton* removeIPButton = nullptr;
        QLineEdit* ipAddress1 = nullptr;
        QLineEdit* ipAddress2 = nullptr;
        QLineEdit* ipAddress3 = nullptr;
        QLineEdit* ipAddress4 = nullptr;
        QLineEdit* banAddress = nullptr; // optional, as the ones below
        QLineEdit* banReason = nullptr;
        QComboBox* banDuration = nullptr;
        QLineEdit* banSearch = nullptr;
        QLineEdit* adminName = nullptr; // who makes the bans added here
    };

    BanListEditor(const Widgets& widgets, Dialogs& dialogs, BanListString& bannedListString,
                  QObject* parent = nullptr);

    // Every entry's address or range, in list order.
    const QStringList& banList() const { return banListArray; }
    BanEntries banEntries() const { return BanEntries(entryList); }

    // Rebuilds the shared ban list string from the list.
    void setBanListString();
    // Takes back the addresses that the run appended to the ban list string (main thread, after
    // the run has ended), marks the edit and republishes the list.
    void getBanlistFromBanlistString();
    // Takes the run's list after it has ended (its bans by hand, the bans that ended), marks the
    // edit and republishes the list.
    void takeBansOfRun(const BanEntries& entries);
    // Replaces the list with a document's, unchecked; not an edit.
    void setBanList(const QStringList& addresses);
    void setBanEntries(const BanEntries& entries);
    // The server defaults: an empty list, the octet fields at 0, auto-kick on; not an edit.
    void clearBanList();
    // With auto-kick on the octet fields are enabled and the buttons follow the list's size;
    // with it off all six ban-entry controls are disabled.
    void applyAutoKickRule(bool enableAutoKick);

    // Adds a whole address (one the player history knows) as the add button adds the typed one,
    // with the same alerts. Returns whether it was added.
    bool banAddress(const QString& address, const QString& reason = {},
                    BanDuration duration = BanDuration::Permanent);

public Q_SLOTS:
    void addIP();
    void removeIP();
    // A whole address in one octet field goes into the four fields, one octet each.
    void spreadWholeAddress();

Q_SIGNALS:
    void edited();

private:
    QList<QLineEdit*> octetFields() const;
    OctetTexts octetTexts() const;
    bool addCandidate(const OctetTexts& octets);
    bool addCandidate(const OctetTexts& octets, const QString& reason, BanDuration duration);
    // Adds an address or range in any form BanAddress reads; the alerts as for the octets.
    bool addWhole(const QString& address, const QString& reason, BanDuration duration);
    void appendEntry(const QString& address, const QString& reason, BanDuration duration);
    QString typedReason() const;
    BanDuration chosenDuration() const;
    void reloadSelectingLast();
    QList<int> selectedRows() const;

    Widgets widgets;
    Dialogs& dialogs;
    BanListString& bannedListString;
    BanTableModel* model;
    OnFirstShow* modelSetting;
    QStringList banListArray; // the addresses of entryList, in its order
    QList<BanEntry> entryList;
    bool autoKick = true;
};
