/*
 * Gives the local user's account name, or the numeric user id when no entry is found, and the host
 * name.
 */
#include "server/AuditLog.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

QString AuditLog::localAdmin() {
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(getuid());
}

QString AuditLog::localMachine() {
    return QSysInfo::machineHostName();
}
