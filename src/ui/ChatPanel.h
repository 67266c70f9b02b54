#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "admin/PlayerEvent.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The chat of a run, beside its console: one row per line said, newest last, and a search field
// that keeps the rows holding its text (in the name or the text, ignoring case). Choosing a row
// asks for its player. It keeps the last keptLines lines.
class ChatPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int keptLines = 5000;

    explicit ChatPanel(QWidget* parent = nullptr);

    // The chat among the events, at the end.
    void addLines(const QList<PlayerEvent>& events);
    void clear();
    // The rows shown now (those the search keeps), oldest first.
    QStringList shownLines() const;
    // The search field, for a place of the caller's (the corner of the tabs); the panel keeps
    // using it.
    QLineEdit* searchField() const { return search; }
    // The list's least height: a few lines, so that a short screen keeps room for the rest.
    static constexpr int leastLines = 2;

signals:
    // A row was chosen: the player who said it.
    void playerChosen(int client, const QString& name, const QString& address);

private:
    bool kept(const QListWidgetItem& item) const;
    void applySearch();

    QLineEdit* search = nullptr;
    QListWidget* list = nullptr;
};
