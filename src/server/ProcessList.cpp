#include "server/ProcessList.h"

#include <QDir>
#include <QFile>

bool ProcessList::gameProcessRuns(const QString& name) {
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        // A process that has gone or hides its details is skipped.
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        QByteArray processName = comm.readAll();
        if (processName.endsWith('\n'))
            processName.chop(1);
        if (QString::fromLocal8Bit(processName) == name)
            return true;
    }
    return false;
}
