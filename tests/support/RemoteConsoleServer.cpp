/*
 * Drives a simulated game server as a child process, over loopback UDP and through files in its
 * game folder. The constructor puts the program and a mode file with the port and password in
 * place, so start() finds both ready. What the server did is read back later from files in the
 * same folder.
 */
#include "RemoteConsoleServer.h"

#include "TestFiles.h"
#include "server/RconExchange.h"
#include "server/RconPacket.h"
#include "server/RconSocket.h"

#include <QElapsedTimer>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

RemoteConsoleServer::RemoteConsoleServer(QString gameFolder, const QStringList& modeLines)
    : folder(std::move(gameFolder)), port(freeUdpPort()) {
    // gameFolder has been moved from by now, so only the member folder holds the path.
    installSimulatedServer(folder);
    QByteArray mode = "rcon " + QByteArray::number(port) + "\nrcon-password " + password + "\n";
    for (const QString& line : modeLines)
        mode += line.toLatin1() + '\n';
    writeFileBytes(file("simserver-mode.txt"), mode);
}

RemoteConsoleServer::~RemoteConsoleServer() {
    if (process.state() != QProcess::NotRunning) {
        resume();
        process.kill();
        process.waitForFinished(5000);
    }
}

// sin_port stays 0, so the kernel picks the port and getsockname reads it back. The socket is
// closed before the return, so the number is not reserved for the caller.
quint16 RemoteConsoleServer::freeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool RemoteConsoleServer::start() {
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process.setStandardErrorFile(file("simserver-console.txt"));
    process.start(file("mohaas_server"), {});
    if (!process.waitForStarted(5000))
        return false;
    RconSocket socket;
    if (!socket.open(address()).isEmpty())
        return false;
    QElapsedTimer waited;
    waited.start();
    // The time is checked only between exchanges, so the last one may end a little after the ten
    // seconds.
    while (waited.elapsed() < 10000) {
        const RconReply reply =
            RconReply::exchange(socket, RconPacket::getInfoRequest("ready"), RconReply::Kind::Info,
                                {std::chrono::milliseconds(50), std::chrono::milliseconds(100)});
        if (reply.answered)
            return true;
    }
    return false;
}

QStringList RemoteConsoleServer::input() const {
    return QString::fromLatin1(readFileBytes(file("simserver-input.log"))).split(u'\n', Qt::SkipEmptyParts);
}

int RemoteConsoleServer::dropped() const {
    // A file that cannot be read gives empty bytes, which toInt turns into 0.
    return readFileBytes(file("simserver-rcon-dropped.txt")).trimmed().toInt();
}

void RemoteConsoleServer::pause() {
    ::kill(pid_t(process.processId()), SIGSTOP);
}

void RemoteConsoleServer::resume() {
    ::kill(pid_t(process.processId()), SIGCONT);
}
