#include "front/ApplicationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler can reach nothing but what is visible to it; the pipe's writing end is the
// one value it needs, published by the one instance that installed the handlers.
std::atomic<int> signalPipe{-1};

extern "C" void forwardSignal(int signalNumber) {
    const int fd = signalPipe.load();
    if (fd < 0)
        return;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

ApplicationSignals::ApplicationSignals(QObject* parent) : QObject(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = fds[0];
    writeEnd = fds[1];
    int expected = -1;
    if (!signalPipe.compare_exchange_strong(expected, writeEnd))
        return; // another instance already answers the signals
    notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &ApplicationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : handledSignals)
        ::sigaction(number, &action, nullptr);
}

ApplicationSignals::~ApplicationSignals() {
    if (notifier) {
        for (const int number : handledSignals)
            ::signal(number, SIG_DFL);
        signalPipe.store(-1);
    }
    if (readEnd >= 0)
        ::close(readEnd);
    if (writeEnd >= 0)
        ::close(writeEnd);
}

void ApplicationSignals::readSignal() {
    unsigned char byte = 0;
    while (::read(readEnd, &byte, 1) == 1)
        Q_EMIT terminationRequested(byte);
}
