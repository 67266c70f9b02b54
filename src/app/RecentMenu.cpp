/*
 * Fills the menu with the stored document paths each time it is about to show. Reads go through
 * documents(), which also writes the list back when a file in it has gone. add() changes only the
 * stored list, because the next opening of the menu rebuilds the entries from it.
 */
#include "app/RecentMenu.h"

#include "front/Preferences.h"
#include "settings/RecentDocuments.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace {

// The path as the menu shows it: the home folder as "~", and an ampersand that is not a mnemonic.
QString menuText(int place, const QString& path) {
    QString shown = QDir::toNativeSeparators(path);
    const QString home = QDir::homePath();
    // The added slash keeps a sibling folder out: with the home /home/ann, /home/ann/a.cfg is
    // shortened but /home/anna/a.cfg is not.
    if (shown.startsWith(home + u'/'))
        shown = u'~' + shown.mid(home.size());
    shown.replace(u'&', QStringLiteral("&&"));
    // The first nine get a digit to press; the tenth gets 0, as the keyboard row goes.
    return QStringLiteral("&%1 %2").arg(place % 10).arg(shown);
}

} // namespace

RecentMenu::RecentMenu(QMenu& menu, Preferences& preferences, std::function<void(const QString&)> open,
                       QObject* parent)
    : QObject(parent), menu(menu), preferences(preferences), open(std::move(open)) {
    menu.addSeparator();
    clearAction = menu.addAction(QStringLiteral("Clear Menu"));
    clearAction->setObjectName(QStringLiteral("clearRecentMenuItem"));
    connect(clearAction, &QAction::triggered, this, &RecentMenu::clearMenu);
    connect(&menu, &QMenu::aboutToShow, this, &RecentMenu::rebuild);
}

QStringList RecentMenu::documents() {
    const QStringList stored = RecentDocuments::fromValue(
        preferences.value(QString::fromLatin1(Preferences::recentDocumentsKey)).value_or(QString()));
    const QStringList existing = RecentDocuments::existingOnly(stored);
    if (existing != stored)
        store(existing);
    return existing;
}

void RecentMenu::add(const QString& path) {
    // A relative path is resolved against the current folder and tidied before it is stored: in
    // /srv, "maps/../dm.cfg" becomes "/srv/dm.cfg".
    store(RecentDocuments::withDocument(documents(), QDir::cleanPath(QDir(path).absolutePath())));
}

void RecentMenu::clearMenu() {
    store({});
    rebuild();
}

void RecentMenu::store(const QStringList& recent) {
    preferences.setValue(QString::fromLatin1(Preferences::recentDocumentsKey),
                         RecentDocuments::toValue(recent));
}

void RecentMenu::rebuild() {
    // Deleting an action also takes it out of the menu. clearAction is not in this list, so
    // clearMenu can run from that action's own signal.
    qDeleteAll(documentActions);
    documentActions.clear();
    const QStringList recent = documents();
    // With the old entries gone, this is the first of the fixed items. Inserting each entry before
    // it keeps the list's order.
    QAction* before = menu.actions().value(0);
    for (qsizetype place = 0; place < recent.size(); ++place) {
        const QString path = recent.at(place);
        auto* action = new QAction(menuText(int(place + 1), path), &menu);
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, path] { open(path); });
        menu.insertAction(before, action);
        documentActions.append(action);
    }
    clearAction->setEnabled(!recent.isEmpty());
}
