#pragma once

#include "settings/ScheduledTask.h"

#include <QList>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// The General tab's schedule: a table of tasks (what, its map or command, at a time of day or
// every so many minutes, the warnings before it, whether it waits for an empty server) with buttons
// to add and remove rows, and the web hooks told of the run's events, one address per line.
class ScheduleEditor : public QWidget {
    Q_OBJECT
public:
    enum Column {
        ActionColumn,
        ArgumentColumn,
        AtColumn,
        EveryColumn,
        WarnColumn,
        WhenEmptyColumn,
        ColumnCount
    };

    explicit ScheduleEditor(QWidget* parent = nullptr);

    // The rows as tasks, in order, as typed: a row the run cannot carry out stays (the run names it).
    QList<ScheduledTask> schedule() const;
    void setSchedule(const QList<ScheduledTask>& tasks);
    QString webhooks() const;
    void setWebhooks(const QString& text);

    // For the tests and the keyboard: the table and its buttons.
    QTableWidget* table() const { return tasks; }
    QPushButton* addButton() const { return add; }
    QPushButton* removeButton() const { return remove; }
    QPlainTextEdit* webhooksField() const { return hooks; }

Q_SIGNALS:
    // The administrator changed the schedule or the web hooks.
    void edited();

private:
    void appendRow(const ScheduledTask& task);
    void addTask();
    void removeSelectedTasks();

    QTableWidget* tasks;
    QPushButton* add;
    QPushButton* remove;
    QPlainTextEdit* hooks;
    bool filling = false;
};
