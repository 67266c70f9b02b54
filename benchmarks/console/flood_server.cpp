// A console flood as a dedicated server makes it, for the console benchmark: the same chat line
// over and over on standard error, unbuffered, then nothing until its input ends. A real server
// writes its console a line at a time; "blocks" writes the same text 64 KiB per write, as the
// simulated server's flood mode does.
//
// Usage: bench_flood_server lines|blocks MEGABYTES

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void writeAll(const char* data, size_t left) {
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "lines") != 0 && std::strcmp(argv[1], "blocks") != 0))
        return 2;
    const bool linePerWrite = std::strcmp(argv[1], "lines") == 0;
    const long long total = std::atoll(argv[2]) * 1024LL * 1024LL;
    const std::string line = "Sniper: ^7Incoming! Cover the left flank, the Panzer is coming through!!!\n";
    std::string block;
    while (block.size() < 65536)
        block += line;
    const std::string& unit = linePerWrite ? line : block;
    for (long long sent = 0; sent < total;) {
        const size_t size =
            static_cast<size_t>(std::min<long long>(static_cast<long long>(unit.size()), total - sent));
        writeAll(unit.data(), size);
        sent += static_cast<long long>(size);
    }
    // Like a server, it stays until the program that started it closes its input.
    char buffer[4096];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
