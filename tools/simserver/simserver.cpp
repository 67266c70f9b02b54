// A stand-in for the game's dedicated server, for the tests and the demo. It talks like a
// dedicated server of its engine family: a start-up banner and map load lines on standard error
// (nothing on standard output), console commands read from standard input as the engine reads
// them (one read of at most 256 bytes is one input, its last byte dropped), a "status" answer in
// the server's own column layout.
//
// It speaks as one of two engines:
//   Spearhead server  (the default) as mohaas_server: it reads main/mrvsrv.cfg whatever its
//                     arguments say, and its status answer has a 16-character name column.
//   OpenMoHAA         when its own file name begins with "omohaaded" (as the real engine is
//                     recognised) or the mode file says "openmohaa". Its arguments are read as
//                     the engine reads them: joined into one command line, an argument holding a
//                     space in quotes, then split at each "+" outside quotes. So "+exec mrvsrv.cfg"
//                     as one argument is dropped unseen, and only "+exec" "mrvsrv.cfg" runs the
//                     script; without the script's map the server does not run, and "status" and
//                     "say" answer "Server is not running.". Each "+set NAME VALUE" is recorded;
//                     "+set com_target_game 1" makes it serve Spearhead (and search mainta), and
//                     setting com_target_game later is refused as write protected. Its status
//                     answer is the engine's: a 15-character name column that a longer name
//                     pushes to the right, an address column 21 wide, or 38 for every row while
//                     any client has an IPv6 address, "bot" in the address column of a bot.
//
// Both read each console line as the engine's command buffer does: ";" outside quotes ends a
// command, "//" outside quotes starts a comment, "/* */" outside quotes is skipped, and the quotes
// around a word are dropped. "say" prints "console: " and its text, like the real server.
//
// Files in its working directory (the game folder):
//   simserver-args.txt     written: its arguments, one per line
//   simserver-cwd.txt      written: its working directory
//   simserver-script.txt   written: a copy of main/mrvsrv.cfg as it found it at start (absent
//                          when there was none; for OpenMoHAA, only when its command line execs it)
//   simserver-set.txt      written, OpenMoHAA only: the settings its command line set, one
//                          "NAME VALUE" per line
//   simserver-input.log    written: every console line received, one per line, flushed at once
//   simserver-said.log     written: the text of every "say" command as the console's parse gave
//                          it to the command, one per line, flushed at once
//   simserver-players-next.txt  read at the next "status" (then deleted): the clients from then on,
//                          in the players file's form
//   simserver-players.txt  read: the connected clients in slot order, one per line,
//                          "name score ping address [state]": address as ip:port, [ip6]:port or
//                          bot for a bot; a name in double quotes may hold spaces or be empty
//                          (""), as a leaving client's is; state CNCT (connecting) or ZMBI (just
//                          left) shows in the ping column. Without the file a few players and a
//                          bot are connected
//   simserver-mode.txt     read: one mode per line
//                            openmohaa         speak as OpenMoHAA (see above)
//                            ignore-quit [N]   ignore the first N "quit" commands (all without N)
//                            ignore-term       ignore SIGTERM, as a hung server does
//                            crash-after S     die by a signal S seconds (fractions allowed) after
//                                              the start
//                            exit-at-once      print one error line and exit at once
//                            flood MB          print MB megabytes of console lines after start-up,
//                                              then go on as usual
//                            flood-rate MB     print MB megabytes of console lines every second
//                                              (fractions allowed), from start-up for as long as
//                                              it runs, while it reads and answers commands
//                            players N         N playing clients (slots 0 to N-1) when there is no
//                                              players file
//                            status-delay S    print each status answer, as it stood when asked,
//                                              S seconds (fractions allowed) after the command;
//                                              other commands are answered meanwhile
//                            heartbeat S       print "heartbeat N" (N counting from 1) every S
//                                              seconds (fractions allowed) after start-up
//                            run-script        run the start-up script's lines (all but its map
//                                              lines) as the engine's command buffer does: a line
//                                              longer than 8,191 bytes is cut there and the rest
//                                              runs as a line of its own
//                            rcon [PORT]       open the remote console (RemoteConsole.h) on UDP
//                                              127.0.0.1:PORT; without PORT, the "+set net_port"
//                                              of its command line, else 12203. Its commands run
//                                              and are logged as console lines are, one a datagram
//                            rcon-password PW  the remote console's password; without it, the
//                                              script's "set rconPassword" (none: every request
//                                              is refused as "No rconpassword set on the server.")
//                            rcon-small-datagrams N  at most N bytes of text a reply datagram
//                            rcon-clock FILE   the rate limit's time: milliseconds read from FILE
//                                              at each request (a test's virtual clock)
//   simserver-rcon-dropped.txt  written: the count of remote requests dropped by the rate limit
//   It starts on the map named by the script's "map" line, like the real server; without a
//   script, or with an empty map name, on obj/obj_team2.
//
//   simserver-bans.txt     read at start and written at each change, OpenMoHAA only: its own ban
//                          list, one "address/bits [reason]" per line (the engine's serverbans.dat)
//   simserver-flushbans.txt  written, OpenMoHAA only: a line for every "flushbans" that came
//
// OpenMoHAA also keeps bans (SimBans.h): "banaddr ADDRESS[/BITS] [REASON]" adds one and drops the
// clients it covers ("<name> was banned for <reason>"), "bandel ADDRESS[/BITS]" deletes the bans
// within, "listbans" lists them ("Ban #1: 10.1.2.0/24 - Reason: ..."), "flushbans" empties the
// list; a client of the players file whose address is banned is refused when it would connect
// ("<name> (<address>): You are banned from this server."). Its "clientkick N REASON" says
// "<name> was kicked for <reason>".
//
// Commands: status, map NAME, clientkick N, say TEXT, quit, killserver (drops the map: the server
// then answers "Server is not running." until the next map); "set bot_minplayers N" (Spearhead
// server) or "set sv_minPlayers N" (OpenMoHAA) makes N bots; "set", "seta", "sets" and "exec" are
// otherwise taken silently (OpenMoHAA runs "exec mrvsrv.cfg"); anything else is an unknown
// command, which OpenMoHAA drops without a word. The end of its input (the program that started
// it has gone) ends it too.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iomanip>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "RemoteConsole.h"
#include "SimBans.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Client {
    int number = 0;
    std::string name;
    int score = 0;
    int ping = 0;
    std::string address; // "bot" for a bot
    std::string state;   // "CNCT" or "ZMBI" while connecting or just gone; empty when playing
    bool isBot() const { return address == "bot"; }
};

struct Mode {
    bool openMohaa = false;
    std::optional<int> quitsToIgnore; // set when quit is ignored; -1 for always
    std::optional<double> crashAfter;
    bool exitAtOnce = false;
    bool ignoreTerm = false;
    long floodMegabytes = 0;
    double floodRate = 0; // megabytes a second
    int generatedPlayers = 0;
    std::optional<double> statusDelay;
    std::optional<double> heartbeat;
    bool runScript = false;
    std::optional<int> rconPort; // 0: the command line's net_port
    std::optional<std::string> rconPassword;
    size_t rconDatagramText = 8192 - 16;
    std::string rconClock;
};

// While a remote command runs, its console output is gathered here instead of printed.
std::string* redirectedOutput = nullptr;

void writeOut(const std::string& text) {
    if (redirectedOutput) {
        *redirectedOutput += text;
        return;
    }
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

bool sameName(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

Mode readMode() {
    Mode mode;
    std::ifstream in("simserver-mode.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "openmohaa") {
            mode.openMohaa = true;
        } else if (word == "ignore-term") {
            mode.ignoreTerm = true;
        } else if (word == "ignore-quit") {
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
        } else if (word == "heartbeat") {
            double seconds = 0;
            if (words >> seconds && seconds > 0)
                mode.heartbeat = seconds;
        } else if (word == "run-script") {
            mode.runScript = true;
        } else if (word == "flood-rate") {
            words >> mode.floodRate;
        } else if (word == "players") {
            words >> mode.generatedPlayers;
        } else if (word == "rcon") {
            int port = 0;
            if (!(words >> port))
                port = 0;
            mode.rconPort = port;
        } else if (word == "rcon-password") {
            std::string password;
            words >> password;
            mode.rconPassword = password;
        } else if (word == "rcon-small-datagrams") {
            words >> mode.rconDatagramText;
            mode.rconDatagramText = std::max<size_t>(1, mode.rconDatagramText);
        } else if (word == "rcon-clock") {
            words >> mode.rconClock;
        } else if (word == "status-delay") {
            double seconds = 0;
            words >> seconds;
            mode.statusDelay = seconds;
        }
    }
    return mode;
}

std::vector<Client> generatedClients(int count) {
    std::vector<Client> clients;
    for (int i = 0; i < count; ++i) {
        char address[32];
        std::snprintf(address, sizeof address, "10.%d.%d.%d:12203", (i >> 16) & 255, (i >> 8) & 255, i & 255);
        clients.push_back({i, "Player" + std::to_string(i), i % 97, 20 + i % 180, address, ""});
    }
    return clients;
}

std::vector<Client> readClients(const char* fileName = "simserver-players.txt", int generated = 0) {
    std::ifstream in(fileName);
    if (!in && generated > 0)
        return generatedClients(generated);
    if (!in) {
        return {{0, "Sniper", 12, 48, "192.0.2.10:12203", ""},
                {1, "Medic", 20, 95, "198.51.100.7:1024", ""},
                {2, "Rookie", 12, 60, "203.0.113.99:12203", ""},
                {3, "Bot_Alpha", 5, 0, "bot", ""}};
    }
    std::vector<Client> clients;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Client client;
        if (!(words >> std::quoted(client.name) >> client.score >> client.ping >> client.address))
            continue;
        std::string state;
        if (words >> state && (state == "CNCT" || state == "ZMBI") && !client.isBot())
            client.state = state;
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

// ---- The engine's reading of console text

// The command buffer's split of one line into commands: a ";" outside quotes ends a command
// unless a "//" comment has begun; a "/*" comment runs to its "*/", which also ends the command.
std::vector<std::string> splitCommands(const std::string& line) {
    std::vector<std::string> commands;
    size_t start = 0;
    while (start < line.size()) {
        const std::string text = line.substr(start);
        bool inSlashComment = false;
        bool inStarComment = false;
        int quotes = 0;
        size_t i = 0;
        for (; i < text.size(); ++i) {
            if (text[i] == '"')
                ++quotes;
            if (!(quotes & 1)) {
                if (i + 1 < text.size()) {
                    if (!inStarComment && text[i] == '/' && text[i + 1] == '/') {
                        inSlashComment = true;
                    } else if (!inSlashComment && text[i] == '/' && text[i + 1] == '*') {
                        inStarComment = true;
                    } else if (inStarComment && text[i] == '*' && text[i + 1] == '/') {
                        // The command ends on the comment's closing "/", which is dropped.
                        ++i;
                        break;
                    }
                }
                if (!inSlashComment && !inStarComment && text[i] == ';')
                    break;
            }
        }
        commands.push_back(text.substr(0, i));
        start += i + 1;
    }
    return commands;
}

// The command's words: blanks separate them, a quoted word keeps its blanks and loses its quotes,
// "//" ends the command and "/* */" is skipped.
std::vector<std::string> tokenize(const std::string& command) {
    std::vector<std::string> words;
    const char* text = command.c_str();
    for (;;) {
        for (;;) {
            while (*text && static_cast<unsigned char>(*text) <= ' ')
                ++text;
            if (!*text)
                return words;
            if (text[0] == '/' && text[1] == '/')
                return words;
            if (text[0] == '/' && text[1] == '*') {
                while (*text && (text[0] != '*' || text[1] != '/'))
                    ++text;
                if (!*text)
                    return words;
                text += 2;
            } else {
                break;
            }
        }
        std::string word;
        if (*text == '"') {
            ++text;
            while (*text && *text != '"')
                word += *text++;
            words.push_back(word);
            if (!*text)
                return words;
            ++text;
            continue;
        }
        while (static_cast<unsigned char>(*text) > ' ') {
            if (text[0] == '"' || (text[0] == '/' && (text[1] == '/' || text[1] == '*')))
                break;
            word += *text++;
        }
        words.push_back(word);
        if (!*text)
            return words;
    }
}

// The words from the first one on, joined by single spaces.
std::string wordsFrom(const std::vector<std::string>& words, size_t first) {
    std::string joined;
    for (size_t i = first; i < words.size(); ++i) {
        if (i > first)
            joined += ' ';
        joined += words[i];
    }
    return joined;
}

// OpenMoHAA's command line: the arguments joined by spaces, each one holding a space in quotes,
// then cut at every "+" outside quotes into console lines.
std::vector<std::string> commandLineConsoleLines(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        const bool quoted = std::strchr(argv[i], ' ') != nullptr;
        commandLine += quoted ? "\"" + std::string(argv[i]) + "\" " : std::string(argv[i]) + " ";
    }
    std::vector<std::string> lines(1);
    bool inQuotes = false;
    for (const char c : commandLine) {
        if (c == '"')
            inQuotes = !inQuotes;
        if ((c == '+' && !inQuotes) || c == '\n' || c == '\r')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

class Server {
public:
    Server(Mode mode, std::vector<Client> clients) : mode(std::move(mode)), clients(std::move(clients)) {
        said = std::fopen("simserver-said.log", "w");
    }
    ~Server() {
        if (said)
            std::fclose(said);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void spearheadBanner(const std::string& cwd, bool hasScript) {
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
    }

    // The settings of the command line first, then its other commands, as the engine takes them.
    void openMohaaStart(const std::string& cwd, const std::vector<std::string>& consoleLines) {
        std::string recorded;
        std::vector<std::string> commands;
        for (const std::string& line : consoleLines) {
            const std::vector<std::string> words = tokenize(line);
            if (words.empty())
                continue;
            if (words[0] == "set" && words.size() >= 2) {
                startupSettings.emplace_back(words[1], wordsFrom(words, 2));
                recorded += words[1] + " " + wordsFrom(words, 2) + "\n";
            } else {
                commands.push_back(line);
            }
        }
        writeFile("simserver-set.txt", recorded);

        const bool spearhead = startupSetting("com_target_game") == "1";
        std::string searchPath = (spearhead ? cwd + "/mainta\n" : std::string()) + cwd + "/main\n";
        writeOut("OpenMoHAA 0.81.1 linux-x86_64\n"
                 "----- FS_Startup -----\n"
                 "Current search path:\n" +
                 searchPath + "----------------------\n" +
                 (spearhead ? "Target game: Medal of Honor: Spearhead\n"
                            : "Target game: Medal of Honor: Allied Assault\n") +
                 "execing default.cfg\n"
                 "--- Common Initialization Complete ---\n");
        const std::string port = startupSetting("net_port");
        writeOut("Opening IP socket: 0.0.0.0:" + (port.empty() ? std::string("12203") : port) + "\n");
        for (const std::string& command : commands)
            run(command);
    }

    void setMap(const std::string& name) { map = name; }

    // The script's commands but its map lines, each line in pieces of at most the engine's
    // MAX_CMD_LINE - 1 bytes.
    void runScript(const std::string& script) {
        if (!mode.runScript)
            return;
        constexpr size_t longestCommandLine = 8191;
        std::istringstream lines(script);
        std::string line;
        while (std::getline(lines, line)) {
            for (size_t at = 0; at < line.size(); at += longestCommandLine) {
                const std::string piece = line.substr(at, longestCommandLine);
                const std::vector<std::string> words = tokenize(piece);
                if (at == 0 && !words.empty() && sameName(words[0], "map"))
                    break;
                run(piece);
            }
        }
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

    // One command as a remote console request runs it: not split at ";".
    bool runOne(const std::string& command) { return execute(tokenize(command)); }

    // getinfo's pairs.
    std::string info() const {
        const int count = static_cast<int>(clients.size());
        return "\\hostname\\Simulated server\\mapname\\" + map + "\\clients\\" + std::to_string(count) +
               "\\sv_maxclients\\32\\gametype\\1\\gamever\\" + (mode.openMohaa ? "0.81.1" : "2.15");
    }

    // Returns false when the server is to end.
    bool run(const std::string& line) {
        for (const std::string& command : splitCommands(line)) {
            if (!execute(tokenize(command)))
                return false;
        }
        return true;
    }

    // The status answers that are due by now, in the order they were asked for.
    void printDueAnswers() {
        const auto now = SteadyClock::now();
        while (!lateAnswers.empty() && lateAnswers.front().first <= now) {
            writeOut(lateAnswers.front().second);
            lateAnswers.pop_front();
        }
    }
    std::optional<SteadyClock::time_point> nextAnswerDue() const {
        if (lateAnswers.empty())
            return std::nullopt;
        return lateAnswers.front().first;
    }

    static const std::string& floodBlock() {
        static const std::string block = [] {
            const std::string line =
                "Sniper: ^7Incoming! Cover the left flank, the Panzer is coming through!!!\n";
            std::string lines;
            while (lines.size() < 65536)
                lines += line;
            return lines;
        }();
        return block;
    }

    // The steady flood: what is due by now at the mode's rate, in whole blocks of lines, at most
    // a few blocks at a time so that commands are still read in between.
    void floodSteadily(SteadyClock::time_point started) {
        if (mode.floodRate <= 0)
            return;
        const double elapsed = std::chrono::duration<double>(SteadyClock::now() - started).count();
        const auto due = static_cast<long long>(elapsed * mode.floodRate * 1024 * 1024);
        for (int blocks = 0; blocks < 8 && steadySent + static_cast<long long>(floodBlock().size()) <= due;
             ++blocks) {
            writeOut(floodBlock());
            steadySent += static_cast<long long>(floodBlock().size());
        }
    }
    bool floodsSteadily() const { return mode.floodRate > 0; }

    void flood() {
        if (mode.floodMegabytes <= 0)
            return;
        const std::string& block = floodBlock();
        const long long total = mode.floodMegabytes * 1024LL * 1024LL;
        long long sent = 0;
        while (sent < total) {
            const size_t size = static_cast<size_t>(std::min<long long>(block.size(), total - sent));
            writeOut(block.substr(0, size));
            sent += static_cast<long long>(size);
        }
    }

private:
    bool running() const { return !map.empty(); }

    std::string startupSetting(const char* name) const {
        for (const auto& [setting, value] : startupSettings) {
            if (sameName(setting, name))
                return value;
        }
        return {};
    }

    bool execute(const std::vector<std::string>& words) {
        if (words.empty())
            return true;
        const std::string& verb = words[0];
        if (sameName(verb, "status")) {
            status();
        } else if (sameName(verb, "quit")) {
            if (mode.quitsToIgnore && *mode.quitsToIgnore != 0) {
                if (*mode.quitsToIgnore > 0)
                    --*mode.quitsToIgnore;
                writeOut("Server is busy, quit ignored.\n");
                return true;
            }
            writeOut("----- Server Shutdown -----\n==== ShutdownGame ====\n"
                     "---------------------------\n");
            return false;
        } else if (sameName(verb, "map")) {
            if (words.size() < 2 || words[1].empty()) {
                writeOut("usage: map <mapname>\n");
            } else {
                map = words[1];
                loadMap();
            }
        } else if (sameName(verb, "killserver")) {
            if (running())
                writeOut("----- Server Shutdown -----\n");
            map.clear();
        } else if (sameName(verb, "clientkick")) {
            clientKick(words.size() > 1 ? words[1] : std::string(),
                       mode.openMohaa ? wordsFrom(words, 2) : "");
        } else if (mode.openMohaa && (sameName(verb, "banaddr") || sameName(verb, "bandel") ||
                                      sameName(verb, "listbans") || sameName(verb, "flushbans"))) {
            banCommand(words);
        } else if (sameName(verb, "say")) {
            say(words);
        } else if (sameName(verb, "set") || sameName(verb, "seta") || sameName(verb, "sets")) {
            set(words);
        } else if (sameName(verb, "exec")) {
            if (mode.openMohaa)
                exec(words.size() > 1 ? words[1] : std::string());
        } else if (!mode.openMohaa) {
            // OpenMoHAA's dedicated server drops an unknown command without a word.
            writeOut("Unknown command \"" + verb + "\"\n");
        }
        return true;
    }

    void say(const std::vector<std::string>& words) {
        if (!running()) {
            writeOut("Server is not running.\n");
            return;
        }
        if (words.size() < 2)
            return;
        std::string text = wordsFrom(words, 1);
        // The engine drops one more pair of quotes when the text still begins with one.
        if (!text.empty() && text.front() == '"') {
            text.erase(0, 1);
            if (!text.empty())
                text.pop_back();
        }
        writeOut("console: " + text + "\n");
        if (said) {
            std::fputs((text + "\n").c_str(), said);
            std::fflush(said);
        }
    }

    void set(const std::vector<std::string>& words) {
        if (words.size() < 2)
            return;
        const char* botSetting = mode.openMohaa ? "sv_minPlayers" : "bot_minplayers";
        if (sameName(words[1], botSetting)) {
            setBots(std::atoi(wordsFrom(words, 2).c_str()));
        } else if (mode.openMohaa && sameName(words[1], "com_target_game")) {
            writeOut("com_target_game is write protected.\n");
        }
    }

    void exec(const std::string& file) {
        if (file != "mrvsrv.cfg" && file != "mrvsrv") {
            writeOut("couldn't exec " + file + "\n");
            return;
        }
        bool found = false;
        const std::string script = readFile("main/mrvsrv.cfg", found);
        if (!found) {
            writeOut("couldn't exec mrvsrv.cfg\n");
            return;
        }
        writeFile("simserver-script.txt", script);
        writeOut("execing mrvsrv.cfg\n");
        runScript(script);
        const std::string scriptMap = firstMapOfScript(script);
        map = scriptMap.empty() ? "obj/obj_team2" : scriptMap;
        loadMap();
    }

    void clientKick(const std::string& slot, const std::string& reason) {
        const int number = std::atoi(slot.c_str());
        const auto found =
            std::find_if(clients.begin(), clients.end(), [&](const Client& c) { return c.number == number; });
        if (found == clients.end()) {
            writeOut("Bad client slot: " + slot + "\n");
        } else {
            writeOut(found->name + (reason.empty() ? " was kicked\n" : " was kicked for " + reason + "\n"));
            clients.erase(found);
        }
    }

    void banCommand(const std::vector<std::string>& words) {
        if (!running()) {
            writeOut("Server is not running.\n");
            return;
        }
        const std::string& verb = words[0];
        if (sameName(verb, "listbans")) {
            writeOut(bans.list());
        } else if (sameName(verb, "flushbans")) {
            writeOut(bans.flush());
        } else if (words.size() < 2) {
            writeOut("Usage: " + verb + " (ip[/subnet] | num)\n");
        } else if (sameName(verb, "bandel")) {
            writeOut(bans.remove(words[1]));
        } else {
            const std::string reason = wordsFrom(words, 2);
            writeOut(bans.add(words[1], reason));
            if (!bans.lastAddSucceeded())
                return;
            for (auto client = clients.begin(); client != clients.end();) {
                if (client->isBot() || !bans.reasonFor(client->address)) {
                    ++client;
                    continue;
                }
                writeOut(client->name +
                         (reason.empty() ? " was banned\n" : " was banned for " + reason + "\n"));
                client = clients.erase(client);
            }
        }
    }

public:
    // The clients that would connect now but are banned are refused.
    void refuseBannedClients() {
        if (!mode.openMohaa)
            return;
        for (auto client = clients.begin(); client != clients.end();) {
            if (client->isBot() || !bans.reasonFor(client->address)) {
                ++client;
                continue;
            }
            writeOut(client->name + " (" + client->address + "): You are banned from this server.\n");
            client = clients.erase(client);
        }
    }

private:
    void status() {
        // Players who come and go: the next list, when the test has put one there, is taken now.
        if (std::ifstream("simserver-players-next.txt")) {
            clients = readClients("simserver-players-next.txt", mode.generatedPlayers);
            std::remove("simserver-players-next.txt");
            refuseBannedClients();
        }
        if (!running()) {
            writeOut("Server is not running.\n");
            return;
        }
        const std::string answer = mode.openMohaa ? openMohaaStatus() : spearheadStatus();
        if (!mode.statusDelay) {
            writeOut(answer);
            return;
        }
        const auto due = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                  std::chrono::duration<double>(*mode.statusDelay));
        lateAnswers.emplace_back(due, answer);
    }

    std::string spearheadStatus() const {
        std::string block = "map: " + map + "\n";
        block += "num score ping name             idle address                port  rate\n";
        block += "--- ----- ---- ---------------- ---- ---------------------- ----- -----\n";
        for (const Client& client : clients) {
            const std::string ping = client.state.empty() ? format("%4d", client.ping) : client.state;
            if (client.isBot())
                block += format("%3d %5d %4d %-16.16s%7d %21s%6d%6d\n", client.number, client.score, 0,
                                client.name.c_str(), 0, "bot", 0, 0);
            else
                block += format("%3d %5d %4s %-16.16s%7d %-21.21s%6d%6d\n", client.number, client.score,
                                ping.c_str(), client.name.c_str(), 0, client.address.c_str(),
                                400 + client.number * 11, 500);
        }
        block += "\n";
        return block;
    }

    // The engine's columns: each heading padded past its column's width, a line of dashes as
    // wide as each column, then one row per client.
    std::string openMohaaStatus() const {
        const bool ipv6 = std::any_of(clients.begin(), clients.end(), [](const Client& c) {
            return !c.address.empty() && c.address[0] == '[';
        });
        const std::vector<std::pair<std::string, size_t>> columns{
            {"num", 3},          {"score", 5},   {"ping", 4},
            {"name", nameWidth}, {"lastmsg", 7}, {"address", ipv6 ? size_t(38) : size_t(21)},
            {"qport", 5},        {"rate", 5}};
        std::string headings;
        std::string dashes;
        for (const auto& [heading, width] : columns) {
            headings += heading + std::string(width >= heading.size() ? width - heading.size() + 1 : 0, ' ');
            dashes += std::string(width, '-') + " ";
        }
        const size_t addressWidth = columns[5].second;

        std::string block = "map: " + map + "\n" + headings + "\n" + dashes + "\n";
        for (const Client& client : clients) {
            block += format("%3d %5d ", client.number, client.score);
            block += client.state.empty() ? format("%4d ", client.isBot() ? 0 : std::min(client.ping, 9999))
                                          : client.state + " ";
            block += client.name + " ";
            if (client.name.size() < nameWidth)
                block += std::string(nameWidth - client.name.size(), ' ');
            block += format("%7d ", lastMessage(client));
            block += client.address + " ";
            if (client.address.size() < addressWidth)
                block += std::string(addressWidth - client.address.size(), ' ');
            block += format("%5d", client.isBot() ? 0 : 1000 + client.number);
            block += format(" %5d\n", client.isBot() ? 5000 : client.state.empty() ? 25000 : 99999);
        }
        block += "\n";
        return block;
    }

    // Milliseconds since the client's last packet, as the engine shows them.
    static int lastMessage(const Client& client) {
        if (client.isBot())
            return 50;
        if (client.state == "CNCT")
            return 800;
        if (client.state == "ZMBI")
            return 1000;
        return 0;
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
            Client bot{number, "Bot_" + std::to_string(number), 0, 0, "bot", ""};
            writeOut(bot.name + " entered the game\n");
            clients.insert(std::find_if(clients.begin(), clients.end(),
                                        [&](const Client& c) { return c.number > number; }),
                           bot);
            ++bots;
        }
    }

    static constexpr size_t nameWidth = 15;

    Mode mode;
    std::vector<Client> clients;
    std::string map; // empty while no map is loaded
    std::vector<std::pair<std::string, std::string>> startupSettings;
    std::deque<std::pair<SteadyClock::time_point, std::string>> lateAnswers;
    FILE* said = nullptr;
    long long steadySent = 0; // bytes of the steady flood so far
    SimBans bans;
};

bool calledAsOpenMohaa(const char* program) {
    const char* slash = std::strrchr(program, '/');
    const char* name = slash ? slash + 1 : program;
    return std::strncmp(name, "omohaaded", std::strlen("omohaaded")) == 0;
}

std::optional<SteadyClock::time_point> earlier(std::optional<SteadyClock::time_point> a,
                                               std::optional<SteadyClock::time_point> b) {
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

// Milliseconds until the earlier of two moments, -1 (no limit) when there is neither.
int pollTimeout(std::optional<SteadyClock::time_point> a, std::optional<SteadyClock::time_point> b) {
    std::optional<SteadyClock::time_point> first = a;
    if (b && (!first || *b < *first))
        first = b;
    if (!first)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*first - SteadyClock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

// The port of "+set net_port N" on the command line; the engine's default without it.
int netPortOf(int argc, char** argv) {
    for (int i = 1; i + 2 < argc; ++i) {
        if (std::strcmp(argv[i], "+set") == 0 && sameName(argv[i + 1], "net_port"))
            return std::atoi(argv[i + 2]);
    }
    return 12203;
}

// The password of the script's "set rconPassword" line (either spelling), without its quotes.
std::string scriptRconPassword(const std::string& script) {
    std::istringstream lines(script);
    std::string line;
    std::string password;
    while (std::getline(lines, line)) {
        const std::vector<std::string> words = tokenize(line);
        if (words.size() >= 3 && (sameName(words[0], "set") || sameName(words[0], "seta")) &&
            sameName(words[1], "rconPassword"))
            password = words[2];
    }
    return password;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const auto started = SteadyClock::now();

    std::string args;
    for (int i = 1; i < argc; ++i)
        args += std::string(argv[i]) + "\n";
    writeFile("simserver-args.txt", args);
    char cwdBuffer[4096];
    const std::string cwd = ::getcwd(cwdBuffer, sizeof cwdBuffer) ? cwdBuffer : "";
    writeFile("simserver-cwd.txt", cwd + "\n");

    Mode mode = readMode();
    mode.openMohaa = mode.openMohaa || (argc > 0 && calledAsOpenMohaa(argv[0]));
    if (mode.ignoreTerm)
        std::signal(SIGTERM, SIG_IGN);
    if (mode.exitAtOnce) {
        writeOut("Sys_Error: Couldn't load default.cfg\n");
        return 1;
    }

    Server server(mode, readClients("simserver-players.txt", mode.generatedPlayers));
    if (mode.openMohaa) {
        server.openMohaaStart(cwd, commandLineConsoleLines(argc, argv));
    } else {
        bool hasScript = false;
        const std::string script = readFile("main/mrvsrv.cfg", hasScript);
        if (hasScript)
            writeFile("simserver-script.txt", script);
        const std::string scriptMap = firstMapOfScript(script);
        server.setMap(scriptMap.empty() ? "obj/obj_team2" : scriptMap);
        server.spearheadBanner(cwd, hasScript);
        server.runScript(script);
        server.loadMap();
    }
    server.refuseBannedClients();
    server.flood();

    std::optional<SteadyClock::time_point> crashAt;
    if (mode.crashAfter)
        crashAt = started + std::chrono::duration_cast<SteadyClock::duration>(
                                std::chrono::duration<double>(*mode.crashAfter));

    const auto heartbeatPeriod = std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(mode.heartbeat.value_or(0)));
    std::optional<SteadyClock::time_point> nextHeartbeat;
    if (mode.heartbeat)
        nextHeartbeat = SteadyClock::now() + heartbeatPeriod;
    long heartbeats = 0;

    FILE* log = std::fopen("simserver-input.log", "w");
    std::optional<RemoteConsole> remote;
    if (mode.rconPort) {
        RemoteConsole::Options options;
        options.port = *mode.rconPort != 0 ? *mode.rconPort : netPortOf(argc, argv);
        bool hasScript = false;
        options.password = mode.rconPassword ? *mode.rconPassword
                                             : scriptRconPassword(readFile("main/mrvsrv.cfg", hasScript));
        options.datagramText = mode.rconDatagramText;
        options.clockFile = mode.rconClock;
        remote.emplace(options);
        if (!remote->open())
            return 1;
    }
    const RemoteConsole::Runner runRemote = [&](const std::string& command, bool& keepRunning) {
        if (log) {
            std::fputs((command + "\n").c_str(), log);
            std::fflush(log);
        }
        std::string output;
        redirectedOutput = &output;
        keepRunning = server.runOne(command);
        redirectedOutput = nullptr;
        return output;
    };
    const RemoteConsole::Info remoteInfo = [&] { return server.info(); };
    // The engine's reading of its standard input: one read of at most 256 bytes, whose last byte
    // (the line feed of a line that fits) is dropped; whatever the read returned is the input, its
    // line feeds ending commands. So the bytes of a longer line after its 255th arrive as a line
    // of their own, and two lines read together are both run.
    char buffer[256];
    for (;;) {
        server.printDueAnswers();
        if (crashAt && SteadyClock::now() >= *crashAt) {
            writeOut("********************\nERROR: Signal caught (11)\n********************\n");
            std::raise(SIGKILL);
        }
        if (nextHeartbeat && SteadyClock::now() >= *nextHeartbeat) {
            writeOut("heartbeat " + std::to_string(++heartbeats) + "\n");
            *nextHeartbeat += heartbeatPeriod;
        }
        server.floodSteadily(started);
        pollfd inputs[2] = {{STDIN_FILENO, POLLIN, 0}, {remote ? remote->fd() : -1, POLLIN, 0}};
        const int timeout = pollTimeout(crashAt, earlier(nextHeartbeat, server.nextAnswerDue()));
        // While flooding, it wakes every millisecond to print what is due.
        const int ready =
            ::poll(inputs, remote ? 2 : 1,
                   server.floodsSteadily() ? (timeout < 0 ? 1 : std::min(1, timeout)) : timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue;
        if (remote && (inputs[1].revents & POLLIN) && !remote->handle(runRemote, remoteInfo)) {
            if (log)
                std::fclose(log);
            return 0;
        }
        if (!(inputs[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        std::istringstream lines(std::string(buffer, static_cast<size_t>(count - 1)));
        std::string line;
        while (std::getline(lines, line)) {
            if (log) {
                std::fputs((line + "\n").c_str(), log);
                std::fflush(log);
            }
            if (!server.run(line)) {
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
