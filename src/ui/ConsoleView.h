#pragma once

#include <QObject>
#include <QTimer>

class ConsoleBuffer;
class QPlainTextEdit;

// Shows the console text of a run in the management window's consoleOutput. Changes are gathered and
// painted at most every repaintInterval: only the new tail is appended, or the whole text is set
// when the buffer was replaced. The view keeps to its end while the administrator leaves it
// there; scrolled up, it stays where it is. However fast a server prints, the window only ever
// does one small update per interval.
class ConsoleView : public QObject {
    Q_OBJECT
public:
    static constexpr int repaintInterval = 50; // milliseconds

    ConsoleView(ConsoleBuffer& buffer, QPlainTextEdit& view, QObject* parent = nullptr);

    // Paints what has changed now, without waiting for the interval.
    void flush();

private:
    void bufferChanged();

    ConsoleBuffer& buffer;
    QPlainTextEdit& view;
    QTimer repaintTimer;
    quint64 generation = 0;
    qsizetype shownLength = 0;
    // The view shows the end and keeps showing it as output arrives.
    bool following = true;
    // The view is being changed here, not scrolled by the administrator.
    bool updating = false;
};
