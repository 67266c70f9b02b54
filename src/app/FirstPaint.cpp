#include "app/FirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

// Watches the whole program's paint events for one of the window's widgets; each widget paints
// itself, so the window's own frame may not be the first to be painted.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget& window, std::function<void()> function, std::chrono::milliseconds fallback)
        : QObject(&window), window(&window), function(std::move(function)) {
        QCoreApplication::instance()->installEventFilter(this);
        QTimer::singleShot(fallback, this, &FirstPaintWatch::call);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && window &&
            static_cast<QWidget*>(watched)->window() == window) {
            QCoreApplication::instance()->removeEventFilter(this);
            // The paint in progress is finished and put on screen first.
            QTimer::singleShot(0, this, &FirstPaintWatch::call);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void call() {
        if (!function)
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        std::exchange(function, nullptr)();
        deleteLater();
    }

    QPointer<QWidget> window;
    std::function<void()> function;
};

} // namespace

void callAfterFirstPaint(QWidget& window, std::function<void()> function,
                         std::chrono::milliseconds fallback) {
    new FirstPaintWatch(window, std::move(function), fallback);
}
