#pragma once

#include <string>
#include <vector>

// The players' lines of the simulated server: what OpenMoHAA prints of its clients with
// sv_logContext on, "{#<n> | <address>} <name> <what>".
struct ChatClient {
    int number = 0;
    std::string name;
    std::string address; // ip:port or [ip6]:port
};

// The lines of a chat script as the engine prints them. Each script line is "<slot> <what>"
// (for instance "1 says @all: hello" or "2 has left the battle"), printed with the context of the
// client in that slot; a slot nobody holds prints nothing. A line "raw <text>" prints the text as
// it stands, for lines no client could make.
std::string scriptedPlayerLines(const std::string& script, const std::vector<ChatClient>& clients);
