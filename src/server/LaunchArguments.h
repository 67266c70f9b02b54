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
//
// OpenMoHAA also gets its network families after the port, as they too are read only when its
// network starts: "+set net_enabled 1" (IPv4) or, with ipv6, "+set net_enabled 3" (IPv4 and IPv6)
// and "+set net_port6" with the same port, since its IPv6 socket has a port of its own. The
// setting is always given: the engine archives it, and an IPv6 socket left on from an earlier run
// would listen on the engine's default port. The Spearhead server has no IPv6 and gets neither.
QStringList launchArguments(ServerEngine engine, int netPort, bool isOnlineServer, bool ipv6);
