#pragma once

#include <QString>

// Lines for the system log (syslog(3), ident "morvane", facility user), so an administrator sees
// a server's crash in the journal even when no window was open to show it. Safe from any thread.
namespace SystemLog {

void warning(const QString& line);
void notice(const QString& line);

} // namespace SystemLog
