#include "ui/PageScrollArea.h"

#include <QTabWidget>

PageScrollArea::PageScrollArea(QWidget* page, QWidget* parent) : QScrollArea(parent) {
    setObjectName(page->objectName() + QStringLiteral("Scroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // No stop of its own in the Tab chain; a field reached by Tab is scrolled into view.
    setFocusPolicy(Qt::NoFocus);
    setWidget(page);
}

QSize PageScrollArea::sizeHint() const {
    const QWidget* page = widget();
    if (!page)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return page->sizeHint().expandedTo(page->minimumSizeHint()) + QSize(frame, frame);
}

void PageScrollArea::wrapPages(QTabWidget& tabs) {
    const int current = tabs.currentIndex();
    for (int i = 0; i < tabs.count(); ++i) {
        QWidget* page = tabs.widget(i);
        const QString title = tabs.tabText(i);
        const QString tip = tabs.tabToolTip(i);
        tabs.removeTab(i);
        tabs.insertTab(i, new PageScrollArea(page), title);
        tabs.setTabToolTip(i, tip);
    }
    tabs.setCurrentIndex(current);
}
