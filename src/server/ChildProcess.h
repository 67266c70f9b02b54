#pragma once

#include "server/ChildExit.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <sys/types.h>

// The dedicated server as a child process, driven through two pipes: one to its standard
// input, one from its standard output and standard error together (the servers of this engine
// family print their console on standard error).
//
// The child starts with every signal at its default disposition and none blocked (we ignore
// SIGPIPE, the server must not inherit that), as the leader of a process group of its own (so
// terminate() and kill() reach whatever it starts), and with SIGTERM as its parent-death signal,
// so it ends when the program ends however the program ends. The kernel sends that signal when
// the thread that called start() ends, not only the process: that thread must outlive the child.
//
// Life of one run: the launch (main thread) constructs it and calls openPipes(), then arms an
// OutputReader on outputFd(); the supervision thread calls start() and isRunning(); commands go
// in through writeAll() from either thread (CommandChannel serialises them). All members may be
// called from any thread.
class ChildProcess {
public:
    ChildProcess(QString executable, QStringList arguments, QString workingDirectory);
    // A child still running at destruction is killed (its whole group) and reaped, so no run
    // leaves a process behind; the pipes are closed.
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Creates both pipes (close-on-exec, the output end non-blocking). Returns an empty text on
    // success, else the system's reason.
    QString openPipes();
    // Starts the executable in the working directory with the arguments; the pipes are made
    // when not yet open. Returns once the executable has been loaded: an empty text on success,
    // else the system's reason (for a missing or non-executable file or working directory, the
    // text of that error). One process per object: a restart takes a new ChildProcess.
    QString start();
    // Whether the child runs; reaps it once it has ended.
    bool isRunning();
    // How the child ended, once it has been reaped (this call reaps it when it has ended); empty
    // while it runs, before the start, and when something else in the program reaped it.
    std::optional<ChildExit> childExit();
    // SIGTERM and SIGKILL to the child's process group. False when there is no child to signal
    // (not started, or already reaped).
    bool terminate();
    bool kill();
    // Writes the bytes to the child's standard input in one write. Returns false when they could
    // not be delivered (no child, input closed because the child ended): the bytes are dropped.
    bool writeAll(const QByteArray& bytes);
    // The bytes written to the child's standard input that it has not read yet; -1 when its
    // input is closed or was never open.
    int unreadInputBytes() const;
    // The reading end of the output pipe, for the OutputReader; -1 before openPipes().
    int outputFd() const;
    // Closes our end of the child's standard input.
    void closeInput();

    pid_t pid() const;

private:
    bool reapLocked(int flags);
    bool signalGroupLocked(int signal);

    const QString program;
    const QStringList args;
    const QString directory;

    mutable std::mutex mutex;      // the pid, the exit and the pipes but our input end
    mutable std::mutex inputMutex; // our end of the child's input
    int inputRead = -1;
    int inputWrite = -1;
    int outputRead = -1;
    int outputWrite = -1;
    pid_t child = -1;
    bool reaped = false;
    std::optional<ChildExit> ended;
};
