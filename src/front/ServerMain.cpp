// morvane-server: the run of one server without a desktop, the player history's query, the help
// and the version, in a program that links no widgets, no graphics and no display libraries.
#include "front/CommandLine.h"
#include "front/TerminalModes.h"

#include <QCoreApplication>
#include <QStringList>

#include <malloc.h>
#include <optional>

namespace {

// The run's threads (supervision, actions, the command writer, the history's checkpoints, the
// output writers) spend their time waiting and allocate little. One malloc arena for all of them
// spares each thread an arena of its own with the free memory it keeps (a quarter of a megabyte
// resident in a run); the locking it adds is never contended at their pace.
void shareOneHeapArena() {
    mallopt(M_ARENA_MAX, 1);
}

// The application with Qt's own event loop rather than GLib's: nothing in this program uses
// GLib's main context, and GLib's loop keeps a tenth of a megabyte of its code in memory. The
// variable is removed again, so the server and its children start with the environment as it was.
class CoreApplication {
public:
    CoreApplication(int& argc, char** argv) : ownChoice(!qEnvironmentVariableIsSet(noGlib)) {
        if (ownChoice)
            qputenv(noGlib, "1");
        app.emplace(argc, argv);
        if (ownChoice)
            qunsetenv(noGlib);
    }

private:
    static constexpr const char* noGlib = "QT_NO_GLIB";
    bool ownChoice;
    std::optional<QCoreApplication> app;
};

} // namespace

int main(int argc, char** argv) {
    shareOneHeapArena();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine(arguments, CommandLine::Program::Server);
    const CoreApplication app(argc, argv);
    nameProgram();
    return runTerminalMode(commandLine);
}
