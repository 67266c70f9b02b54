#pragma once

#include <QList>
#include <QMainWindow>

#include "ui_mainwindow.h"

class QAction;
class QMenu;

// The settings window: the whole configuration form, the rotation editor, the ban list editor,
// the status line and the launch button. The controllers reach every control through ui.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // The Server and Help menus' actions (separators included), so the management window can
    // show the very same actions: enabling one enables it in both windows.
    QList<QAction*> serverActions() const;
    // The submenu of fileRecentMenuItem, empty until a controller fills it.
    QMenu* recentMenu() const;
    QList<QAction*> helpActions() const;
    // The title of a configuration: its document's name, or the untitled title when path is
    // empty, with the mark of unsaved edits that setWindowModified() shows.
    void showDocumentTitle(const QString& path, const QString& title);

    Ui::MainWindow ui;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool placed = false;
};
