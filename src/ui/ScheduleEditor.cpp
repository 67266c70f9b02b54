/*
 * Shows scheduled tasks as table rows and turns the rows back into tasks, with a plain text box
 * for web hook addresses below. The widgets hold the only copy of the data: setSchedule and
 * addTask build rows through appendRow, and schedule reads the cells afresh on each call. The
 * change handlers share the filling flag: while it is set, writes by the program do not emit
 * edited. Functions that set the flag put back its former value rather than false, so they can be
 * nested.
 */
#include "ui/ScheduleEditor.h"

#include "settings/ScheduleDocument.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// In the order of ScheduledTask::Action.
const QStringList actionTitles{QStringLiteral("Restart"), QStringLiteral("Change map"),
                               QStringLiteral("Console command")};

// The item has no owner until setItem hands it to the table, which then deletes it.
QTableWidgetItem* textItem(const QString& text) {
    return new QTableWidgetItem(text);
}

} // namespace

ScheduleEditor::ScheduleEditor(QWidget* parent)
    : QWidget(parent), tasks(new QTableWidget(0, ColumnCount, this)),
      add(new QPushButton(QStringLiteral("Add task"), this)),
      remove(new QPushButton(QStringLiteral("Remove task"), this)), hooks(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("scheduleEditor"));
    tasks->setObjectName(QStringLiteral("scheduleTable"));
    add->setObjectName(QStringLiteral("scheduleAddButton"));
    remove->setObjectName(QStringLiteral("scheduleRemoveButton"));
    hooks->setObjectName(QStringLiteral("notifyWebhooks"));
    // The titles are placed by position, so they must follow the order of Column. They are set
    // before the tool tips because horizontalHeaderItem returns null for a column that has no
    // header item yet.
    tasks->setHorizontalHeaderLabels({QStringLiteral("Task"), QStringLiteral("Map or command"),
                                      QStringLiteral("At (HH:MM)"), QStringLiteral("Every (min)"),
                                      QStringLiteral("Warn (min)"), QStringLiteral("When empty")});
    tasks->horizontalHeader()->setSectionResizeMode(ArgumentColumn, QHeaderView::Stretch);
    tasks->verticalHeader()->hide();
    tasks->horizontalHeaderItem(WarnColumn)
        ->setToolTip(
            QStringLiteral("The minutes before the task at which the players are warned, such as 10, 5, 1"));
    tasks->horizontalHeaderItem(WhenEmptyColumn)
        ->setToolTip(QStringLiteral("Wait until no player is connected, at most 60 minutes"));
    // removeSelectedTasks relies on this: selectedRows reports a row only when all its cells are
    // selected.
    tasks->setSelectionBehavior(QAbstractItemView::SelectRows);
    tasks->setMinimumHeight(150);
    hooks->setPlaceholderText(QStringLiteral("https://discord.com/api/webhooks/…"));
    hooks->setTabChangesFocus(true);
    hooks->setMaximumHeight(90);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new QLabel(QStringLiteral("Scheduled tasks (the players are warned before each):"), this));
    layout->addWidget(tasks);
    layout->addLayout(buttons);
    auto* hooksCaption = new QLabel(QStringLiteral("Web hooks told of starts, stops, crashes and bans "
                                                   "(one address per line):"),
                                    this);
    hooksCaption->setBuddy(hooks);
    layout->addWidget(hooksCaption);
    layout->addWidget(hooks);

    connect(add, &QPushButton::clicked, this, &ScheduleEditor::addTask);
    connect(remove, &QPushButton::clicked, this, &ScheduleEditor::removeSelectedTasks);
    // This covers the text cells and the check box. The action box is a cell widget, not an item,
    // so appendRow connects it separately.
    connect(tasks, &QTableWidget::itemChanged, this, [this] {
        if (!filling)
            emit edited();
    });
    connect(hooks, &QPlainTextEdit::textChanged, this, [this] {
        if (filling)
            return;
        // The document keeps as much as it can read back.
        if (hooks->toPlainText().size() > ScheduleDocument::maximumWebhooksLength) {
            // setPlainText sends textChanged again at once; with the flag set that nested call
            // returns early, and one cut emits edited once.
            const bool was = std::exchange(filling, true);
            hooks->setPlainText(hooks->toPlainText().left(ScheduleDocument::maximumWebhooksLength));
            filling = was;
        }
        emit edited();
    });
}

// Callers set filling first, because each setItem below sends itemChanged and would otherwise
// count as an edit.
void ScheduleEditor::appendRow(const ScheduledTask& task) {
    const int row = tasks->rowCount();
    tasks->insertRow(row);
    auto* action = new QComboBox(tasks);
    action->addItems(actionTitles);
    // The index is set before the connection is made, so the initial choice is not taken for an
    // edit.
    action->setCurrentIndex(int(task.action));
    connect(action, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling)
            emit edited();
    });
    tasks->setCellWidget(row, ActionColumn, action);
    tasks->setItem(row, ArgumentColumn, textItem(task.argument));
    tasks->setItem(row, AtColumn, textItem(task.at ? ScheduleText::timeText(*task.at) : QString()));
    // A time of day wins over an interval: a task with both 04:00 and 30 minutes shows only the
    // time.
    tasks->setItem(
        row, EveryColumn,
        textItem(!task.at && task.everyMinutes > 0 ? QString::number(task.everyMinutes) : QString()));
    tasks->setItem(row, WarnColumn, textItem(ScheduleText::warningsText(task.warnMinutes)));
    auto* whenEmpty = new QTableWidgetItem;
    whenEmpty->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    whenEmpty->setCheckState(task.whenEmpty ? Qt::Checked : Qt::Unchecked);
    tasks->setItem(row, WhenEmptyColumn, whenEmpty);
}

QList<ScheduledTask> ScheduleEditor::schedule() const {
    QList<ScheduledTask> scheduled;
    for (int row = 0; row < tasks->rowCount(); ++row) {
        ScheduledTask task;
        // A box with nothing chosen has index -1, which becomes 0. The upper bound 2 is the last
        // index of actionTitles and has to grow with that list.
        if (const auto* action = qobject_cast<QComboBox*>(tasks->cellWidget(row, ActionColumn)))
            task.action = ScheduledTask::Action(std::clamp(action->currentIndex(), 0, 2));
        const auto text = [this, row](int column) {
            const QTableWidgetItem* item = tasks->item(row, column);
            return item ? item->text().trimmed() : QString();
        };
        task.argument = text(ArgumentColumn).left(maximumTaskArgumentLength);
        task.at = ScheduleText::timeFrom(text(AtColumn));
        // Text that is no number reads as 0, and "-5" is raised to 0, so 0 stands for no interval.
        // A valid time of day also forces 0.
        task.everyMinutes = task.at ? 0 : std::clamp(text(EveryColumn).toInt(), 0, maximumEveryMinutes);
        task.warnMinutes = ScheduleText::warningsFrom(text(WarnColumn));
        const QTableWidgetItem* whenEmpty = tasks->item(row, WhenEmptyColumn);
        task.whenEmpty = whenEmpty && whenEmpty->checkState() == Qt::Checked;
        scheduled << task;
    }
    return scheduled;
}

void ScheduleEditor::setSchedule(const QList<ScheduledTask>& scheduled) {
    const bool was = std::exchange(filling, true);
    tasks->setRowCount(0);
    for (const ScheduledTask& task : scheduled)
        appendRow(task);
    filling = was;
}

QString ScheduleEditor::webhooks() const {
    return hooks->toPlainText();
}

void ScheduleEditor::setWebhooks(const QString& text) {
    const bool was = std::exchange(filling, true);
    hooks->setPlainText(text);
    filling = was;
}

void ScheduleEditor::addTask() {
    if (tasks->rowCount() >= maximumScheduledTasks)
        return;
    ScheduledTask task;
    task.at = QTime(4, 0);
    // The new row's cell writes are kept silent, and the single edited below reports them
    // together.
    const bool was = std::exchange(filling, true);
    appendRow(task);
    filling = was;
    tasks->setCurrentCell(tasks->rowCount() - 1, ArgumentColumn);
    emit edited();
}

void ScheduleEditor::removeSelectedTasks() {
    QList<int> rows;
    for (const QModelIndex& index : tasks->selectionModel()->selectedRows())
        rows << index.row();
    // With no row wholly selected, the row holding the current cell is removed instead.
    if (rows.isEmpty() && tasks->currentRow() >= 0)
        rows << tasks->currentRow();
    if (rows.isEmpty())
        return;
    // Rows go from the bottom up, as removing one shifts those below it: taking row 1 out first
    // would turn row 3 into row 2.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows)
        tasks->removeRow(row);
    emit edited();
}
