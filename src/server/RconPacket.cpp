/*
 * Builds the console's requests and takes its replies apart, on bytes alone and without a socket.
 * Both kinds of reply pass through replyText(), which checks size, prefix, direction and keyword
 * before it hands out the rest. request() does not check its input, so passwordProblem() and
 * commandProblem() have to be asked before it.
 */
#include "server/RconPacket.h"

namespace {

constexpr char outOfBand[] = "\xff\xff\xff\xff";
// Given apart because the array also holds a terminating NUL, which must not go into a datagram.
constexpr qsizetype outOfBandSize = 4;
constexpr char toServer = '\x02';
constexpr char toClient = '\x01';

// The text after the reply's header and its keyword line.
std::optional<QByteArray> replyText(QByteArrayView datagram, QByteArrayView keyword) {
    // RconSocket::receive() cuts a larger datagram to 16385 bytes, one more than allowed, so it is
    // refused here.
    if (datagram.size() > RconPacket::largestDatagram)
        return std::nullopt;
    const qsizetype headerSize = outOfBandSize + 1;
    // The size comes first, as first() and at() need that many bytes. The shortest "print\n" reply
    // has 4 + 1 + 6 = 11 bytes and gives an empty text, which still counts as a reply.
    if (datagram.size() < headerSize + keyword.size() ||
        datagram.first(outOfBandSize) != QByteArrayView(outOfBand, outOfBandSize) ||
        datagram.at(outOfBandSize) != toClient)
        return std::nullopt;
    const QByteArrayView rest = datagram.sliced(headerSize);
    if (!rest.startsWith(keyword))
        return std::nullopt;
    return rest.sliced(keyword.size()).toByteArray();
}

} // namespace

QString RconPacket::passwordProblem(const QString& password) {
    if (password.isEmpty())
        return QStringLiteral("The rcon password is empty.");
    for (const QChar c : password) {
        // isSpace() is needed beside the range, which by itself would let the plain space 0x20
        // through.
        if (c.isSpace() || c.unicode() < 0x20 || c.unicode() > 0x7e)
            return QStringLiteral("The rcon password holds a space or a character the engine cannot take.");
    }
    // The engine reads the password as a word of the request: a quote ends the word, "//" and
    // "/*" begin a comment, so a password holding one never matches the server's.
    if (password.contains(u'"') || password.contains(QStringLiteral("//")) ||
        password.contains(QStringLiteral("/*")))
        return QStringLiteral(
            "The rcon password holds a quote, \"//\" or \"/*\", which the engine cannot take.");
    return {};
}

QString RconPacket::commandProblem(const QByteArray& command) {
    if (command.contains('\n') || command.contains('\r'))
        return QStringLiteral("A remote command is one line.");
    if (command.size() > longestCommand)
        return QStringLiteral("A remote command is at most %1 bytes long.").arg(longestCommand);
    return {};
}

QByteArray RconPacket::request(const QByteArray& password, const QByteArray& command) {
    return QByteArray(outOfBand, outOfBandSize) + toServer + "rcon " + password + ' ' + command;
}

QByteArray RconPacket::getInfoRequest(const QByteArray& challenge) {
    return QByteArray(outOfBand, outOfBandSize) + toServer + "getinfo " + challenge;
}

std::optional<QByteArray> RconPacket::printText(QByteArrayView datagram) {
    return replyText(datagram, "print\n");
}

std::optional<QByteArray> RconPacket::infoText(QByteArrayView datagram) {
    return replyText(datagram, "infoResponse\n");
}

std::optional<QString> RconPacket::refusal(const QByteArray& answer) {
    const QByteArray text = answer.trimmed();
    for (const char* refused : {"Bad rconpassword.", "No rconpassword set on the server."}) {
        // The whole trimmed text has to match, so a longer answer that merely contains these words
        // is not taken for a refusal.
        if (text == refused)
            return QString::fromLatin1(refused);
    }
    return std::nullopt;
}
