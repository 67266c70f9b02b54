/*
 * Builds log text from a chat script line by line, looking up each slot in the caller's client
 * list and keeping no state between calls.
 */
#include "simserver_chat.h"

#include <cstdlib>
#include <sstream>

std::string scriptedPlayerLines(const std::string& script, const std::vector<ChatClient>& clients) {
    std::istringstream lines(script);
    std::string line;
    std::string printed;
    while (std::getline(lines, line)) {
        if (line.rfind("raw ", 0) == 0) {
            printed += line.substr(4) + "\n";
            continue;
        }
        const size_t space = line.find(' ');
        // Blank lines, a lone "2" and lines that start with a space print nothing.
        if (space == std::string::npos || space == 0)
            continue;
        const int slot = std::atoi(line.substr(0, space).c_str());
        for (const ChatClient& client : clients) {
            if (client.number != slot)
                continue;
            printed += "{#" + std::to_string(slot) + " | " + client.address + "} " + client.name + " " +
                       line.substr(space + 1) + "\n";
            // The first client with this number wins, so a duplicate slot prints the line once.
            break;
        }
    }
    return printed;
}
