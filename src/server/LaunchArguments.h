#pragma once

#include <QStringList>

#include "server/ServerEngine.h"

// The dedicated server's command line after its program, every word an argument of its own: the
// OpenMoHAA engine quotes an argument that holds a space and so drops it, while an engine that
// joins its arguments with spaces sees the same line either way.
//
// "+exec mrvsrv.cfg", the network port and, for an online server, "+set dedicated 2". OpenMoHAA
// first gets "+set com_target_game 1": only its command line can make it serve Spearhead (the
// script may not set it), and without it the engine serves Allied Assault.
QStringList launchArguments(ServerEngine engine, int netPort, bool isOnlineServer);
