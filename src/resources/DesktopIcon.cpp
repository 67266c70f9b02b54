/*
 * Keeps the icon's theme name in one place for its callers.
 */
#include "resources/DesktopIcon.h"

QString desktopIconName() {
    return QStringLiteral("morvane");
}
