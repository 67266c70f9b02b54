/*
 * Turns chat events into list rows and hides the rows the search does not match. addLines() stores
 * the player's details and the searchable text on each row, so filtering and choosing a player
 * need nothing but the row. New rows and a changed search both go through kept(), so they follow
 * one rule.
 */
#include "ui/ChatPanel.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

enum Role { ClientRole = Qt::UserRole + 1, NameRole, AddressRole, SearchedRole };

} // namespace

ChatPanel::ChatPanel(QWidget* parent) : QWidget(parent) {
    search = new QLineEdit(this);
    search->setObjectName(QStringLiteral("chatSearchField"));
    search->setPlaceholderText(tr("Search the chat"));
    search->setClearButtonEnabled(true);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("chatList"));
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Two lines of 16 pixels in a frame 1 pixel wide give 2 * 16 + 2 * 1 = 34.
    list->setMinimumHeight(leastLines * list->fontMetrics().lineSpacing() + 2 * list->frameWidth());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(search);
    layout->addWidget(list);
    connect(search, &QLineEdit::textChanged, this, &ChatPanel::applySearch);
    // The item is null when no current row is left, as after clear().
    connect(list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            emit playerChosen(item->data(ClientRole).toInt(), item->data(NameRole).toString(),
                              item->data(AddressRole).toString());
    });
}

bool ChatPanel::kept(const QListWidgetItem& item) const {
    const QString wanted = search->text().trimmed();
    return wanted.isEmpty() || item.data(SearchedRole).toString().contains(wanted, Qt::CaseInsensitive);
}

void ChatPanel::addLines(const QList<PlayerEvent>& events) {
    // New lines keep the view at its end only when it was there: a reader scrolled back stays.
    QScrollBar* bar = list->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    for (const PlayerEvent& event : events) {
        if (!event.isChat())
            continue;
        auto* item = new QListWidgetItem(event.chatLine());
        item->setData(ClientRole, event.client);
        item->setData(NameRole, event.name);
        item->setData(AddressRole, event.address);
        // The line break keeps a match from running from the name into the text: Bob saying "by
        // the gate" is not found by "bobby".
        item->setData(SearchedRole, event.name + u'\n' + event.text);
        list->addItem(item);
        // Hidden only after addItem(), as an item outside a list has no row to hide.
        item->setHidden(!kept(*item));
    }
    // takeItem() hands the row over, so it is deleted here; hidden rows count towards the limit
    // too.
    while (list->count() > keptLines)
        delete list->takeItem(0);
    if (atEnd)
        list->scrollToBottom();
}

void ChatPanel::clear() {
    list->clear();
}

void ChatPanel::applySearch() {
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setHidden(!kept(*list->item(row)));
}

QStringList ChatPanel::shownLines() const {
    QStringList lines;
    for (int row = 0; row < list->count(); ++row)
        if (!list->item(row)->isHidden())
            lines.append(list->item(row)->text());
    return lines;
}
