#include "ui/ConsoleView.h"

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
    // Whether the view follows the output is the administrator's choice, made by scrolling: to the
    // end to follow, anywhere above it to read. A view that grows, or is laid out once its window
    // shows, keeps following.
    QScrollBar* scrollBar = view.verticalScrollBar();
    connect(scrollBar, &QScrollBar::valueChanged, this, [this, scrollBar](int value) {
        if (!updating)
            following = value >= scrollBar->maximum();
    });
    connect(scrollBar, &QScrollBar::rangeChanged, this, [this, scrollBar](int, int maximum) {
        if (following)
            scrollBar->setValue(maximum);
    });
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
    // Scrolled up to read earlier output, the administrator keeps their place and their selection.
    QScrollBar& scrollBar = *view.verticalScrollBar();
    const int place = scrollBar.value();
    updating = true;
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
    updating = false;
}
