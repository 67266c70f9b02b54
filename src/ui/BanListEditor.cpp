/*
 * Edits the ban list, held twice in the same order: entryList has the full entries, banListArray
 * their bare addresses. A change alters both, then rebuilds the shared string, reloads the table
 * and sets the controls' enabled state anew; one that counts as an edit emits edited() before the
 * string is rebuilt. New bans are checked in addCandidate() or addWhole() and then recorded by
 * appendEntry(). The table may be sorted and filtered, so its rows are turned into list places
 * through the model before they touch the lists.
 */
#include "ui/BanListEditor.h"

#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeZone>

#include "bans/BanAddress.h"
#include "bans/BanList.h"
#include "bans/BanListString.h"
#include "ui/BanTableModel.h"
#include "ui/Dialogs.h"
#include "ui/OctetValidator.h"
#include "ui/OnFirstShow.h"

#include <algorithm>

namespace {

// The entries of a list of addresses: an address the list had before keeps its entry (reason,
// times, author); a new one is a ban without a reason.
QList<BanEntry> entriesFor(const QStringList& addresses, const QList<BanEntry>& before) {
    QList<BanEntry> entries;
    entries.reserve(addresses.size());
    for (const QString& address : addresses) {
        // Addresses are compared as exact text, so another spelling of a known one counts as new.
        // Of two old entries with the same address, the first is used.
        const auto known = std::find_if(before.cbegin(), before.cend(),
                                        [&](const BanEntry& entry) { return entry.address == address; });
        entries.append(known != before.cend() ? *known : BanEntry{address, {}, {}, {}, std::nullopt});
    }
    return entries;
}

} // namespace

// The table, both buttons and the four octet fields must be given, as they are used without a
// check. The dialogs and the ban list string are kept by reference and must outlive the editor's
// use.
BanListEditor::BanListEditor(const Widgets& widgets, Dialogs& dialogs, BanListString& bannedListString,
                             QObject* parent)
    : QObject(parent), widgets(widgets), dialogs(dialogs), bannedListString(bannedListString),
      model(new BanTableModel(this)),
      // The list gets its model when it first shows (the Ban list tab opened), or when a row is
      // selected in it before.
      modelSetting(new OnFirstShow(
          *widgets.bannedList, [this] { this->widgets.bannedList->setModel(model); }, this)) {
    widgets.bannedList->setSelectionBehavior(QAbstractItemView::SelectRows);
    widgets.bannedList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    widgets.bannedList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control; the arrows move within the list.
    widgets.bannedList->setTabKeyNavigation(false);
    widgets.bannedList->horizontalHeader()->setStretchLastSection(true);
    widgets.bannedList->verticalHeader()->hide();
    connect(widgets.addIPButton, &QPushButton::clicked, this, &BanListEditor::addIP);
    connect(widgets.removeIPButton, &QPushButton::clicked, this, &BanListEditor::removeIP);
    // Return in an octet field presses the ban button, with its enabled state: the address is
    // typed octet by octet, and the button is the only thing the administrator means then.
    // A whole address typed or pasted into one field is spread over the four when its editing
    // ends, and before it is banned.
    for (QLineEdit* field : octetFields()) {
        field->setValidator(new OctetValidator(field));
        connect(field, &QLineEdit::returnPressed, widgets.addIPButton, &QAbstractButton::click);
        connect(field, &QLineEdit::editingFinished, this, &BanListEditor::spreadWholeAddress);
    }
    if (widgets.banAddress)
        connect(widgets.banAddress, &QLineEdit::returnPressed, widgets.addIPButton, &QAbstractButton::click);
    if (widgets.banReason) {
        widgets.banReason->setMaxLength(BanEntry::maximumBanReasonLength);
        connect(widgets.banReason, &QLineEdit::returnPressed, widgets.addIPButton, &QAbstractButton::click);
    }
    if (widgets.banDuration) {
        widgets.banDuration->clear();
        // The titles must stand in the order of BanDuration's values: chosenDuration() casts the
        // chosen index straight back.
        widgets.banDuration->addItems(banDurationTitles());
        widgets.banDuration->setCurrentIndex(int(BanDuration::Permanent));
    }
    if (widgets.banSearch)
        connect(widgets.banSearch, &QLineEdit::textChanged, this,
                [this] { model->setEntries(entryList, this->widgets.banSearch->text()); });
    model->setEntries(entryList, {});
    // The list is still empty here, so whatever the shared string held is replaced; a saved list
    // has to be loaded after construction.
    setBanListString();
    applyAutoKickRule(autoKick);
}

void BanListEditor::setBanListString() {
    bannedListString.set(banListString(banListArray));
}

// The string is read first, because setBanListString() overwrites it. It carries addresses alone,
// so entriesFor() brings reasons, times and authors over from the entries held until now.
void BanListEditor::getBanlistFromBanlistString() {
    banListArray = banListFromString(bannedListString.get());
    entryList = entriesFor(banListArray, entryList);
    emit edited();
    setBanListString();
    reloadSelectingLast();
    applyAutoKickRule(autoKick);
}

void BanListEditor::takeBansOfRun(const BanEntries& entries) {
    entryList = entries.entries();
    banListArray = entries.addresses();
    emit edited();
    setBanListString();
    reloadSelectingLast();
    applyAutoKickRule(autoKick);
}

void BanListEditor::setBanEntries(const BanEntries& entries) {
    entryList = entries.entries();
    banListArray = entries.addresses();
    setBanListString();
    reloadSelectingLast();
    applyAutoKickRule(autoKick);
}

void BanListEditor::setBanList(const QStringList& addresses) {
    banListArray = addresses;
    entryList = entriesFor(addresses, entryList);
    setBanListString();
    reloadSelectingLast();
    applyAutoKickRule(autoKick);
}

// An empty list has no row to select, so the model is set directly instead of through
// reloadSelectingLast(). The search text stays in force for bans added later.
void BanListEditor::clearBanList() {
    banListArray.clear();
    entryList.clear();
    setBanListString();
    model->setEntries(entryList, widgets.banSearch ? widgets.banSearch->text() : QString());
    for (QLineEdit* field : octetFields())
        field->setText(QStringLiteral("0"));
    applyAutoKickRule(true);
}

// Other methods pass the stored flag after the list's size has changed, just to bring the buttons
// up to date. With auto-kick on, an empty list allows adding but not removing, and a list at
// maxBanListEntries removing but not adding.
void BanListEditor::applyAutoKickRule(bool enableAutoKick) {
    autoKick = enableAutoKick;
    widgets.addIPButton->setEnabled(enableAutoKick && banListArray.size() < maxBanListEntries);
    widgets.removeIPButton->setEnabled(enableAutoKick && !banListArray.isEmpty());
    for (QLineEdit* field : octetFields())
        field->setEnabled(enableAutoKick);
    for (QWidget* field :
         std::initializer_list<QWidget*>{widgets.banAddress, widgets.banReason, widgets.banDuration})
        if (field)
            field->setEnabled(enableAutoKick);
}

QList<QLineEdit*> BanListEditor::octetFields() const {
    return {widgets.ipAddress1, widgets.ipAddress2, widgets.ipAddress3, widgets.ipAddress4};
}

OctetTexts BanListEditor::octetTexts() const {
    return {widgets.ipAddress1->text(), widgets.ipAddress2->text(), widgets.ipAddress3->text(),
            widgets.ipAddress4->text()};
}

// The first field that holds a whole address wins, and octets already typed in the other three are
// overwritten. The search ends there, since the fields it walks have just changed.
void BanListEditor::spreadWholeAddress() {
    for (QLineEdit* field : octetFields()) {
        if (const std::optional<OctetTexts> octets = wholeAddress(field->text())) {
            const QList<QLineEdit*> fields = octetFields();
            for (int i = 0; i < 4; ++i)
                fields.at(i)->setText(octets->at(static_cast<size_t>(i)));
            return;
        }
    }
}

void BanListEditor::addIP() {
    // A whole address, a range or an IPv6 address in its own field goes before the octets.
    if (widgets.banAddress && !widgets.banAddress->text().trimmed().isEmpty()) {
        // A refused address stays in its field to be corrected; the octets are not tried in its
        // place.
        if (addWhole(widgets.banAddress->text(), typedReason(), chosenDuration())) {
            widgets.banAddress->clear();
            if (widgets.banReason)
                widgets.banReason->clear();
        }
        return;
    }
    spreadWholeAddress();
    if (addCandidate(octetTexts()) && widgets.banReason)
        widgets.banReason->clear();
}

QString BanListEditor::typedReason() const {
    return widgets.banReason ? widgets.banReason->text().trimmed() : QString();
}

BanDuration BanListEditor::chosenDuration() const {
    if (!widgets.banDuration || widgets.banDuration->currentIndex() < 0)
        return BanDuration::Permanent;
    return static_cast<BanDuration>(widgets.banDuration->currentIndex());
}

namespace {

const QStringList banHelpButtons{QStringLiteral("OK"), QStringLiteral("Online help")};
const QString consultHelp = QStringLiteral("Please consult our online help.");

} // namespace

void alertCannotBeBanned(Dialogs& dialogs, const OctetTexts& octets) {
    dialogs.alertWithHelp(QStringLiteral("This IP address can not be banned"),
                          cannotBeBannedReason(octets) + u' ' + consultHelp, banHelpButtons,
                          HelpTopic::BanList);
}

void alertCannotBeBanned(Dialogs& dialogs, const QString& reason) {
    dialogs.alertWithHelp(QStringLiteral("This IP address can not be banned"), reason + u' ' + consultHelp,
                          banHelpButtons, HelpTopic::BanList);
}

void alertAlreadyBanned(Dialogs& dialogs) {
    dialogs.alertWithHelp(QStringLiteral("This IP address is already banned."), consultHelp, banHelpButtons,
                          HelpTopic::BanList);
}

bool BanListEditor::banAddress(const QString& address, const QString& reason, BanDuration duration) {
    return addWhole(address, reason, duration);
}

bool BanListEditor::addWhole(const QString& address, const QString& reason, BanDuration duration) {
    // Four octets take the octet fields' rules and alerts.
    if (const std::optional<OctetTexts> octets = wholeAddress(address))
        return addCandidate(*octets, reason, duration);
    // The order of the checks decides the answer: an unreadable address gets its alert even when
    // the list is full, and a full list only beeps, even for an address it already holds.
    const BanAddress::Parsed parsed = BanAddress::parse(address);
    if (!parsed.address) {
        alertCannotBeBanned(dialogs, parsed.error);
        return false;
    }
    if (banListArray.size() >= maxBanListEntries) {
        dialogs.beep();
        return false;
    }
    // The parsed address's own text is compared, so spellings that parse to the same text meet.
    // The match is exact: an address inside a banned range is not a duplicate.
    if (banListArray.contains(parsed.address->text())) {
        alertAlreadyBanned(dialogs);
        return false;
    }
    banListArray.append(parsed.address->text());
    appendEntry(parsed.address->text(), reason, duration);
    return true;
}

bool BanListEditor::addCandidate(const OctetTexts& octets) {
    return addCandidate(octets, typedReason(), chosenDuration());
}

bool BanListEditor::addCandidate(const OctetTexts& octets, const QString& reason, BanDuration duration) {
    const QString candidate = canonicalCandidate(octets[0], octets[1], octets[2], octets[3]);
    // The member of the same name would hide this free function without the colons. When it
    // answers Added, the candidate is in banListArray already, and only the entry is left to
    // append.
    switch (::addIP(banListArray, candidate)) {
    case AddIPResult::Full:
        dialogs.beep();
        return false;
    case AddIPResult::CannotBeBanned:
        alertCannotBeBanned(dialogs, octets);
        return false;
    case AddIPResult::AlreadyBanned:
        alertAlreadyBanned(dialogs);
        return false;
    case AddIPResult::Added:
        break;
    }
    appendEntry(candidate, reason, duration);
    return true;
}

// The address must already be in banListArray: this adds just the entry, which keeps the two lists
// in step, and then publishes the change.
void BanListEditor::appendEntry(const QString& address, const QString& reason, BanDuration duration) {
    // Whole seconds in UTC, so 12:00:00.750 is kept as 12:00:00; the ban's end is counted from
    // this same moment.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), QTimeZone::utc());
    // Cut here as well, because a reason passed to banAddress() never went through the field's
    // length limit.
    entryList.append(BanEntry{address, reason.left(BanEntry::maximumBanReasonLength), now,
                              widgets.adminName ? widgets.adminName->text() : QString(),
                              banEnd(now, duration)});
    emit edited();
    setBanListString();
    reloadSelectingLast();
    applyAutoKickRule(autoKick);
}

void BanListEditor::removeIP() {
    const QList<int> rows = selectedRows();
    if (!rows.isEmpty()) {
        QList<int> places = rows;
        // Removing from the highest place down keeps the lower ones valid: with 1 and 3, taking 1
        // first would move the entry at 3 to 2. Sorting also puts equal places side by side, as
        // unique() needs.
        std::sort(places.begin(), places.end(), std::greater<>());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        for (const int place : places)
            if (place >= 0 && place < entryList.size())
                entryList.removeAt(place);
        const int refused = removeBanListRows(banListArray, rows);
        for (int i = 0; i < refused; ++i)
            dialogs.beep();
        emit edited();
        setBanListString();
        reloadSelectingLast();
    }
    applyAutoKickRule(autoKick);
}

// Selects the list's last entry wherever the table shows it: of three entries it has index 2, and
// if sorted to the top, row 0 is selected. An empty list, or a search that hides the entry, leaves
// nothing selected.
void BanListEditor::reloadSelectingLast() {
    model->setEntries(entryList, widgets.banSearch ? widgets.banSearch->text() : QString());
    widgets.bannedList->clearSelection();
    const int lastRow = model->rowOfListIndex(int(entryList.size()) - 1);
    if (entryList.isEmpty() || lastRow < 0)
        return;
    // Until it has a model the view has no selection model, and the calls below would go through a
    // null pointer.
    modelSetting->runNow();
    const QModelIndex last = model->index(lastRow, 0);
    widgets.bannedList->selectionModel()->select(last, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    // Sets where the arrow keys go on from, without touching the selection just made.
    widgets.bannedList->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    widgets.bannedList->scrollTo(last);
}

// Gives places in the list, not table rows, in the order the selection reports them, which need
// not be sorted.
QList<int> BanListEditor::selectedRows() const {
    QList<int> rows;
    // A list without its model has not been shown, and nothing is selected in it.
    if (!widgets.bannedList->selectionModel())
        return rows;
    const QModelIndexList indexes = widgets.bannedList->selectionModel()->selectedRows();
    for (const QModelIndex& index : indexes)
        if (const int place = model->listIndexOfRow(index.row()); place >= 0)
            rows.append(place);
    return rows;
}
