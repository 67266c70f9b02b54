// A stand-in for the game's dedicated server, mohaas_server, for the tests and the demo. It talks
// like a dedicated server of its engine family: a start-up banner and map load lines on standard
// error, console commands read line by line from standard input, a "status" answer in the
// server's own column layout.
//
// Files in its working directory (the game folder):
//   simserver-args.txt     written: its arguments, one per line
//   simserver-cwd.txt      written: its working directory
//   simserver-script.txt   written: a copy of main/mrvsrv.cfg as it found it at start (absent
//                          when there was none)
//   simserver-input.log    written: every console line received, one per line, flushed at once
//   simserver-players.txt  read: the connected clients, one per line, "name score ping address"
//                          (address as ip:port) or "name score ping bot" for a bot; without the
//                          file a few players and a bot are connected
//   simserver-mode.txt     read: one mode per line
//                            ignore-quit [N]   ignore the first N "quit" commands (all without N)
//                            crash-after S     die by a signal S seconds (fractions allowed) after
//                                              the start
//                            exit-at-once      print one error line and exit at once
//                            flood MB          print MB megabytes of console lines after start-up,
//                                              then go on as usual
//   It starts on the map named by the script's "map" line, like the real server; without a
//   script, or with an empty map name, on obj/obj_team2.
//
// Commands: status, map NAME, clientkick N, say TEXT, set bot_minplayers N, quit; "set", "seta",
// "sets" and "exec" are taken silently, anything else is an unknown command. The end of its input
// (the program that started it has gone) ends it too.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Client {
    int number = 0;
    std::string name;
    int score = 0;
    int ping = 0;
    std::string address; // "bot" for a bot
    bool isBot() const { return address == "bot"; }
};

struct Mode {
    std::optional<int> quitsToIgnore; // set when quit is ignored; -1 for always
    std::optional<double> crashAfter;
    bool exitAtOnce = false;
    long floodMegabytes = 0;
};

void writeOut(const std::string& text) {
    // The console goes to standard error, unbuffered, like the real server's on Linux.
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            std::_Exit(1);
        data += written;
        left -= static_cast<size_t>(written);
    }
}

std::string readFile(const std::string& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream content;
    content << in.rdbuf();
    return found ? content.str() : std::string();
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

Mode readMode() {
    Mode mode;
    std::ifstream in("simserver-mode.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "ignore-quit") {
            int count = -1;
            if (!(words >> count))
                count = -1;
            mode.quitsToIgnore = count;
        } else if (word == "crash-after") {
            double seconds = 0;
            words >> seconds;
            mode.crashAfter = seconds;
        } else if (word == "exit-at-once") {
            mode.exitAtOnce = true;
        } else if (word == "flood") {
            words >> mode.floodMegabytes;
        }
    }
    return mode;
}

std::vector<Client> readClients() {
    std::ifstream in("simserver-players.txt");
    if (!in) {
        return {{0, "Sniper", 12, 48, "192.0.2.10:12203"},
                {1, "Medic", 20, 95, "198.51.100.7:1024"},
                {2, "Rookie", 12, 60, "203.0.113.99:12203"},
                {3, "Bot_Alpha", 5, 0, "bot"}};
    }
    std::vector<Client> clients;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Client client;
        if (!(words >> client.name >> client.score >> client.ping >> client.address))
            continue;
        client.number = static_cast<int>(clients.size());
        clients.push_back(client);
    }
    return clients;
}

std::string firstMapOfScript(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    std::string map;
    while (std::getline(lines, line)) {
        if (line.rfind("map \"", 0) == 0) {
            const auto end = line.find('"', 5);
            map = line.substr(5, end == std::string::npos ? std::string::npos : end - 5);
        }
    }
    return map;
}

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

class Server {
public:
    Server(Mode mode, std::vector<Client> clients, std::string map)
        : mode(std::move(mode)), clients(std::move(clients)), map(std::move(map)) {}

    void banner(const std::string& cwd, bool hasScript) {
        writeOut("Medal of Honor Spearhead 2.15 linux-i386 Mar  3 2003\n"
                 "----- FS_Startup -----\n"
                 "Current search path:\n" +
                 cwd + "/main/pak2.pk3 (1124 files)\n" + cwd + "/main/pak1.pk3 (3530 files)\n" + cwd +
                 "/main/pak0.pk3 (10867 files)\n" + cwd + "/main\n" +
                 "----------------------\n15521 files in pk3 files\n"
                 "execing default.cfg\n");
        writeOut(hasScript ? "execing mrvsrv.cfg\n" : "couldn't exec mrvsrv.cfg\n");
        writeOut("--- Common Initialization Complete ---\n"
                 "Opening IP socket: localhost:12203\n"
                 "Hostname: localhost\n"
                 "IP: 127.0.0.1\n");
        loadMap();
    }

    void loadMap() {
        writeOut("------ Server Initialization ------\n"
                 "Server: " +
                 map +
                 "\n"
                 "Loading map " +
                 map + " ...\n" + "Map: " + map + "\n" +
                 "-----------------------------------\n"
                 "------ Server Initialization Complete ------ \n"
                 "Server spawned map " +
                 map + " in 1.23 seconds\n");
    }

    void status() {
        std::string block = "map: " + map + "\n";
        block += "num score ping name             idle address                port  rate\n";
        block += "--- ----- ---- ---------------- ---- ---------------------- ----- -----\n";
        for (const Client& client : clients) {
            if (client.isBot())
                block += format("%3d %5d %4d %-16.16s%7d %21s%6d%6d\n", client.number, client.score, 0,
                                client.name.c_str(), 0, "bot", 0, 0);
            else
                block += format("%3d %5d %4d %-16.16s%7d %-21.21s%6d%6d\n", client.number, client.score,
                                client.ping, client.name.c_str(), 0, client.address.c_str(),
                                400 + client.number * 11, 500);
        }
        block += "\n";
        writeOut(block);
    }

    // Returns false when the server is to end.
    bool command(const std::string& line) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest.front() == ' ')
            rest.erase(0, 1);

        if (verb.empty())
            return true;
        if (verb == "status") {
            status();
        } else if (verb == "quit") {
            if (mode.quitsToIgnore && *mode.quitsToIgnore != 0) {
                if (*mode.quitsToIgnore > 0)
                    --*mode.quitsToIgnore;
                writeOut("Server is busy, quit ignored.\n");
                return true;
            }
            writeOut("----- Server Shutdown -----\n==== ShutdownGame ====\n"
                     "---------------------------\n");
            return false;
        } else if (verb == "map") {
            if (rest.empty()) {
                writeOut("usage: map <mapname>\n");
            } else {
                map = rest;
                loadMap();
            }
        } else if (verb == "clientkick") {
            const int number = std::atoi(rest.c_str());
            const auto found = std::find_if(clients.begin(), clients.end(),
                                            [&](const Client& c) { return c.number == number; });
            if (found == clients.end()) {
                writeOut("Bad client slot: " + rest + "\n");
            } else {
                writeOut(found->name + " was kicked\n");
                clients.erase(found);
            }
        } else if (verb == "say") {
            writeOut("console: " + rest + "\n");
        } else if (verb == "set" && rest.rfind("bot_minplayers ", 0) == 0) {
            setBots(std::atoi(rest.c_str() + std::strlen("bot_minplayers ")));
        } else if (verb == "set" || verb == "seta" || verb == "sets" || verb == "exec") {
        } else {
            writeOut("Unknown command \"" + verb + "\"\n");
        }
        return true;
    }

    void setBots(int wanted) {
        int bots = static_cast<int>(
            std::count_if(clients.begin(), clients.end(), [](const Client& c) { return c.isBot(); }));
        while (bots > wanted) {
            const auto last =
                std::find_if(clients.rbegin(), clients.rend(), [](const Client& c) { return c.isBot(); });
            writeOut(last->name + " disconnected\n");
            clients.erase(std::next(last).base());
            --bots;
        }
        while (bots < wanted) {
            int number = 0;
            while (std::any_of(clients.begin(), clients.end(),
                               [&](const Client& c) { return c.number == number; }))
                ++number;
            Client bot{number, "Bot_" + std::to_string(number), 0, 0, "bot"};
            writeOut(bot.name + " entered the game\n");
            clients.insert(std::find_if(clients.begin(), clients.end(),
                                        [&](const Client& c) { return c.number > number; }),
                           bot);
            ++bots;
        }
    }

    void flood() {
        if (mode.floodMegabytes <= 0)
            return;
        const std::string line =
            "Sniper: ^7Incoming! Cover the left flank, the Panzer is coming through!!!\n";
        std::string block;
        while (block.size() < 65536)
            block += line;
        const long long total = mode.floodMegabytes * 1024LL * 1024LL;
        long long sent = 0;
        while (sent < total) {
            const size_t size = static_cast<size_t>(std::min<long long>(block.size(), total - sent));
            writeOut(block.substr(0, size));
            sent += static_cast<long long>(size);
        }
    }

    const Mode& currentMode() const { return mode; }

private:
    Mode mode;
    std::vector<Client> clients;
    std::string map;
};

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto started = std::chrono::steady_clock::now();

    std::string args;
    for (int i = 1; i < argc; ++i)
        args += std::string(argv[i]) + "\n";
    writeFile("simserver-args.txt", args);
    char cwdBuffer[4096];
    const std::string cwd = ::getcwd(cwdBuffer, sizeof cwdBuffer) ? cwdBuffer : "";
    writeFile("simserver-cwd.txt", cwd + "\n");

    bool hasScript = false;
    const std::string script = readFile("main/mrvsrv.cfg", hasScript);
    if (hasScript)
        writeFile("simserver-script.txt", script);

    Mode mode = readMode();
    if (mode.exitAtOnce) {
        writeOut("Sys_Error: Couldn't load default.cfg\n");
        return 1;
    }
    std::string map = "obj/obj_team2";
    if (!firstMapOfScript(script).empty())
        map = firstMapOfScript(script);

    Server server(mode, readClients(), map);
    server.banner(cwd, hasScript);
    server.flood();

    FILE* log = std::fopen("simserver-input.log", "w");
    std::string pending;
    char buffer[4096];
    for (;;) {
        int timeout = -1;
        if (mode.crashAfter) {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            const double left = *mode.crashAfter - elapsed;
            if (left <= 0) {
                writeOut("********************\nERROR: Signal caught (11)\n********************\n");
                std::raise(SIGKILL);
            }
            timeout = static_cast<int>(left * 1000) + 1;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&input, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue;
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(count));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (log) {
                std::fputs((line + "\n").c_str(), log);
                std::fflush(log);
            }
            if (!server.command(line)) {
                if (log)
                    std::fclose(log);
                return 0;
            }
        }
    }
    if (log)
        std::fclose(log);
    return 0;
}
