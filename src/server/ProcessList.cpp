#include "server/ProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <unistd.h>

namespace {

// The kernel keeps the first 15 bytes of a program's file name.
constexpr qsizetype processNameLength = 15;

QByteArray readName(const QString& commPath) {
    QFile comm(commPath);
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    QByteArray name = comm.readAll();
    if (name.endsWith('\n'))
        name.chop(1);
    return name;
}

// The target of one of a process's links (exe, cwd), already canonical; empty when the process
// has gone or belongs to someone whose details we may not read.
QString readProcessLink(const QString& linkPath) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(linkPath).constData(), target, sizeof target);
    if (length <= 0 || length == ssize_t(sizeof target))
        return {};
    return QFile::decodeName(QByteArray(target, length));
}

bool liesIn(const QString& path, const QString& folder) {
    if (path.isEmpty())
        return false;
    if (folder == QLatin1String("/"))
        return true;
    return path == folder || path.startsWith(folder + u'/');
}

} // namespace

QByteArray ProcessList::processName(const QString& fileName) {
    return QFile::encodeName(fileName).left(processNameLength);
}

bool ProcessList::gameProcessRuns(const QString& programName, const QString& gameFolder) {
    const QString folder = QFileInfo(gameFolder).canonicalFilePath();
    if (folder.isEmpty() || programName.isEmpty())
        return false;
    // The program may be a link to a file elsewhere; the process then runs that file.
    const QString programFile = QFileInfo(gameFolder + u'/' + programName).canonicalFilePath();
    const QByteArray name = processName(programName);

    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString base = proc.filePath(entry);
        const QString executable = readProcessLink(base + QStringLiteral("/exe"));
        const bool runsProgramFile = !programFile.isEmpty() && executable == programFile;
        if (!runsProgramFile && readName(base + QStringLiteral("/comm")) != name)
            continue;
        if (liesIn(executable, folder) || liesIn(readProcessLink(base + QStringLiteral("/cwd")), folder))
            return true;
    }
    return false;
}
