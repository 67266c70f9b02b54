#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <mutex>

// The console text of a run: the launch banner, the server's output as it arrives and
// the lines the program adds itself. One mutex guards it, so an append from one thread never
// interleaves with one from the other and every reader gets a whole, consistent copy. It is
// bounded for the view: the status poll takes its answer from the output stream itself
// (StatusCapture), never from here, where newer output may already have replaced it.
//
// A view mirrors it cheaply: it remembers the generation and length it has shown and asks
// changesSince(); the generation changes only when the whole text was replaced, so most updates
// are a plain append of the new tail. changed() is emitted from the thread that changed the
// text, and only once until the next changesSince() call, so a chatty server cannot flood the
// event queue of the view.
class ConsoleBuffer : public QObject {
    Q_OBJECT
public:
    // Output beyond this many characters is cleared by the next chunk.
    static constexpr qsizetype limit = 16384;

    struct Update {
        bool replaced = false; // the text was replaced since the caller's generation
        QString text;          // when replaced: the whole text; else what was appended
        quint64 generation = 0;
        qsizetype length = 0; // the length now; pass it back with generation next time
    };

    explicit ConsoleBuffer(QObject* parent = nullptr);

    // A chunk of the server's output: decoded (decodeOutput), then appended, or standing alone
    // when the text already holds more than `limit` characters.
    void gotData(const QByteArray& chunk);
    // Adds text at the end without any limit (the closing line, the server-list messages).
    void append(const QString& text);
    // Replaces the whole text (the banner at launch).
    void replace(const QString& text);
    QString snapshot() const;
    // A position in the whole console output, counted across every clearing and replacement, and
    // the text that has come since a position was taken, for a reader that wants only what came
    // after a moment of its own, never older text still on screen.
    quint64 mark() const;
    QString textSince(quint64 position) const;
    qsizetype length() const;

    Update changesSince(quint64 generation, qsizetype knownLength);

    // The server's output as text: 7-bit ASCII; a byte above 127 and a NUL byte show as "?",
    // every other byte (line ends and other control characters included) as it is.
    static QString decodeOutput(QByteArrayView chunk);

signals:
    void changed();

private:
    void notify(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex;
    QString text;
    quint64 textStart = 0; // the mark of the first character of text
    quint64 generation = 0;
    bool notified = false;
};
