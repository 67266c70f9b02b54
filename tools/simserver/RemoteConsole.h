#pragma once

#include <functional>
#include <map>
#include <string>

// The simulated server's remote console on a UDP port of 127.0.0.1, as the engine has it: a
// request is FF FF FF FF 02 and "rcon <password> <command>" or "getinfo <challenge>"; without the
// 02 byte nothing is answered. One datagram runs exactly one command (";" does not split it),
// its line feed ends it, every "%" becomes ".", and the command is cut at 1023 bytes. The
// command's console output comes back as "print" datagrams of at most datagramText bytes of text
// each (at least one, empty when the command printed nothing). The refusals are "Bad
// rconpassword." and "No rconpassword set on the server.". Requests from one address beyond a
// burst of 10, then one a second, are dropped without a word and counted in
// simserver-rcon-dropped.txt.
class RemoteConsole {
public:
    struct Options {
        int port = 12203;
        std::string password;
        size_t datagramText = 8192 - 16;
        // When set, the rate limit's time in milliseconds is read from this file at each request
        // (a test's virtual clock), instead of the steady clock.
        std::string clockFile;
    };
    // Runs one command and gives what it printed; keepRunning false when the server is to end.
    using Runner = std::function<std::string(const std::string& command, bool& keepRunning)>;
    // The \key\value pairs of getinfo.
    using Info = std::function<std::string()>;

    explicit RemoteConsole(Options options);
    ~RemoteConsole();
    RemoteConsole(const RemoteConsole&) = delete;
    RemoteConsole& operator=(const RemoteConsole&) = delete;

    // Binds the port; false (with a line on standard error) when it cannot.
    bool open();
    int fd() const { return socketFd; }
    // Answers the datagrams waiting; false when a command ended the server.
    bool handle(const Runner& run, const Info& info);

private:
    struct Bucket {
        int burst = 0;
        long long lastTime = 0;
    };
    bool allowed(const std::string& address);
    long long milliseconds() const;
    void reply(const void* to, unsigned toSize, const std::string& keyword, const std::string& text,
               size_t pieceSize);

    Options options;
    int socketFd = -1;
    std::map<std::string, Bucket> buckets;
    long dropped = 0;
};
