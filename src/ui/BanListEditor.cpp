#include "ui/BanListEditor.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "bans/BanList.h"
#include "bans/BanListString.h"
#include "ui/Dialogs.h"
#include "ui/OctetValidator.h"
#include "ui/OnFirstShow.h"
#include "ui/TitledListModel.h"

namespace {

const QString tableTitle = QStringLiteral("Banned IP addresses");

} // namespace

BanListEditor::BanListEditor(const Widgets& widgets, Dialogs& dialogs, BanListString& bannedListString,
                             QObject* parent)
    : QObject(parent), widgets(widgets), dialogs(dialogs), bannedListString(bannedListString),
      model(new TitledListModel(this)),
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
    model->setList(banListArray, tableTitle);
    setBanListString();
    applyAutoKickRule(autoKick);
}

void BanListEditor::setBanListString() {
    bannedListString.set(banListString(banListArray));
}

void BanListEditor::getBanlistFromBanlistString() {
    banListArray = banListFromString(bannedListString.get());
    emit edited();
    setBanListString();
    reloadSelectingLast();
    applyAutoKickRule(autoKick);
}

void BanListEditor::setBanList(const QStringList& addresses) {
    banListArray = addresses;
    setBanListString();
    reloadSelectingLast();
    applyAutoKickRule(autoKick);
}

void BanListEditor::clearBanList() {
    banListArray.clear();
    setBanListString();
    model->setList(banListArray, tableTitle);
    for (QLineEdit* field : octetFields())
        field->setText(QStringLiteral("0"));
    applyAutoKickRule(true);
}

void BanListEditor::applyAutoKickRule(bool enableAutoKick) {
    autoKick = enableAutoKick;
    widgets.addIPButton->setEnabled(enableAutoKick && banListArray.size() < maxBanListEntries);
    widgets.removeIPButton->setEnabled(enableAutoKick && !banListArray.isEmpty());
    for (QLineEdit* field : octetFields())
        field->setEnabled(enableAutoKick);
}

QList<QLineEdit*> BanListEditor::octetFields() const {
    return {widgets.ipAddress1, widgets.ipAddress2, widgets.ipAddress3, widgets.ipAddress4};
}

OctetTexts BanListEditor::octetTexts() const {
    return {widgets.ipAddress1->text(), widgets.ipAddress2->text(), widgets.ipAddress3->text(),
            widgets.ipAddress4->text()};
}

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
    spreadWholeAddress();
    addCandidate(octetTexts());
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

void alertAlreadyBanned(Dialogs& dialogs) {
    dialogs.alertWithHelp(QStringLiteral("This IP address is already banned."), consultHelp, banHelpButtons,
                          HelpTopic::BanList);
}

bool BanListEditor::banAddress(const QString& address) {
    // An address that is not four octets (an IPv6 client of OpenMoHAA) has no place in the list.
    const OctetTexts octets = wholeAddress(address).value_or(OctetTexts{address, {}, {}, {}});
    return addCandidate(octets);
}

bool BanListEditor::addCandidate(const OctetTexts& octets) {
    const QString candidate = canonicalCandidate(octets[0], octets[1], octets[2], octets[3]);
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
    emit edited();
    setBanListString();
    reloadSelectingLast();
    applyAutoKickRule(autoKick);
    return true;
}

void BanListEditor::removeIP() {
    const QList<int> rows = selectedRows();
    if (!rows.isEmpty()) {
        const int refused = removeBanListRows(banListArray, rows);
        for (int i = 0; i < refused; ++i)
            dialogs.beep();
        emit edited();
        setBanListString();
        reloadSelectingLast();
    }
    applyAutoKickRule(autoKick);
}

void BanListEditor::reloadSelectingLast() {
    model->setList(banListArray, tableTitle);
    widgets.bannedList->clearSelection();
    if (banListArray.isEmpty())
        return;
    modelSetting->runNow();
    const QModelIndex last = model->index(static_cast<int>(banListArray.size()) - 1, 0);
    widgets.bannedList->selectionModel()->select(last, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    widgets.bannedList->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    widgets.bannedList->scrollTo(last);
}

QList<int> BanListEditor::selectedRows() const {
    QList<int> rows;
    // A list without its model has not been shown, and nothing is selected in it.
    if (!widgets.bannedList->selectionModel())
        return rows;
    const QModelIndexList indexes = widgets.bannedList->selectionModel()->selectedRows();
    for (const QModelIndex& index : indexes)
        rows.append(index.row());
    return rows;
}
