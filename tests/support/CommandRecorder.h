#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <mutex>

#include "server/CommandChannel.h"

// Keeps a copy of every line handed to a command channel (without its line feed), in the order
// the server gets them: a line sent first goes ahead of the lines still waiting, and the lines
// the channel drops before writing them leave the record again.
class CommandRecorder final : public CommandChannel::Observer {
public:
    // A recorder that follows channel from now on; it lives as long as the channel keeps it or
    // the test holds it.
    static std::shared_ptr<CommandRecorder> attachTo(CommandChannel& channel);

    void lineTaken(const QByteArray& line, int linesBehind) override;
    void linesDropped(int count) override;

    QList<QByteArray> lines() const;

private:
    mutable std::mutex mutex;
    QList<QByteArray> recorded;
};
