#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs a piece of a widget's setting-up when the widget first shows, at once when it shows
// already, or earlier when the program asks: for work that a widget on a tab not yet opened, or
// in a window not yet shown, has no use for, and that the first picture of the program should
// not wait for. Setting a view's model is such work: the view and its headers connect to the
// model by signature, some thirty connections, and the header measures its titles.
class OnFirstShow : public QObject {
public:
    OnFirstShow(QWidget& widget, std::function<void()> work, QObject* parent = nullptr);

    // Does the work now, if it has not been done.
    void runNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& widget;
    std::function<void()> work;
};
