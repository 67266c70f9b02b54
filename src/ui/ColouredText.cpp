/*
 * Draws status labels in colours that stay readable against the window around them.
 * setColouredText() stores the named colour on the label and gives it a keeper;
 * applyStatusColour() works out the shade from that colour and the surrounding palette, and the
 * keeper calls it again when the palette or the parent changes. Each shading starts from the
 * stored colour, not from the shade shown, so repeated changes do not drift.
 */
#include "ui/ColouredText.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QPalette>

#include <cmath>

namespace {

// Undoes the sRGB encoding of a channel from 0 to 1, since luminance adds up light, not encoded
// values.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double share) {
    const auto channel = [share](float a, float b) { return a + (b - a) * share; };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()));
}

// Shades a status label's colour again when the palette around it changes (the desktop switched
// to a dark theme, say), so the text stays readable without waiting for the next status.
class StatusColourKeeper : public QObject {
public:
    // The label is the keeper's parent and deletes it, so the two go together.
    explicit StatusColourKeeper(QLabel& label) : QObject(&label) { label.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange ||
            type == QEvent::ParentChange)
            if (auto* label = qobject_cast<QLabel*>(watched))
                applyStatusColour(*label);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void applyStatusColour(QLabel& label) {
    const QColor nominal = label.property("statusColour").value<QColor>();
    if (!nominal.isValid())
        return;
    // The label's own palette was changed by the last status; the window's is the one to match.
    const QPalette surrounding =
        label.parentWidget() ? label.parentWidget()->palette() : QApplication::palette(&label);
    const QColor shown = statusColour(nominal, surrounding);
    // Setting the colour is itself a palette change: only a new colour is set, so it settles.
    if (label.palette().color(QPalette::WindowText) == shown)
        return;
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, shown);
    label.setPalette(palette);
}

// The argument order does not matter, and the added 0.05 keeps the divisor above zero: white and
// black give 1.05 / 0.05 = 21.
double contrastRatio(const QColor& first, const QColor& second) {
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Pure red on white has a ratio of about 4.0, so it moves towards black, and step 3 of 40, at
// about 4.6, is the first that is enough. Blue on white, at about 8.6, comes back unchanged.
QColor readableColour(const QColor& wanted, const QColor& background) {
    if (contrastRatio(wanted, background) >= minimumStatusContrast)
        return wanted;
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QColor extreme =
        contrastRatio(white, background) > contrastRatio(black, background) ? white : black;
    constexpr int steps = 40;
    // Step 0 would be the wanted colour, which has just failed, and step 40 the extreme itself,
    // returned below.
    for (int step = 1; step < steps; ++step) {
        const QColor candidate = mixed(wanted, extreme, double(step) / steps);
        if (contrastRatio(candidate, background) >= minimumStatusContrast)
            return candidate;
    }
    return extreme;
}

QColor statusColour(const QColor& nominal, const QPalette& palette) {
    if (nominal == QColor(Qt::black))
        return palette.color(QPalette::WindowText);
    return readableColour(nominal, palette.color(QPalette::Window));
}

void setColouredText(QLabel& label, const QString& text, const QColor& colour) {
    if (!label.findChild<StatusColourKeeper*>(QString(), Qt::FindDirectChildrenOnly))
        new StatusColourKeeper(label);
    // Stored first, because applyStatusColour() reads the colour from this property.
    label.setProperty("statusColour", colour);
    applyStatusColour(label);
    label.setText(text);
}

QColor namedColour(StatusColour colour) {
    switch (colour) {
    case StatusColour::Black:
        return Qt::black;
    case StatusColour::Red:
        return Qt::red;
    case StatusColour::Blue:
        return Qt::blue;
    }
    return Qt::black;
}
