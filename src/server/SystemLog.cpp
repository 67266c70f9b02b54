#include "server/SystemLog.h"

#include <syslog.h>

namespace {

void write(int priority, const QString& line) {
    // openlog keeps the pointer to the ident, so it must be a literal; the log is opened once for
    // the program (glibc's syslog is thread-safe and reconnects by itself).
    static const bool opened = [] {
        ::openlog("morvane", LOG_PID, LOG_USER);
        return true;
    }();
    (void)opened;
    const QByteArray bytes = line.toUtf8();
    ::syslog(priority, "%s", bytes.constData());
}

} // namespace

namespace SystemLog {

void warning(const QString& line) {
    write(LOG_WARNING, line);
}

void notice(const QString& line) {
    write(LOG_NOTICE, line);
}

} // namespace SystemLog
