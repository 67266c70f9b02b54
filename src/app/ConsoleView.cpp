#include "app/ConsoleView.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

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
    if (!update.replaced && update.text.isEmpty())
        return;
    // The view follows new output only while its end is in sight: scrolled up to read earlier
    // output, the administrator keeps their place (and their selection).
    QScrollBar& scrollBar = *view.verticalScrollBar();
    const bool following = scrollBar.value() >= scrollBar.maximum();
    const int place = scrollBar.value();
    if (update.replaced) {
        view.setPlainText(update.text);
    } else {
        QTextCursor cursor(view.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(update.text);
    }
    if (following) {
        view.moveCursor(QTextCursor::End);
        scrollBar.setValue(scrollBar.maximum());
    } else {
        scrollBar.setValue(std::min(place, scrollBar.maximum()));
    }
}
