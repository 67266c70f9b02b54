#pragma once

#include <QString>

// A player's name as it may enter a console line: every ";" (the console's command separator) and
// every line break (LF, CR, VT, FF, NEL, U+2028, U+2029) removed, so a name can never end the line
// or start a command of its own.
QString consoleSafeName(const QString& name);
