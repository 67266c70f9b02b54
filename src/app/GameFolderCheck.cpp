#include "app/GameFolderCheck.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

QString GameFolderCheck::executablePath(const QString& gameFolder, const QString& program) {
    return gameFolder + u'/' + program;
}

ExecutableState GameFolderCheck::check(const QString& gameFolder, const QString& program) {
    // A name that would lead out of the folder is no program of it.
    if (!isServerProgramName(program))
        return ExecutableState::Missing;
    const QByteArray path = QFile::encodeName(executablePath(gameFolder, program));
    struct stat info {};
    // stat, not lstat: a link to a ready server is as good as the server itself.
    if (::stat(path.constData(), &info) != 0)
        return ExecutableState::Missing;
    // A folder of that name can never be started; treat it like a missing server.
    if (!S_ISREG(info.st_mode))
        return ExecutableState::Missing;
    return (info.st_mode & 07777) == 0755 ? ExecutableState::Ready : ExecutableState::NotExecutable;
}

bool GameFolderCheck::repair(const QString& gameFolder, const QString& program) {
    if (!isServerProgramName(program))
        return false;
    const QByteArray path = QFile::encodeName(executablePath(gameFolder, program));
    // chmod changes only the mode (and the inode change time); owner, group, access and
    // modification times stay.
    if (::chmod(path.constData(), 0755) != 0)
        return false;
    return ::access(path.constData(), X_OK) == 0;
}
