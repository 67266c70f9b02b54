#pragma once

#include <QDialog>

#include "ui_prefspanel.h"

// The preferences panel: the game folder (set by the chooser only) with its server program and the
// program's engine, and the start-up update check.
class PrefsPanel : public QDialog {
    Q_OBJECT
public:
    explicit PrefsPanel(QWidget* parent = nullptr);

    // The line above the game folder that says what to choose, until a ready folder hides it.
    void showGameFolderHint(const QString& hint);
    // Brings the panel up with the folder chooser's button in focus.
    void askForGameFolder();
    void hideGameFolderHint();

    Ui::PrefsPanel ui;
};
