#pragma once

#include <QByteArray>
#include <QString>

#include "server/RconAddress.h"
#include "server/RconExchange.h"

class CommandLine;

// One command to a server elsewhere (--rcon ADDRESS COMMAND...): its whole answer on standard
// output and status 0; a refusal or no answer within the exchange's time is one line on standard
// error and status 1.
struct RemoteCommand {
    static constexpr int answered = 0;
    static constexpr int failed = 1;

    struct Outcome {
        int status = failed;
        QByteArray answer; // for standard output
        QString complaint; // for standard error
    };

    static Outcome run(const RconAddress& address, const QByteArray& password, const QByteArray& command,
                       const RconTimings& timings = {});
};

// The --rcon mode of the command line; returns the exit status.
int runRemoteCommand(const CommandLine& commandLine);
