// A chatting server for the chat benchmark: 16 clients join as OpenMoHAA prints it with
// sv_logContext on, then say LINES lines a second between them for SECONDS seconds, a line per
// write and a millisecond's share at a time, as the engine prints its console; then nothing until
// its input ends.
//
// Usage: bench_chat_server LINES SECONDS

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void writeAll(const std::string& text) {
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const long perSecond = std::atol(argv[1]);
    const long seconds = std::atol(argv[2]);
    std::vector<std::string> prefixes;
    for (int i = 0; i < 16; ++i) {
        const std::string prefix = "{#" + std::to_string(i) + " | 192.0.2." + std::to_string(10 + i) +
                                   ":12203} Soldier " + std::to_string(i) + " ";
        writeAll(prefix + "is preparing for deployment\n");
        prefixes.push_back(prefix);
    }
    const char* texts[] = {"says @all: Incoming! Cover the left flank, the Panzer is coming through!!!",
                           "says @team: need a medic at the bridge", "shouts @all: Follow me!",
                           "says @#3: meet me at the church"};
    const auto start = std::chrono::steady_clock::now();
    const long total = perSecond * seconds;
    long said = 0;
    while (said < total) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long due = std::min(total, static_cast<long>(elapsed * static_cast<double>(perSecond)));
        for (; said < due; ++said)
            writeAll(prefixes[static_cast<size_t>(said % 16)] + texts[said % 4] + "\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    char buffer[4096];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
