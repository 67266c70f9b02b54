/*
 * Answers rate-limited UDP requests on the loopback address, running console commands through a
 * callback and sending back what they print. After open() has bound the socket, the caller waits
 * on fd() and calls handle(), which reads until nothing is waiting. A request passes the header
 * check and then the rate limit before its text is looked at, so getinfo and wrong passwords use
 * up the allowance too. The buckets and the dropped count live as long as the object.
 */
#include "RemoteConsole.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr size_t longestCommand = 1023;
const std::string outOfBand("\xff\xff\xff\xff", 4);

} // namespace

RemoteConsole::RemoteConsole(Options options) : options(std::move(options)) {}

RemoteConsole::~RemoteConsole() {
    if (socketFd >= 0)
        ::close(socketFd);
}

bool RemoteConsole::open() {
    // Non-blocking mode is what lets handle() read until the queue is empty; a blocking socket
    // would hang there after the last datagram.
    socketFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(options.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socketFd < 0 || ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "NET_Init: could not bind the remote console to port %d: %s\n", options.port,
                     std::strerror(errno));
        // After a failed bind the descriptor stays in socketFd, and the destructor closes it.
        return false;
    }
    return true;
}

long long RemoteConsole::milliseconds() const {
    if (!options.clockFile.empty()) {
        std::ifstream in(options.clockFile);
        long long value = 0;
        if (in >> value)
            return value;
        // A missing or unreadable number counts as time 0. For a bucket with a later lastTime that
        // is a clock gone backwards, which makes allowed() empty it.
        return 0;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The engine's leaky bucket: a burst of 10, then one a second.
bool RemoteConsole::allowed(const std::string& address) {
    constexpr int burst = 10;
    constexpr long long period = 1000;
    // The key is the host without its port, so clients on one host share a bucket. A new one
    // starts empty.
    Bucket& bucket = buckets[address];
    const long long now = milliseconds();
    const long long interval = now - bucket.lastTime;
    const long long expired = interval / period;
    if (expired > bucket.burst || interval < 0) {
        bucket.burst = 0;
        bucket.lastTime = now;
    } else {
        bucket.burst -= static_cast<int>(expired);
        // Keeping the remainder carries part seconds over to the next request. With burst 10,
        // lastTime 5000 and now 7300, two periods have expired: burst falls to 8 and lastTime
        // becomes 7000, not 7300.
        bucket.lastTime = now - interval % period;
    }
    // A refused request does not raise the burst, so hammering does not lengthen the wait.
    if (bucket.burst < burst) {
        ++bucket.burst;
        return true;
    }
    ++dropped;
    std::ofstream("simserver-rcon-dropped.txt", std::ios::trunc) << dropped << "\n";
    return false;
}

void RemoteConsole::reply(const void* to, unsigned toSize, const std::string& keyword,
                          const std::string& text, size_t pieceSize) {
    size_t at = 0;
    // The test comes last so that empty text still sends one datagram. With pieceSize 8176, 20000
    // bytes go out as 8176, 8176 and 3648, each with the header and keyword. pieceSize must be at
    // least 1, or the loop would not advance.
    do {
        const std::string piece = text.substr(at, pieceSize);
        const std::string datagram = outOfBand + '\x01' + keyword + piece;
        ::sendto(socketFd, datagram.data(), datagram.size(), 0, static_cast<const sockaddr*>(to), toSize);
        at += pieceSize;
    } while (at < text.size());
}

bool RemoteConsole::handle(const Runner& run, const Info& info) {
    char buffer[65536];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got =
            ::recvfrom(socketFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (got < 0 && errno == EINTR)
            continue;
        // Usually this means the queue is empty; other receive errors also end the round without
        // ending the server.
        if (got < 0)
            return true;
        std::string packet(buffer, static_cast<size_t>(got));
        // Without the direction byte the engine takes the request for another kind and stays silent.
        if (packet.size() < 5 || packet.compare(0, 4, outOfBand) != 0 || packet[4] != '\x02')
            continue;
        char host[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, host, sizeof host);
        if (!allowed(host))
            continue;
        std::string text = packet.substr(5);
        if (const size_t end = text.find('\n'); end != std::string::npos)
            text.erase(end);
        // This runs before the password is split off, so a "%" sent in the password is compared as
        // ".".
        std::replace(text.begin(), text.end(), '%', '.');
        if (text.compare(0, 8, "getinfo ") == 0 || text == "getinfo") {
            // A bare "getinfo" has 7 characters, and substr(8) on it would throw; the min makes
            // the challenge empty instead.
            reply(&from, fromSize, "infoResponse\n",
                  info() + "\\challenge\\" + text.substr(std::min<size_t>(8, text.size())), 65000);
            continue;
        }
        if (text.compare(0, 5, "rcon ") != 0)
            continue;
        size_t at = 5;
        while (at < text.size() && text[at] == ' ')
            ++at;
        // Without a space find() gives npos, which the min turns into the end of the text, so the
        // later substr() calls stay in range and the command is empty.
        const size_t passwordEnd = std::min(text.find(' ', at), text.size());
        const std::string given = text.substr(at, passwordEnd - at);
        at = passwordEnd;
        while (at < text.size() && text[at] == ' ')
            ++at;
        const std::string command = text.substr(at, longestCommand);
        // This must precede the comparison, since a request without a password would equal an
        // empty one.
        if (options.password.empty()) {
            reply(&from, fromSize, "print\n", "No rconpassword set on the server.\n", options.datagramText);
            continue;
        }
        if (given != options.password) {
            reply(&from, fromSize, "print\n", "Bad rconpassword.\n", options.datagramText);
            continue;
        }
        bool keepRunning = true;
        const std::string output = run(command, keepRunning);
        // The reply goes out before the return, so the sender still gets the output of the command
        // that ends the server.
        reply(&from, fromSize, "print\n", output, options.datagramText);
        if (!keepRunning)
            return false;
    }
}
