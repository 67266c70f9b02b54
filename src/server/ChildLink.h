#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "server/ServerLink.h"

class ChildProcess;

// The link to a dedicated server that runs as a child process of ours with pipes for its
// standard input and its output: the server is up while the child runs, lines go into its input
// when it has read all before (FIONREAD), its output is read by an OutputReader on the main
// thread, and it is asked to end by SIGTERM and made to by SIGKILL to its process group.
class ChildLink final : public ServerLink {
public:
    ChildLink(QString executable, QStringList arguments, QString workingDirectory);
    // The link to a child made elsewhere, which it shares.
    explicit ChildLink(std::shared_ptr<ChildProcess> child);
    ~ChildLink() override;

    QString prepare() override;
    std::unique_ptr<ServerOutput> output(ConsoleBuffer& console) override;
    QString start() override;
    bool isUp() override;
    std::optional<ChildExit> howItEnded() override;
    bool send(const QByteArray& line) override;
    std::optional<bool> tookEverySentLine() const override;
    bool askToEnd() override;
    bool forceEnd() override;

    // The child's process id, for the tests and the administrator's tools; -1 before its start.
    int processId() const;

private:
    std::shared_ptr<ChildProcess> child;
};
