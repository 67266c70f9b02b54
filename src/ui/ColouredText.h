#pragma once

#include "admin/StatusText.h"

class QColor;
class QLabel;
class QPalette;
class QString;

// The status texts' colours. The program names them black, red and blue; on screen black is the
// palette's own text colour and red and blue are shaded until they stand out from the window's
// colour by at least minimumStatusContrast, so they stay readable on light and dark palettes.
inline constexpr double minimumStatusContrast = 4.5;

// The contrast ratio of two colours as the web's accessibility guidelines define it: from 1
// (the same) to 21 (black on white).
double contrastRatio(const QColor& first, const QColor& second);
// The wanted colour, mixed towards white or black (whichever contrasts more with the
// background) just far enough to reach minimumStatusContrast.
QColor readableColour(const QColor& wanted, const QColor& background);
// The colour a status named by nominal is drawn in with this palette.
QColor statusColour(const QColor& nominal, const QPalette& palette);

// The colour a status text is named by.
QColor namedColour(StatusColour colour);

// Shows a status text in its colour; the colour stays with the label until the next status, and
// is shaded anew when the palette changes. The named colour is kept as the label's
// "statusColour" property.
void setColouredText(QLabel& label, const QString& text, const QColor& colour);
// Shades the label's named status colour for the palette around it now.
void applyStatusColour(QLabel& label);
