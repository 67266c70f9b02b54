#pragma once

#include <QBasicTimer>
#include <QWidget>

// A small activity indicator: a ring of spokes that turns while the program waits for the
// server. Stopped, it is either hidden (keeping its place in the layout, so nothing beside it
// jumps) or drawn faintly, as chosen with setHiddenWhenStopped().
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);

    void start();
    void stop();
    bool isSpinning() const { return spinning; }

    void setHiddenWhenStopped(bool hidden);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void showOrHide();

    static constexpr int spokes = 12;
    QBasicTimer timer;
    int step = 0;
    bool spinning = false;
    bool hiddenWhenStopped = true;
};
