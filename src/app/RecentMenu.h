#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Preferences;
class QAction;
class QMenu;

// The Open Recent submenu: the documents opened or saved last (preference "recentDocuments"),
// newest first, then "Clear Menu". The list is read and checked against the disk only when the
// menu opens, so a document deleted since is dropped then and the start-up touches no files.
class RecentMenu : public QObject {
    Q_OBJECT
public:
    RecentMenu(QMenu& menu, Preferences& preferences, std::function<void(const QString&)> open,
               QObject* parent = nullptr);

    // A document was opened or saved under path.
    void add(const QString& path);
    // The stored list, as the menu would show it now.
    QStringList documents();

public Q_SLOTS:
    void clearMenu();

private:
    void store(const QStringList& recent);
    void rebuild();

    QMenu& menu;
    Preferences& preferences;
    std::function<void(const QString&)> open;
    QAction* clearAction = nullptr;
    QList<QAction*> documentActions;
};
