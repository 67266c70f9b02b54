#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>
#include <sys/types.h>

// The dedicated server as a child process, driven through two pipes: one to its standard
// input, one from its standard output and standard error together (the servers of this engine
// family print their console on standard error).
//
// Life of one run: the launch (main thread) constructs it and calls openPipes(), then arms an
// OutputReader on outputFd(); the supervision thread calls start() and isRunning(); commands go
// in through writeAll() from either thread (CommandChannel serialises them). All members may be
// called from any thread.
class ChildProcess {
public:
    ChildProcess(QString executable, QStringList arguments, QString workingDirectory);
    // A child still running at destruction is killed and reaped, so no run leaves a process
    // behind; the pipes are closed.
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Creates both pipes (close-on-exec, the output end non-blocking). Returns an empty text on
    // success, else the system's reason.
    QString openPipes();
    // Starts the executable in the working directory with the arguments; the pipes are made
    // when not yet open. Returns an empty text on success, else the system's reason (for a
    // missing or non-executable file, the text of that error).
    QString start();
    // Whether the child runs; reaps it once it has ended.
    bool isRunning();
    // Writes the bytes to the child's standard input in one write. Returns false when they could
    // not be delivered (no child, input closed because the child ended): the bytes are dropped.
    bool writeAll(const QByteArray& bytes);
    // The reading end of the output pipe, for the OutputReader; -1 before openPipes().
    int outputFd() const;
    // Closes our end of the child's standard input.
    void closeInput();

    pid_t pid() const;

private:
    bool reapLocked(int flags);

    const QString program;
    const QStringList args;
    const QString directory;

    mutable std::mutex mutex;      // the pid and the pipes but our input end
    mutable std::mutex inputMutex; // our end of the child's input
    int inputRead = -1;
    int inputWrite = -1;
    int outputRead = -1;
    int outputWrite = -1;
    pid_t child = -1;
    bool reaped = false;
};
