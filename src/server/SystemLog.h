#pragma once

#include <QString>

// Lines for the system log (syslog(3), ident "morvane", facility user), so an administrator sees
// a server's crash in the journal even when nobody watched the program. Safe from any thread.
namespace SystemLog {

void warning(const QString& line);
void notice(const QString& line);

} // namespace SystemLog
