#pragma once
// The dedicated server program's engine: where they differ, the arguments, the script's setting names and the
// bots command.
enum class ServerEngine { Spearhead, OpenMoHAA };
