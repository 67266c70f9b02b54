#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <mutex>

// The console of one run, kept as a file in the program's state folder so a crash, a ban or a
// chat can be read after the run has ended: every byte of output as it arrives, beyond the
// length the console keeps in memory. The folder keeps the last keptRuns runs; files are mode 0600 (they
// hold chat and rcon commands), the folder 0700 when this class makes it.
//
// Logging never stands in a run's way: when the folder or the file cannot be written, the log
// answers one error text (from open or the first failing write) and then drops what it is given.
// A run that prints without end does not fill the disk: the log stops at its size limit with one
// closing line that says so. All members may be called from any thread.
class ConsoleLog {
public:
    static constexpr int keptRuns = 50;
    static constexpr int defaultLimitMB = 100;

    // The last line of a log that reached its limit.
    static QString limitLine(qint64 limitBytes);

    // $XDG_STATE_HOME/morvane/logs, or ~/.local/state/morvane/logs without it.
    static QString folderPath();
    // The name of a run's log: its start time and the server's port,
    // "2026-12-18_20-41-05_port12203.log".
    static QString fileName(const QDateTime& start, int port);

    ConsoleLog() = default;
    ~ConsoleLog();

    ConsoleLog(const ConsoleLog&) = delete;
    ConsoleLog& operator=(const ConsoleLog&) = delete;

    // Makes the folder when missing, removes the oldest logs so that keptRuns remain with the new
    // one, and creates the run's file (a second run in the same second on the same port gets a
    // suffix "_2", "_3", ...). Returns an empty text, else the error text. Once per log.
    // The folder itself must not be a symbolic link, and the run's file is made new, never
    // through a link.
    QString open(const QDateTime& start, int port, const QString& folder = folderPath());
    // The most bytes the file takes before its closing line; set before the first write.
    void setLimit(qint64 bytes);
    // Appends a chunk of output unchanged and unbuffered, so a crash of the program loses
    // nothing already written. Returns the error text the first time writing fails (logging ends
    // there), else an empty text. At the limit, the whole lines that fit go in, then the
    // closing line, and logging ends.
    QString write(const QByteArray& bytes);

    // The file of this run; empty when not open or when writing it failed.
    QString filePath() const;

private:
    QString failLocked(const QString& what, int error);
    // Writes all of bytes; 0, else the errno.
    int writeLocked(const QByteArray& bytes);

    mutable std::mutex mutex;
    int fd = -1;
    QString path;
    bool failed = false;
    qint64 limit = qint64(defaultLimitMB) * 1024 * 1024;
    qint64 size = 0;
    bool atLineStart = true;
    bool reachedLimit = false;
};
