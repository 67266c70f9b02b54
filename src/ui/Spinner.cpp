/*
 * Draws a ring of spokes that turns while a timer runs. start and stop switch the timer and the
 * spinning flag together, each tick moves step on by one spoke and asks for a repaint, and
 * paintEvent works out every spoke's opacity from step.
 */
#include "ui/Spinner.h"

#include <QPainter>
#include <QTimerEvent>

namespace {
// The animation is only decoration: about twelve frames a second turn the ring once a second.
constexpr int frameMilliseconds = 83;
} // namespace

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The layout keeps the space while the spinner is hidden, so its neighbours do not move.
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    showOrHide();
}

void Spinner::start() {
    if (spinning)
        return;
    spinning = true;
    timer.start(frameMilliseconds, this);
    showOrHide();
    update();
}

void Spinner::stop() {
    if (!spinning)
        return;
    spinning = false;
    timer.stop();
    showOrHide();
    update();
}

void Spinner::setHiddenWhenStopped(bool hidden) {
    hiddenWhenStopped = hidden;
    showOrHide();
}

QSize Spinner::sizeHint() const {
    return {20, 20};
}

void Spinner::showOrHide() {
    setVisible(spinning || !hiddenWhenStopped);
}

void Spinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    step = (step + 1) % spokes;
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(qMax<qreal>(1.5, side / 10.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // The spoke at the current step is the darkest; the ones behind it fade out.
        const int age = (step - i + spokes) % spokes;
        QColor colour = pen.color();
        // With 12 spokes and step 2, say, spoke 2 has age 0 and alpha 1.0, and spoke 3 has age 11
        // and alpha about 0.27; at rest all have 0.25.
        colour.setAlphaF(spinning ? 1.0 - 0.8 * age / spokes : 0.25);
        pen.setColor(colour);
        painter.setPen(pen);
        // Rotations add up, so each spoke starts again from the centred, unrotated painter.
        painter.save();
        painter.rotate(360.0 * i / spokes);
        painter.drawLine(QPointF(0, side / 4.5), QPointF(0, side / 2.2));
        painter.restore();
    }
}
