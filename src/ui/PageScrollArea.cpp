#include "ui/PageScrollArea.h"

#include <QShowEvent>
#include <QTabWidget>

PageScrollArea::PageScrollArea(QWidget* page, QWidget* parent) : QScrollArea(parent), page(page) {
    setObjectName(page->objectName() + QStringLiteral("Scroll"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // No stop of its own in the Tab chain; a field reached by Tab is scrolled into view.
    setFocusPolicy(Qt::NoFocus);
    // The page goes into the viewport when it is first shown: putting it in sizes it up for its
    // scroll bars, a whole layout of the page, which a tab not yet opened does not need.
    page->hide();
    page->setParent(this);
}

QSize PageScrollArea::sizeHint() const {
    const int frame = 2 * frameWidth();
    return page->sizeHint().expandedTo(page->minimumSizeHint()) + QSize(frame, frame);
}

void PageScrollArea::showEvent(QShowEvent* event) {
    if (!widget())
        setWidget(page);
    QScrollArea::showEvent(event);
}

void PageScrollArea::wrapPages(QTabWidget& tabs) {
    // Taking out the current page would show the next one, and showing a page lays it out: with
    // a stand-in as the current page while the pages are wrapped, none is laid out here.
    const int current = tabs.currentIndex();
    auto* standIn = new QWidget;
    tabs.setCurrentIndex(tabs.addTab(standIn, QString()));
    for (int i = 0; i < tabs.count() - 1; ++i) {
        QWidget* page = tabs.widget(i);
        const QString title = tabs.tabText(i);
        const QString tip = tabs.tabToolTip(i);
        tabs.removeTab(i);
        tabs.insertTab(i, new PageScrollArea(page), title);
        tabs.setTabToolTip(i, tip);
    }
    tabs.setCurrentIndex(current);
    delete standIn;
}
