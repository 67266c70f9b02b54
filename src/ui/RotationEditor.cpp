/*
 * Keeps two string lists, the available maps and the rotation, and shows each in a table through
 * its own model. The buttons change the lists, never the tables: every change ends in a refresh
 * method, which reloads the model, restores what still holds of the selection and rebuilds the
 * joined string. The rotation's refresh also sets which of Add and Remove can be used. Beside the
 * lists, rotationGameType remembers which game type the rotation belongs to, because the pop-up
 * may already stand on another one while the user is being asked about replacing it.
 */
#include "ui/RotationEditor.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>

#include "maps/GameTypes.h"
#include "maps/MapDiscovery.h"
#include "maps/RotationEditing.h"
#include "ui/Dialogs.h"
#include "ui/OnFirstShow.h"
#include "ui/TitledListModel.h"

namespace {

// The table gets its model when it first shows (the Maps tab opened), or when a selection is
// made in it before.
OnFirstShow* prepareTable(QTableView* table, TitledListModel* model, QObject* owner) {
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control; the arrows move within the list.
    table->setTabKeyNavigation(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    // Until this runs, the table has no model and its selectionModel() is null; selectedRows and
    // selectRows both allow for that.
    return new OnFirstShow(
        *table, [table, model] { table->setModel(model); }, owner);
}

} // namespace

// The models are declared before the two model settings in the class, so they exist when
// prepareTable receives them; keep that order.
RotationEditor::RotationEditor(const Widgets& widgets, Dialogs& dialogs, std::function<QString()> gameFolder,
                               QObject* parent)
    : QObject(parent), widgets(widgets), dialogs(dialogs), gameFolder(std::move(gameFolder)),
      availableModel(new TitledListModel(this)), selectedModel(new TitledListModel(this)),
      availableModelSetting(prepareTable(widgets.availableMaps, availableModel, this)),
      selectedModelSetting(prepareTable(widgets.selectedMaps, selectedModel, this)) {
    // A pop-up that already has items is left as it is. The tag goes in as item data, where
    // currentGameTypeTag reads it.
    if (widgets.gameType->count() == 0) {
        for (int i = 0; i < gameTypeCount(); ++i)
            widgets.gameType->addItem(gameTypeTitle(i), gameTypeTag(i));
        widgets.gameType->setCurrentIndex(0);
    }
    // An empty selection has index -1, which is taken as the first type.
    rotationGameType = std::max(0, widgets.gameType->currentIndex());
    connect(widgets.addButton, &QPushButton::clicked, this, &RotationEditor::addMap);
    connect(widgets.removeButton, &QPushButton::clicked, this, &RotationEditor::removeMap);
    connect(widgets.upButton, &QPushButton::clicked, this, &RotationEditor::moveMapUp);
    connect(widgets.downButton, &QPushButton::clicked, this, &RotationEditor::moveMapDown);
    connect(widgets.defaultButton, &QPushButton::clicked, this, &RotationEditor::defaultMaps);
    connect(widgets.refreshButton, &QPushButton::clicked, this, &RotationEditor::refreshMaps);
    // Only the administrator's choice rebuilds the rotation; a document selecting its game type
    // keeps the rotation it brought.
    connect(widgets.gameType, &QComboBox::activated, this, &RotationEditor::selectGameType);
    refreshAvailableTableTitle();
    refreshSelectedTableTitle();
}

int RotationEditor::currentGameTypeTag() const {
    const QVariant tag = widgets.gameType->currentData();
    // Items that carry no tag of their own get theirs from their position.
    return tag.isValid() ? tag.toInt() : gameTypeTag(widgets.gameType->currentIndex());
}

void RotationEditor::initMapArrays() {
    available.clear();
    selected.clear();
    refreshAvailableTableTitle();
    refreshSelectedTableTitle();
}

void RotationEditor::getMapsFromDisk() {
    // The leading :: calls the free function; without it the name would mean this method. With no
    // folder function set, the folder is an empty string.
    available = ::getMapsFromDisk(gameFolder ? gameFolder() : QString(), currentGameTypeTag());
    refreshAvailableTableTitle();
}

void RotationEditor::clearAvailable() {
    available.clear();
    refreshAvailableTableTitle();
}

void RotationEditor::setDefaultRotation() {
    // Recorded together with the new list, since rotationEdited compares the list with the stock
    // maps of this type.
    rotationGameType = widgets.gameType->currentIndex();
    selected = defaultMapArray(currentGameTypeTag(), false);
    refreshSelectedTableTitle();
    emit edited();
}

void RotationEditor::setRotation(const QStringList& maps) {
    // A document sets its game type before its rotation.
    rotationGameType = widgets.gameType->currentIndex();
    selected = maps;
    refreshSelectedTableTitle();
}

bool RotationEditor::rotationEdited() const {
    // Uses the type the rotation was made for, not the one in the pop-up, which has already moved
    // on when selectGameType asks. The comparison includes order, so stock maps in another order
    // count as edited. An empty rotation has nothing to lose and does not.
    return !selected.isEmpty() && selected != defaultMapArray(gameTypeTag(rotationGameType), false);
}

void RotationEditor::setEditorEnabled(bool enabled) {
    editorEnabled = enabled;
    for (QWidget* control :
         {static_cast<QWidget*>(widgets.addButton), static_cast<QWidget*>(widgets.downButton),
          static_cast<QWidget*>(widgets.gameType), static_cast<QWidget*>(widgets.removeButton),
          static_cast<QWidget*>(widgets.upButton), static_cast<QWidget*>(widgets.refreshButton),
          static_cast<QWidget*>(widgets.defaultButton)})
        control->setEnabled(enabled);
    // The loop has just enabled Add and Remove whatever the rotation holds; the refresh turns them
    // off again where its size forbids them.
    if (enabled)
        refreshSelectedTableTitle();
}

void RotationEditor::refreshSelectedTableTitle() {
    reload(widgets.selectedMaps, selectedModel, selected,
           QStringLiteral("Maps in rotation (%1)").arg(selected.size()));
    // A disabled editor stays disabled whatever the rotation holds: the game folder failed its check.
    widgets.removeButton->setEnabled(editorEnabled && selected.size() > 1);
    // Remove needs at least two maps in the rotation, and Add needs room below maxRotationEntries.
    widgets.addButton->setEnabled(editorEnabled && selected.size() < maxRotationEntries);
    rotationString = joinMapList(selected);
}

void RotationEditor::refreshAvailableTableTitle() {
    reload(widgets.availableMaps, availableModel, available,
           QStringLiteral("Available maps (%1)").arg(available.size()));
    availableString = joinMapList(available);
}

void RotationEditor::addMap() {
    const QList<int> rows = selectedRows(widgets.availableMaps);
    if (!rows.isEmpty()) {
        emit edited();
        const int refused = addMapsToRotation(selected, available, rows);
        // One beep for each refused map, so three refusals beep three times.
        for (int i = 0; i < refused; ++i)
            dialogs.beep();
    }
    refreshSelectedTableTitle();
}

void RotationEditor::removeMap() {
    const QList<int> rows = selectedRows(widgets.selectedMaps);
    // The selection has to be cleared explicitly because a rotation can hold the same map twice.
    // With A, A, B and row 0 removed, row 0 still holds A, and the reload would keep it selected.
    if (!rows.isEmpty()) {
        emit edited();
        const int refused = removeMapsFromRotation(selected, rows);
        for (int i = 0; i < refused; ++i)
            dialogs.beep();
        // The removed rows are gone; what is left of the selection would point at other maps.
        widgets.selectedMaps->clearSelection();
    }
    refreshSelectedTableTitle();
}

void RotationEditor::moveMapUp() {
    showMove(moveRotationBlockUp(selected, selectedRows(widgets.selectedMaps)));
}

void RotationEditor::moveMapDown() {
    showMove(moveRotationBlockDown(selected, selectedRows(widgets.selectedMaps)));
}

void RotationEditor::showMove(const RotationMove& move) {
    refreshSelectedTableTitle();
    if (move.moved) {
        selectRows(widgets.selectedMaps, move.selection);
        emit edited();
    }
    // A row outside the rotation, such as -1, means no scrolling. This is checked even when
    // nothing moved.
    if (move.scrollRow >= 0 && move.scrollRow < selected.size())
        widgets.selectedMaps->scrollTo(selectedModel->index(move.scrollRow, 0));
}

void RotationEditor::defaultMaps() {
    setDefaultRotation();
}

void RotationEditor::refreshMaps() {
    getMapsFromDisk();
}

void RotationEditor::selectGameType(int index) {
    // The pop-up already shows the new index here, while rotationGameType still holds the old one
    // until setDefaultRotation updates it. That difference is what the question and the way back
    // depend on.
    if (index == rotationGameType)
        return;
    if (rotationEdited() && !replacingRotationAllowed(index)) {
        // Putting the old type back is not a new choice, so the pop-up sends no signals for it.
        const QSignalBlocker blocker(widgets.gameType);
        widgets.gameType->setCurrentIndex(rotationGameType);
        return;
    }
    getMapsFromDisk();
    // The default rotation marks the configuration edited.
    setDefaultRotation();
}

bool RotationEditor::replacingRotationAllowed(int index) {
    const QString count = selected.size() == 1 ? QStringLiteral("the one map")
                                               : QStringLiteral("all %1 maps").arg(selected.size());
    // Any answer but the first button keeps the rotation. For five maps the text reads "all 5
    // maps". The three values go into one arg() call, so a percent sign in a title is not taken
    // for a placeholder.
    return dialogs.ask(QStringLiteral("Replace the map rotation?"),
                       QStringLiteral("%1 comes with its own stock maps. They replace %2 of the edited "
                                      "rotation; Cancel keeps the rotation and %3.")
                           .arg(gameTypeTitle(index), count, gameTypeTitle(rotationGameType)),
                       {QStringLiteral("Replace Rotation"), QStringLiteral("Cancel")}) == Answer::First;
}

QList<int> RotationEditor::selectedRows(QTableView* table) const {
    QList<int> rows;
    // A table without its model has not been shown, and nothing is selected in it.
    if (!table->selectionModel())
        return rows;
    const QModelIndexList indexes = table->selectionModel()->selectedRows();
    for (const QModelIndex& index : indexes)
        rows.append(index.row());
    // Qt does not promise the rows in table order; sorting gives the editing functions ascending
    // rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void RotationEditor::selectRows(QTableView* table, const QList<int>& rows) {
    // A reload of a table not yet shown ends here, so it does not bring the model in early.
    // Clearing a table that has its model goes on below.
    if (rows.isEmpty() && !table->selectionModel())
        return;
    (table == widgets.availableMaps ? availableModelSetting : selectedModelSetting)->runNow();
    QItemSelection selection;
    // Counted after runNow(), which provides the model. Rows outside the table are skipped, and an
    // empty result clears the selection.
    const int count = table->model()->rowCount();
    for (const int row : rows) {
        if (row >= 0 && row < count)
            selection.select(table->model()->index(row, 0), table->model()->index(row, 0));
    }
    table->selectionModel()->select(selection,
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void RotationEditor::reload(QTableView* table, TitledListModel* model, const QStringList& maps,
                            const QString& title) {
    // A reload keeps the selection of the rows that still hold the same map, as the editing steps
    // expect. A row that now holds another map (a new game type, a rescan, a default rotation)
    // loses it, so Add or Remove never acts on maps the administrator did not pick.
    const QStringList before = model->entries();
    // For example, with rows 1 and 2 of A, B, C selected and the new list A, C, row 1 now holds C
    // and row 2 is past the end, so neither stays selected.
    QList<int> rows;
    for (const int row : selectedRows(table)) {
        if (row < maps.size() && before.value(row) == maps.at(row))
            rows.append(row);
    }
    // The old entries and the selection must be read before this call, which replaces the list
    // they refer to.
    model->setList(maps, title);
    selectRows(table, rows);
}
