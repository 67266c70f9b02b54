#pragma once

#include <QDialog>

#include "ui_prefspanel.h"

// The preferences panel: the game folder (set by the chooser only) with its server program and the
// program's engine, and the start-up update check.
class PrefsPanel : public QDialog {
    Q_OBJECT
public:
    explicit PrefsPanel(QWidget* parent = nullptr);

    Ui::PrefsPanel ui;
};
