#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The lines typed on the terminal of a run without a desktop, or sent down a pipe to it. The
// descriptor is watched by the event loop and read only once it has something, one read per
// activation, so the main thread never waits for input; the descriptor's own mode is left alone,
// since a terminal's is shared with the shell that started the program.
class ConsoleInput : public QObject {
    Q_OBJECT
public:
    // A longer line without a line feed is taken as it stands.
    static constexpr qsizetype longestLine = 65536;

    explicit ConsoleInput(int fd, QObject* parent = nullptr);

Q_SIGNALS:
    // One line without its line end (a CR LF pair included).
    void lineReceived(const QString& line);
    // The input has ended, or cannot be read; nothing more comes.
    void ended();

private:
    void readSome();
    void finish();
    void takeLines();

    int fd;
    QSocketNotifier* notifier = nullptr;
    QByteArray pending;
};
