#pragma once

#include <QString>

// The icon theme name under which the program's icon is installed for the desktop
// (share/icons/hicolor/256x256/apps/morvane.png); the launcher entry names the same icon.
QString desktopIconName();
