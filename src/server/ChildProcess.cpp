#include "server/ChildProcess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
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

// Everything the child needs between fork and exec, prepared before the fork: after it, the
// child of a threaded program may only make async-signal-safe calls, so nothing is allocated.
struct ChildSetup {
    const char* path;
    char* const* argv;
    const char* workingDirectory; // null: stay where we are
    int input;
    int output;
    int report; // close-on-exec: end of file at a successful exec, else the errno of the failure
    pid_t parent;
};

[[noreturn]] void failInChild(int report, int error) {
    while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
}

// dup2 clears close-on-exec on the copy; a pipe end that already has the number keeps its flag,
// so it is cleared by hand.
bool moveTo(int fd, int target) {
    if (fd == target)
        return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

[[noreturn]] void becomeServer(const ChildSetup& setup) {
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        failInChild(setup.report, errno);
    // The program may have ended between fork and prctl; then no signal will come.
    if (::getppid() != setup.parent)
        ::_exit(127);
    if (::setpgid(0, 0) != 0)
        failInChild(setup.report, errno);

    // Handlers vanish at exec anyway; what survives is an ignored signal, such as our SIGPIPE.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaultAction, nullptr); // SIGKILL, SIGSTOP and libc's own refuse

    if (!moveTo(setup.input, STDIN_FILENO) || !moveTo(setup.output, STDOUT_FILENO) ||
        !moveTo(setup.output, STDERR_FILENO))
        failInChild(setup.report, errno);
    if (setup.workingDirectory != nullptr && ::chdir(setup.workingDirectory) != 0)
        failInChild(setup.report, errno);

    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(setup.path, setup.argv, environ);
    failInChild(setup.report, errno);
}

// The program's path and its arguments as the bytes execve takes, with the pointers to them;
// made before the fork, since the child may not allocate.
struct ExecArguments {
    std::vector<QByteArray> encoded;
    std::vector<char*> argv;
};

ExecArguments execArguments(const QByteArray& path, const QStringList& args) {
    ExecArguments result;
    result.encoded.reserve(args.size() + 1);
    result.encoded.push_back(path);
    for (const QString& argument : args)
        result.encoded.push_back(argument.toLocal8Bit());
    for (QByteArray& argument : result.encoded)
        result.argv.push_back(argument.data());
    result.argv.push_back(nullptr);
    return result;
}

// Forks and lets the child become the server; returns the child's pid, or -1 with the reason in
// forkError. With every signal blocked across the fork, none of our handlers can run in the
// child before it has put them back to the defaults.
pid_t forkServer(const ChildSetup& setup, int& forkError) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeServer(setup);
    forkError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return pid;
}

// Reads the child's report of its exec: 0 when it succeeded, else the errno.
int readExecReport(int fd) {
    int error = 0;
    ssize_t got;
    do {
        got = ::read(fd, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void reapFailedChild(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

ChildProcess::ChildProcess(QString executable, QStringList arguments, QString workingDirectory)
    : program(std::move(executable)), args(std::move(arguments)), directory(std::move(workingDirectory)) {
    ignoreBrokenPipes();
}

ChildProcess::~ChildProcess() {
    std::scoped_lock lock(inputMutex, mutex);
    if (child > 0 && !reaped) {
        signalGroupLocked(SIGKILL);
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
    // Our end of its input too: a server that has stopped reading must not hold a command, and
    // with it the supervision that would stop that server, for ever.
    ::fcntl(inputWrite, F_SETFL, ::fcntl(inputWrite, F_GETFL) | O_NONBLOCK);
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
    ExecArguments arguments = execArguments(path, args);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return systemError(errno);
    ChildSetup setup{};
    setup.path = path.constData();
    setup.argv = arguments.argv.data();
    setup.workingDirectory = cwd.isEmpty() ? nullptr : cwd.constData();
    setup.input = inputRead;
    setup.output = outputWrite;
    setup.report = report[1];
    setup.parent = ::getpid();

    int forkError = 0;
    const pid_t pid = forkServer(setup, forkError);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return systemError(forkError);
    }
    const int execError = readExecReport(report[0]);
    ::close(report[0]);
    if (execError != 0) {
        reapFailedChild(pid);
        return systemError(execError);
    }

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
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(child, &status, flags);
    } while (result < 0 && errno == EINTR);
    if (result == child) {
        reaped = true;
        ended = ChildExit::fromWaitStatus(status);
    } else if (result < 0 && errno == ECHILD) {
        reaped = true;
    }
    return reaped;
}

bool ChildProcess::signalGroupLocked(int signal) {
    // Until it is reaped, the child's pid (and so its group's id) cannot be given to another
    // process, so the signal cannot reach a stranger.
    if (child <= 0 || reaped)
        return false;
    if (::kill(-child, signal) == 0)
        return true;
    // A server that moved itself into a group of its own is still reached by its pid.
    return ::kill(child, signal) == 0;
}

bool ChildProcess::isRunning() {
    std::lock_guard lock(mutex);
    if (child <= 0)
        return false;
    return !reapLocked(WNOHANG);
}

std::optional<ChildExit> ChildProcess::childExit() {
    std::lock_guard lock(mutex);
    reapLocked(WNOHANG);
    return ended;
}

bool ChildProcess::terminate() {
    std::lock_guard lock(mutex);
    return signalGroupLocked(SIGTERM);
}

bool ChildProcess::kill() {
    std::lock_guard lock(mutex);
    return signalGroupLocked(SIGKILL);
}

namespace {
// How long a command waits for room in a full input pipe before it is dropped.
constexpr int inputWaitMilliseconds = 1000;
} // namespace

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
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The pipe is full: the server has not read its input for a long while. Wait a
            // moment for room, then drop the rest.
            pollfd room{inputWrite, POLLOUT, 0};
            if (::poll(&room, 1, inputWaitMilliseconds) > 0)
                continue;
            return false;
        }
        if (written <= 0) {
            if (errno == EPIPE)
                closeFd(inputWrite);
            return false;
        }
        done += written;
    }
    return true;
}

int ChildProcess::unreadInputBytes() const {
    std::lock_guard lock(inputMutex);
    int unread = 0;
    if (inputWrite < 0 || ::ioctl(inputWrite, FIONREAD, &unread) != 0)
        return -1;
    return unread;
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
