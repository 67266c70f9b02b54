#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include "bans/BanList.h"

class QLineEdit;
class QPushButton;
class QTableView;
class TitledListModel;
class BanListString;
class Dialogs;
class OnFirstShow;

// The alerts of an address refused for the ban list, shared by every place that bans one: it cannot
// be banned (with the reason its octets give), or it is banned already.
void alertCannotBeBanned(Dialogs& dialogs, const OctetTexts& octets);
void alertAlreadyBanned(Dialogs& dialogs);

// The ban list editor of the settings window: four octet fields, the add and remove buttons and
// the table of banned addresses. It keeps the shared ban list string in step with the list after
// every change, and connects the buttons' actions itself.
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
    };

    BanListEditor(const Widgets& widgets, Dialogs& dialogs, BanListString& bannedListString,
                  QObject* parent = nullptr);

    const QStringList& banList() const { return banListArray; }

    // Rebuilds the shared ban list string from the list.
    void setBanListString();
    // Takes back the addresses that the run appended to the ban list string (main thread, after
    // the run has ended), marks the edit and republishes the list.
    void getBanlistFromBanlistString();
    // Replaces the list with a document's, unchecked; not an edit.
    void setBanList(const QStringList& addresses);
    // The server defaults: an empty list, the octet fields at 0, auto-kick on; not an edit.
    void clearBanList();
    // With auto-kick on the octet fields are enabled and the buttons follow the list's size;
    // with it off all six ban-entry controls are disabled.
    void applyAutoKickRule(bool enableAutoKick);

    // Adds a whole address (one the player history knows) as the add button adds the typed one,
    // with the same alerts. Returns whether it was added.
    bool banAddress(const QString& address);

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
    void reloadSelectingLast();
    QList<int> selectedRows() const;

    Widgets widgets;
    Dialogs& dialogs;
    BanListString& bannedListString;
    TitledListModel* model;
    OnFirstShow* modelSetting;
    QStringList banListArray;
    bool autoKick = true;
};
