// The yardstick of the remote benchmark: the plainest client of the engine's remote console.
// Sends "rcon PASSWORD COMMAND" to 127.0.0.1:PORT and prints the text of the print datagrams
// that come back until 300 ms pass without one (3 s at most), as any client must, the engine
// marking no end.
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PORT PASSWORD COMMAND\n", argv[0]);
        return 2;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::string request = std::string("\xff\xff\xff\xff\x02rcon ") + argv[2] + " " + argv[3];
    ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&server), sizeof server);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool answered = false;
    char buffer[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            break;
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(answered ? std::min<long long>(300, left) : left)) <= 0)
            break;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 11 && std::memcmp(buffer, "\xff\xff\xff\xff\x01print\n", 11) == 0) {
            std::fwrite(buffer + 11, 1, static_cast<size_t>(got - 11), stdout);
            answered = true;
        }
    }
    ::close(fd);
    return answered ? 0 : 1;
}
