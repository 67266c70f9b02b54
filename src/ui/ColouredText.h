#pragma once

class QColor;
class QLabel;
class QString;

// Shows a status text in its colour; the colour stays with the label until the next status.
void setColouredText(QLabel& label, const QString& text, const QColor& colour);
