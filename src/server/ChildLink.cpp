/*
 * Forwards the link's calls to one shared ChildProcess, translating only where the two interfaces
 * differ. prepare() has to come before output(), because the descriptor handed to the reader is -1
 * until the pipes are open.
 */
#include "server/ChildLink.h"

#include "server/ChildProcess.h"
#include "server/OutputReader.h"

ChildLink::ChildLink(QString executable, QStringList arguments, QString workingDirectory)
    : child(std::make_shared<ChildProcess>(std::move(executable), std::move(arguments),
                                           std::move(workingDirectory))) {}

ChildLink::ChildLink(std::shared_ptr<ChildProcess> child) : child(std::move(child)) {}

ChildLink::~ChildLink() = default;

QString ChildLink::prepare() {
    return child->openPipes();
}

std::unique_ptr<ServerOutput> ChildLink::output(ConsoleBuffer& console) {
    return std::make_unique<OutputReader>(child->outputFd(), console);
}

QString ChildLink::start() {
    return child->start();
}

bool ChildLink::isUp() {
    return child->isRunning();
}

std::optional<ChildExit> ChildLink::howItEnded() {
    return child->childExit();
}

bool ChildLink::send(const QByteArray& line) {
    return child->writeAll(line);
}

// A count that cannot be had (-1, input closed or never open) gives no answer instead of false; 0
// bytes left gives true, 12 left gives false.
std::optional<bool> ChildLink::tookEverySentLine() const {
    const int unread = child->unreadInputBytes();
    if (unread < 0)
        return std::nullopt;
    return unread == 0;
}

bool ChildLink::askToEnd() {
    return child->terminate();
}

bool ChildLink::forceEnd() {
    return child->kill();
}

int ChildLink::processId() const {
    return child->pid();
}
