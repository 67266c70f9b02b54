// Preloaded into a Qt Widgets program (LD_PRELOAD) by the start-up benchmark: at the first paint
// of a main window it writes the time (the system-wide steady clock, in nanoseconds), the
// process's peak resident size (kB) and the window's width and height to the file named by
// MORVANE_PROBE_OUT, then ends the process at once. The program itself is not changed, and every program
// measured carries the same probe.

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QSize>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return -1;
}

void reportAndEnd(QSize size) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const long peak = statusKilobytes("VmHWM");
    if (FILE* out = std::fopen(qgetenv("MORVANE_PROBE_OUT").constData(), "w")) {
        std::fprintf(
            out, "%lld %ld %d %d\n",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()), peak,
            size.width(), size.height());
        std::fclose(out);
    }
    ::_exit(0);
}

class FirstPaintProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QWidget* window = static_cast<QWidget*>(watched)->window();
            if (qobject_cast<const QMainWindow*>(window) && window->isVisible()) {
                seen = true;
                size = window->size();
                // All of the window is painted in this pass and put on screen before the loop's
                // next turn, where the report is made: ahead of the work that the program itself
                // queues for after its first paint.
                QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
            }
        }
        return QObject::eventFilter(watched, event);
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            reportAndEnd(size);
        return QObject::event(event);
    }

private:
    bool seen = false;
    QSize size;
};

void installProbe() {
    if (qEnvironmentVariableIsEmpty("MORVANE_PROBE_OUT"))
        return;
    QCoreApplication::instance()->installEventFilter(new FirstPaintProbe(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
