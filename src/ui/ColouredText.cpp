#include "ui/ColouredText.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

void setColouredText(QLabel& label, const QString& text, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
    label.setText(text);
}
