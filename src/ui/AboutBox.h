#pragma once

#include <QDialog>

#include "ui_aboutbox.h"

// The about box: name, version and notices, with links to the makers' pages.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    Ui::AboutBox ui;

protected:
    void showEvent(QShowEvent* event) override;
};
