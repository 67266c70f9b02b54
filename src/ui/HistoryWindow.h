#pragma once

#include <QWidget>

#include "ui_historywindow.h"

// The player history window: a search field, the table of names and addresses seen, the other
// names seen from the selected row's address and the other addresses of its name, and the button
// that bans the row's address. It is built when first asked for, never at start-up.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(QWidget* parent = nullptr);

    Ui::HistoryWindow ui;

protected:
    // At the first showing the window is fitted to the screen; later it comes back where it was.
    void showEvent(QShowEvent* event) override;

private:
    bool placed = false;
};
