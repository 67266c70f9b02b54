/*
 * Sets the application's identity and sends a parsed command line to the code for its mode, whose
 * result becomes the exit status. Help and version are answered here on standard output with 0; a
 * bad command line is reported on standard error with HeadlessRun::badRequest.
 */
#include "front/TerminalModes.h"

#include "front/CommandLine.h"
#include "front/HeadlessRun.h"
#include "front/HistoryQuery.h"
#include "front/RemoteCommand.h"

#include <QCoreApplication>

#include <cstdio>

void nameProgram() {
    QCoreApplication::setOrganizationName(QStringLiteral("MORV"));
    QCoreApplication::setApplicationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));
}

int runTerminalMode(const CommandLine& commandLine) {
    switch (commandLine.mode()) {
    case CommandLine::Mode::Help:
        std::fputs(qPrintable(commandLine.helpText()), stdout);
        return 0;
    case CommandLine::Mode::Version:
        // The name is read back from the application, so nameProgram() has to run first; Qt would
        // otherwise give the executable's name.
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), MORVANE_VERSION);
        return 0;
    case CommandLine::Mode::Error:
        std::fprintf(stderr, "morvane: %s\n%s\n", qPrintable(commandLine.errorText()),
                     qPrintable(commandLine.helpHint()));
        return HeadlessRun::badRequest;
    case CommandLine::Mode::History:
        // When database() holds no value, printHistory gets a null string in its place.
        return printHistory(commandLine.historyQuery(), commandLine.database().value_or(QString()),
                            commandLine.historyServer());
    case CommandLine::Mode::Headless:
    case CommandLine::Mode::Attach:
        return runHeadless(commandLine);
    case CommandLine::Mode::Rcon:
        return runRemoteCommand(commandLine);
    case CommandLine::Mode::Windows:
        break;
    }
    // The windows are the desktop program's alone.
    return HeadlessRun::badRequest;
}
