// The remote console's costs beside a minimal UDP client against the same simulated server (64
// players, its remote console on 127.0.0.1): one poll through the RemoteLink (the request, the
// collection of every datagram, the parse of the answer) against the plainest exchange in
// process, and a whole "morvane-server --rcon ... status" against the plainest client process.
// Rounds are spaced so that neither side meets the server's rate limit.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "RemoteConsoleServer.h"
#include "admin/StatusParser.h"
#include "server/RealClock.h"
#include "server/RemoteLink.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Odd, so median() has a true middle sample: 9 / 2 is 4, the fifth smallest of nine.
constexpr int rounds = 9;

// Takes the vector by value, so sorting leaves the caller's samples in the order of the rounds. It
// needs at least one value; an even count would give the upper of the two middle ones.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The plainest in-process exchange: the same 300 ms of quiet, no parse.
int minimalExchange(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const QByteArray request =
        QByteArray("\xff\xff\xff\xff\x02rcon ") + RemoteConsoleServer::password + " status";
    ::sendto(fd, request.constData(), size_t(request.size()), 0, reinterpret_cast<sockaddr*>(&server),
             sizeof server);
    // Counts whole datagrams, headers included, and stays 0 when nothing comes back.
    int bytes = 0;
    char buffer[65536];
    bool answered = false;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // The wait is up to 3000 ms for the first datagram, then 300 ms after each one. With
        // datagrams at 5 ms and 8 ms the loop ends near 308 ms, so the closing silence is part of
        // the measured time.
        if (::poll(&ready, 1, answered ? 300 : 3000) <= 0)
            break;
        // Each call takes one datagram and overwrites the last. The buffer is larger than the
        // biggest UDP payload over IPv4 (65507 bytes), so none is cut short.
        bytes += int(::recv(fd, buffer, sizeof buffer, 0));
        answered = true;
    }
    ::close(fd);
    return bytes;
}

double timeProcess(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(10000);
    // Read before the checks below, so that collecting and searching the output is not charged to
    // the process.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // A failed run is only reported; its time is still returned and enters the median.
    if (process.exitCode() != 0 || !process.readAllStandardOutput().contains("Player63"))
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    RemoteConsoleServer server(dir.filePath(QStringLiteral("game")), {QStringLiteral("players 64")});
    if (!server.start()) {
        std::fprintf(stderr, "the simulated server did not come up\n");
        return 1;
    }
    RealClock clock;
    RemoteLink link({server.address(), RemoteConsoleServer::password, {}}, clock);
    // Both calls return something empty on success, and start() is reached only if prepare()
    // succeeded. The server has to be up first, as the link is built from its address.
    if (!link.prepare().isEmpty() || !link.start().isEmpty()) {
        std::fprintf(stderr, "the link did not connect\n");
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MORVANE_RCON_PASSWORD"),
                       QString::fromLatin1(RemoteConsoleServer::password));

    std::vector<double> poll, minimal, command, minimalProcess;
    for (int round = 0; round < rounds; ++round) {
        // Two seconds apart: the server's bucket (and the link's) has room for both requests.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        QElapsedTimer timer;
        timer.start();
        // The parse belongs to the timed work. A missing answer is parsed as empty text, and its
        // time is kept as a sample all the same.
        const std::optional<QByteArray> answer = link.ask("status");
        const StatusParseResult parsed =
            StatusParser::parse(QString::fromLatin1(answer.value_or(QByteArray())));
        poll.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (parsed.records.size() != 64)
            std::fprintf(stderr, "the poll read %d players\n", int(parsed.records.size()));
        // Restarted here so that storing and checking the poll's result does not count against the
        // minimal client.
        timer.restart();
        (void)minimalExchange(server.address().port);
        minimal.push_back(double(timer.nsecsElapsed()) / 1e6);
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        command.push_back(timeProcess(
            QStringLiteral(MORVANE_SERVER_EXECUTABLE),
            {QStringLiteral("--rcon"), server.addressText(), QStringLiteral("status")}, environment));
        minimalProcess.push_back(
            timeProcess(QStringLiteral(MORVANE_MINIMAL_RCON),
                        {QString::number(server.address().port),
                         QString::fromLatin1(RemoteConsoleServer::password), QStringLiteral("status")},
                        environment));
    }
    // A ratio above 1.00 means the program's own path is the slower: 330 ms against 300 ms prints
    // 1.10x.
    std::printf("remote poll of 64 players: %.1f ms (minimal client in process %.1f ms, %.2fx)\n",
                median(poll), median(minimal), median(poll) / median(minimal));
    std::printf("--rcon status process: %.1f ms (minimal client process %.1f ms, %.2fx)\n", median(command),
                median(minimalProcess), median(command) / median(minimalProcess));
    // Read this beside the medians: a minimal exchange left without an answer lasts the full 3000
    // ms and distorts its row.
    std::printf("requests dropped by the server's rate limit: %d\n", server.dropped());
    return 0;
}
