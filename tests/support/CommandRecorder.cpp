#include "CommandRecorder.h"

#include <algorithm>

std::shared_ptr<CommandRecorder> CommandRecorder::attachTo(CommandChannel& channel) {
    auto recorder = std::make_shared<CommandRecorder>();
    channel.setObserver(recorder);
    return recorder;
}

void CommandRecorder::lineTaken(const QByteArray& line, int linesBehind) {
    std::lock_guard lock(mutex);
    // Lines that were waiting when the recorder was attached are not in the record: a line sent
    // ahead of them goes at its start.
    recorded.insert(std::max<qsizetype>(0, recorded.size() - linesBehind), line);
}

void CommandRecorder::linesDropped(int count) {
    std::lock_guard lock(mutex);
    // The waiting lines are the last ones taken.
    recorded.resize(std::max<qsizetype>(0, recorded.size() - count));
}

QList<QByteArray> CommandRecorder::lines() const {
    std::lock_guard lock(mutex);
    return recorded;
}
