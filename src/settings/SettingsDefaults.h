#pragma once

#include "settings/ServerSettings.h"

#include <QString>

// The four groups of defaults of a configuration, as operations on its values. Each sets every field
// of its group, a slider both as its value and as the text of its field. Which controls they enable
// is left to the form that shows the configuration.

// Port, limits, online switches, and the installation's own rcon password; the master servers are
// emptied.
void netWorkDefaults(ServerSettings& settings, const QString& defaultRconPassword);

// Times, flood limits, map version, auto-kick; the ban list is emptied.
void serverDefaults(ServerSettings& settings);

// Limits and rules of the game; leaves the game type and the rotation alone.
void gameDefaults(ServerSettings& settings);

// Server and admin names, contact texts and the timed server messages.
void generalDefaults(ServerSettings& settings);

// A new configuration: the first game type, an empty rotation (the caller puts the game type's
// default rotation in), then the four groups in the order network, server, game, general.
ServerSettings newConfiguration(const QString& defaultRconPassword);

// A fresh random rcon password for an installation: 16 letters and digits drawn from the system's
// cryptographically strong source. The program keeps it in its preferences, so every installation
// has its own password rather than one known to everyone.
QString generateDefaultRconPassword();
