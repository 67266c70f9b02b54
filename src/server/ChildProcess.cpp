#include "server/ChildProcess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A write to a child that has closed its input must fail with EPIPE, not end the program.
void ignoreBrokenPipes() {
    static const bool ignored = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

ChildProcess::ChildProcess(QString executable, QStringList arguments, QString workingDirectory)
    : program(std::move(executable)), args(std::move(arguments)), directory(std::move(workingDirectory)) {
    ignoreBrokenPipes();
}

ChildProcess::~ChildProcess() {
    std::scoped_lock lock(inputMutex, mutex);
    if (child > 0 && !reaped) {
        ::kill(child, SIGKILL);
        reapLocked(0);
    }
    closeFd(inputRead);
    closeFd(inputWrite);
    closeFd(outputRead);
    closeFd(outputWrite);
}

QString ChildProcess::openPipes() {
    std::scoped_lock lock(inputMutex, mutex);
    if (outputRead >= 0)
        return {};
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return systemError(errno);
    if (::pipe2(output, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(input[0]);
        ::close(input[1]);
        return systemError(error);
    }
    inputRead = input[0];
    inputWrite = input[1];
    outputRead = output[0];
    outputWrite = output[1];
    ::fcntl(outputRead, F_SETFL, ::fcntl(outputRead, F_GETFL) | O_NONBLOCK);
    return {};
}

QString ChildProcess::start() {
    const QString pipeError = openPipes();
    if (!pipeError.isEmpty())
        return pipeError;

    std::lock_guard lock(mutex);
    if (child > 0)
        return {};

    const QByteArray path = QFile::encodeName(program);
    const QByteArray cwd = QFile::encodeName(directory);
    std::vector<QByteArray> encoded;
    encoded.reserve(args.size() + 1);
    encoded.push_back(path);
    for (const QString& argument : args)
        encoded.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies, so only these three reach the child.
    posix_spawn_file_actions_adddup2(&actions, inputRead, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputWrite, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputWrite, STDERR_FILENO);
    if (!cwd.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.constData());

    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return systemError(error);

    child = pid;
    // Only the child holds these ends now, so its exit closes the output and a write after
    // that fails instead of filling a pipe nobody reads.
    closeFd(inputRead);
    closeFd(outputWrite);
    return {};
}

bool ChildProcess::reapLocked(int flags) {
    if (child <= 0 || reaped)
        return reaped;
    pid_t result;
    do {
        result = ::waitpid(child, nullptr, flags);
    } while (result < 0 && errno == EINTR);
    if (result == child || (result < 0 && errno == ECHILD))
        reaped = true;
    return reaped;
}

bool ChildProcess::isRunning() {
    std::lock_guard lock(mutex);
    if (child <= 0)
        return false;
    return !reapLocked(WNOHANG);
}

bool ChildProcess::writeAll(const QByteArray& bytes) {
    // A separate lock, so a server slow to read its input never holds up the running test.
    std::lock_guard lock(inputMutex);
    if (inputWrite < 0 || pid() <= 0)
        return false;
    // A command line is far below the pipe's atomic size, so this is one write; the loop only
    // matters for longer texts, which still go out whole under the lock.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(inputWrite, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (errno == EPIPE)
                closeFd(inputWrite);
            return false;
        }
        done += written;
    }
    return true;
}

int ChildProcess::outputFd() const {
    std::lock_guard lock(mutex);
    return outputRead;
}

void ChildProcess::closeInput() {
    std::lock_guard lock(inputMutex);
    closeFd(inputWrite);
}

pid_t ChildProcess::pid() const {
    std::lock_guard lock(mutex);
    return child;
}
