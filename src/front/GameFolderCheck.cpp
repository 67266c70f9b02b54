#include "front/GameFolderCheck.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The group of one user alone, as a user's own group is on most systems: its members are nobody
// but that user.
bool isPrivateGroupOfThisUser(gid_t gid) {
    if (gid != ::getgid())
        return false;
    const passwd* user = ::getpwuid(::getuid());
    const group* own = ::getgrgid(gid);
    if (!user || !own || std::strcmp(own->gr_name, user->pw_name) != 0)
        return false;
    for (char** member = own->gr_mem; member && *member; ++member) {
        if (std::strcmp(*member, user->pw_name) != 0)
            return false;
    }
    return true;
}

bool writableByOthers(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (info.st_mode & S_IWOTH)
        return true;
    return (info.st_mode & S_IWGRP) && !isPrivateGroupOfThisUser(info.st_gid);
}

} // namespace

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

std::optional<QString> GameFolderCheck::scriptFolderProblem(const QString& gameFolder) {
    const QString main = QDir(gameFolder).filePath(QStringLiteral("main"));
    struct stat info {};
    // lstat: main itself must be the folder, not a link to one.
    if (::lstat(QFile::encodeName(main).constData(), &info) != 0)
        return QStringLiteral(
                   "The game folder %1 has no folder main, where the server's start-up script goes.")
            .arg(QDir::toNativeSeparators(gameFolder));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("%1 is a symbolic link: the start-up script, which holds the rcon password, is "
                              "written only into a real folder main inside the game folder.")
            .arg(QDir::toNativeSeparators(main));
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder: the server's start-up script goes into the folder main "
                              "of the game folder.")
            .arg(QDir::toNativeSeparators(main));
    return std::nullopt;
}

QString GameFolderCheck::writableByOthersWarning(const QString& gameFolder) {
    const QString main = QDir(gameFolder).filePath(QStringLiteral("main"));
    QStringList open;
    if (writableByOthers(gameFolder))
        open << QStringLiteral("the game folder %1").arg(QDir::toNativeSeparators(gameFolder));
    if (writableByOthers(main))
        open << QStringLiteral("the folder %1").arg(QDir::toNativeSeparators(main));
    if (open.isEmpty())
        return {};
    return QStringLiteral("Warning: %1 can be written by other users; any of them can change the files the "
                          "server runs (its program, its configuration, its maps) and so act as you.")
        .arg(open.join(QStringLiteral(" and ")));
}
