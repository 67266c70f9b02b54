#include "ui/OnFirstShow.h"

#include <QEvent>
#include <QWidget>

#include <utility>

OnFirstShow::OnFirstShow(QWidget& widget, std::function<void()> work, QObject* parent)
    : QObject(parent), widget(widget), work(std::move(work)) {
    if (widget.isVisible())
        runNow();
    else
        widget.installEventFilter(this);
}

void OnFirstShow::runNow() {
    if (!work)
        return;
    widget.removeEventFilter(this);
    // Cleared before the call, so that work which asks for itself again does not run twice.
    std::exchange(work, {})();
}

bool OnFirstShow::eventFilter(QObject* watched, QEvent* event) {
    // The widget's own show event comes after its layout and before its first paint.
    if (watched == &widget && event->type() == QEvent::Show)
        runNow();
    return QObject::eventFilter(watched, event);
}
