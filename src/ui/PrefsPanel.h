#pragma once

#include <QDialog>

#include "ui_prefspanel.h"

// The preferences panel: the game folder (set by the chooser only) with its server program and the
// program's engine, and the start-up update check.
class PrefsPanel : public QDialog {
    Q_OBJECT
public:
    explicit PrefsPanel(QWidget* parent = nullptr);

    // Shows the hint above the game folder and brings the panel up once the event loop runs, so
    // it comes after the settings window it belongs with. A ready folder hides the hint again.
    void askForGameFolder(const QString& hint);
    void hideGameFolderHint();

    Ui::PrefsPanel ui;
};
