#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The datagrams of the engine's remote console. A request is FF FF FF FF, the direction byte 02
// and "rcon <password> <command>" (without the 02 byte the engine answers nothing); a reply is
// FF FF FF FF 01 followed by "print\n" and text. getinfo asks, without a password, what a server
// is, and is answered by "infoResponse\n" and \key\value pairs.
namespace RconPacket {

// The engine cuts the command part of a request here.
constexpr qsizetype longestCommand = 1023;
// A reply carries at most about 8 KB of text; anything much larger is not one of the engine's.
constexpr qsizetype largestDatagram = 16384;
constexpr quint16 defaultPort = 12203;

// Why a password cannot be sent (empty when it can): the engine splits the request at spaces
// and reads quotes and comments in it.
QString passwordProblem(const QString& password);
// Why a command cannot go as one request (empty when it can).
QString commandProblem(const QByteArray& command);

QByteArray request(const QByteArray& password, const QByteArray& command);
QByteArray getInfoRequest(const QByteArray& challenge);

// The text of a "print" reply; nothing for a datagram with another header, a truncated or an
// oversized one.
std::optional<QByteArray> printText(QByteArrayView datagram);
// The \key\value text of an "infoResponse" reply; nothing for any other datagram.
std::optional<QByteArray> infoText(QByteArrayView datagram);

// The engine's refusal of a request ("Bad rconpassword.", "No rconpassword set on the server."),
// or nothing when the answer is not one.
std::optional<QString> refusal(const QByteArray& answer);

} // namespace RconPacket
