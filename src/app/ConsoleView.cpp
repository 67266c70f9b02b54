#include "app/ConsoleView.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include "server/ConsoleBuffer.h"

ConsoleView::ConsoleView(ConsoleBuffer& buffer, QPlainTextEdit& view, QObject* parent)
    : QObject(parent), buffer(buffer), view(view) {
    repaintTimer.setSingleShot(true);
    repaintTimer.setInterval(repaintInterval);
    connect(&repaintTimer, &QTimer::timeout, this, &ConsoleView::flush);
    // The buffer may change on the supervision thread; the connection then queues to ours.
    connect(&buffer, &ConsoleBuffer::changed, this, &ConsoleView::bufferChanged);
    flush();
}

void ConsoleView::bufferChanged() {
    if (!repaintTimer.isActive())
        repaintTimer.start();
}

void ConsoleView::flush() {
    repaintTimer.stop();
    const ConsoleBuffer::Update update = buffer.changesSince(generation, shownLength);
    generation = update.generation;
    shownLength = update.length;
    if (update.replaced) {
        view.setPlainText(update.text);
    } else if (!update.text.isEmpty()) {
        QTextCursor cursor(view.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(update.text);
    } else {
        return;
    }
    view.moveCursor(QTextCursor::End);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
}
