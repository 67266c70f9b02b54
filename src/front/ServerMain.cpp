// morvane-server: the run of one server without a desktop, the player history's query, the help
// and the version, in a program that links no widgets, no graphics and no display libraries.
#include "front/CommandLine.h"
#include "front/TerminalModes.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine(arguments, CommandLine::Program::Server);
    QCoreApplication app(argc, argv);
    nameProgram();
    return runTerminalMode(commandLine);
}
