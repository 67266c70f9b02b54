/*
 * Sends one rcon command and turns the result into output and an exit status. The run method does
 * the exchange and prints nothing; runRemoteCommand finds the password, calls it and writes the
 * outcome to the standard streams.
 */
#include "front/RemoteCommand.h"

#include "front/CommandLine.h"
#include "front/RconPassword.h"
#include "server/RconPacket.h"
#include "server/RconSocket.h"
#include "server/RemoteLink.h"

#include <cstdio>

RemoteCommand::Outcome RemoteCommand::run(const RconAddress& address, const QByteArray& password,
                                          const QByteArray& command, const RconTimings& timings) {
    // Checked before the socket is opened, so a command with a problem sends nothing.
    if (const QString problem = RconPacket::commandProblem(command); !problem.isEmpty())
        return {failed, {}, problem};
    RconSocket socket;
    if (const QString problem = socket.open(address); !problem.isEmpty())
        return {failed, {}, problem};
    const RconReply reply =
        RconReply::exchange(socket, RconPacket::request(password, command), RconReply::Kind::Print, timings);
    if (!reply.answered)
        return {failed, {}, RemoteLink::noAnswerText(address.text())};
    // A refusal arrives as ordinary reply text; without this test it would be printed as an answer
    // with status 0.
    if (const std::optional<QString> refused = RconPacket::refusal(reply.text))
        return {failed, {}, QStringLiteral("%1 refused the command: %2").arg(address.text(), *refused)};
    return {answered, reply.text, {}};
}

// The command line must hold a remote address, as it is dereferenced unchecked. Status 2 means no
// usable password, so nothing was sent.
int runRemoteCommand(const CommandLine& commandLine) {
    const RconPassword password = RconPassword::find(commandLine.passwordFile());
    if (!password.password) {
        std::fprintf(stderr, "morvane: %s\n", qPrintable(password.problem));
        return 2;
    }
    const RemoteCommand::Outcome outcome = RemoteCommand::run(
        *commandLine.remoteAddress(), *password.password, commandLine.remoteCommand().toLatin1());
    if (outcome.status != RemoteCommand::answered) {
        std::fprintf(stderr, "morvane: %s\n", qPrintable(outcome.complaint));
        return outcome.status;
    }
    // Written by its length, so a zero byte does not end it, and no line feed is added.
    std::fwrite(outcome.answer.constData(), 1, size_t(outcome.answer.size()), stdout);
    std::fflush(stdout);
    return RemoteCommand::answered;
}
