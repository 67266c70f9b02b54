#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <QEvent>
#include <QObject>

#include <algorithm>

namespace {

// Whether the window manager has told the window's decorations yet.
bool decorationsTold(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle && !handle->frameMargins().isNull();
}

// The window's mark that it is watched for its framing already.
constexpr const char* refitPending = "morvaneRefitWhenFramed";

// A window placed before its decorations were known is looked at once more when the window manager
// has framed it (the move or resize that framing brings): where the real title bar is taller than
// the room left for it, the window is fitted again.
class RefitWhenFramed : public QObject {
public:
    explicit RefitWhenFramed(QWidget& window) : QObject(&window), window(window) {
        window.setProperty(refitPending, true);
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            window.isVisible() && decorationsTold(window)) {
            window.removeEventFilter(this);
            window.setProperty(refitPending, false);
            deleteLater();
            const QScreen* screen = window.screen();
            if (screen && !screen->availableGeometry().contains(window.frameGeometry())) {
                // Where the window manager put it is now the program's place to mend.
                window.move(window.pos());
                keepOnScreen(window);
            }
        }
        return false;
    }

private:
    QWidget& window;
};

} // namespace

void showCentred(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    keepOnScreen(window);
    window.show();
    window.raise();
    window.activateWindow();
}

QMargins decorationReserve(const QWidget& window) {
    if (window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    if (decorationsTold(window))
        return window.windowHandle()->frameMargins();
    // A window manager's title bar is about the style's, with a few pixels of its own; the
    // borders are thin.
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &window);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window) + 2 * border;
    return {border, title, border, border};
}

void keepOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (!decorationsTold(window) && !window.windowFlags().testFlag(Qt::FramelessWindowHint) &&
        !window.property(refitPending).toBool())
        new RefitWhenFramed(window);
    // The room for the window itself: the available area without its decorations.
    const QRect room = screen->availableGeometry().marginsRemoved(decorationReserve(window));
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    const QSize fitting = window.size().boundedTo(room.size()).expandedTo(least);
    // A window the program has not placed is placed by the window manager, which keeps one that
    // fits on the screen; only its size is the program's to mend.
    if (!window.testAttribute(Qt::WA_Moved)) {
        if (fitting != window.size())
            window.resize(fitting);
        return;
    }
    QRect placed(window.geometry().topLeft(), fitting);
    placed.moveRight(std::min(placed.right(), room.right()));
    placed.moveBottom(std::min(placed.bottom(), room.bottom()));
    placed.moveLeft(std::max(placed.left(), room.left()));
    placed.moveTop(std::max(placed.top(), room.top()));
    // The window's own area, which the window manager frames where it stands.
    if (placed != window.geometry())
        window.setGeometry(placed);
}

void keepPlaceWhenShownAgain(QWidget& window) {
    // A place the program set is one the window manager keeps; one it chose itself it may choose
    // anew at each showing. Called from the show event, before the window is mapped.
    window.move(window.pos());
}
