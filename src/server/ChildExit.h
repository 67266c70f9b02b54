#pragma once

#include <QString>

// How a child process ended, as waitpid told it: by exit with a status, or killed by a signal.
struct ChildExit {
    enum class Kind { Exited, Signalled };

    Kind kind = Kind::Exited;
    int code = 0; // the exit status, or the number of the signal

    // From a status waitpid reported for an ended child (not a stopped one).
    static ChildExit fromWaitStatus(int status);

    // Status 0 on its own account: the server quit as asked, by us or through its console.
    bool isCleanExit() const { return kind == Kind::Exited && code == 0; }

    friend bool operator==(const ChildExit&, const ChildExit&) = default;
};

// A signal's name as the manuals write it ("SIGSEGV"), or its number for one without a name.
QString signalName(int signal);

// The line for an end nobody asked for, without a line end: "The server ended unexpectedly (exit
// status N)" or "The server ended unexpectedly (killed by signal SIGSEGV)" ("killed by signal 40"
// for a signal without a name). The console and the system log both carry it.
QString unexpectedEndLine(const ChildExit& exit);
