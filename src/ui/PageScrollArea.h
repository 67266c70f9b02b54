#pragma once

#include <QScrollArea>

class QTabWidget;

// A tab page that scrolls where the screen is too small to show it whole (a laptop screen at
// double scale has 683 x 384 points to give), and is laid out as before wherever it fits: its
// size hint is its page's, not the few lines a scroll area asks for by default.
class PageScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit PageScrollArea(QWidget* page, QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // Puts every page of tabs into a PageScrollArea of its own, titles and order kept.
    static void wrapPages(QTabWidget& tabs);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* page;
};
