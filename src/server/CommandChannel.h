#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <mutex>

class ChildProcess;
class Clock;

// talkToServer: the one way commands reach the running server. Each command becomes one line of
// 7-bit ASCII ended by a line feed, written in one write under a mutex so lines from the main
// thread and the supervision thread never mix; then the caller pauses a quarter of a second on
// the clock so the server can answer before the caller reads the console.
class CommandChannel {
public:
    static constexpr auto pause = std::chrono::milliseconds(250);

    explicit CommandChannel(Clock& clock);

    // The child the lines go to; null detaches (lines are then dropped, the pause still taken).
    void setChild(std::shared_ptr<ChildProcess> child);

    void talkToServer(const QString& command);

    // The bytes that talkToServer writes for a command: the line, a line feed, every character
    // outside 7-bit ASCII as "?".
    static QByteArray encodeLine(const QString& command);

    // Keeps a copy of every line sent (without its line feed) for tests.
    void setRecording(bool on);
    QList<QByteArray> recordedLines() const;

private:
    Clock& clock;
    mutable std::mutex mutex;
    std::shared_ptr<ChildProcess> child;
    bool recording = false;
    QList<QByteArray> recorded;
};
