#include "server/ServerProgram.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

bool isOpenMohaaName(const QString& fileName) {
    return fileName.startsWith(ServerProgram::openMohaaPrefix());
}

bool isKnownServerName(const QString& fileName) {
    return fileName == ServerProgram::defaultFileName() || isOpenMohaaName(fileName);
}

// "omohaaded" itself before its variants, the variants by name.
QStringList openMohaaProgramsIn(const QStringList& names) {
    QStringList found;
    for (const QString& name : names)
        if (isOpenMohaaName(name))
            found << name;
    std::stable_sort(found.begin(), found.end(), [](const QString& a, const QString& b) {
        return (a == ServerProgram::openMohaaPrefix()) > (b == ServerProgram::openMohaaPrefix());
    });
    return found;
}

// The regular files of the folder, a link counting as the file it leads to.
QFileInfoList regularFilesIn(const QString& folder) {
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryInfoList(QDir::Files, QDir::Name);
}

} // namespace

bool isServerProgramName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QStringLiteral("..")) &&
           !name.contains(QChar(0));
}

QStringList serverProgramsIn(const QString& gameFolder) {
    QStringList servers;
    QStringList others;
    for (const QFileInfo& file : regularFilesIn(gameFolder)) {
        if (isKnownServerName(file.fileName()))
            servers << file.fileName();
        else if (file.isExecutable())
            others << file.fileName();
    }
    // The game's server first: it is the default.
    std::stable_sort(servers.begin(), servers.end(), [](const QString& a, const QString& b) {
        return (a == ServerProgram::defaultFileName()) > (b == ServerProgram::defaultFileName());
    });
    return servers + others;
}

QString defaultServerProgramFor(const QString& gameFolder) {
    QStringList names;
    for (const QFileInfo& file : regularFilesIn(gameFolder))
        names << file.fileName();
    if (names.contains(ServerProgram::defaultFileName()))
        return ServerProgram::defaultFileName();
    const QStringList openMohaa = openMohaaProgramsIn(names);
    return openMohaa.isEmpty() ? ServerProgram::defaultFileName() : openMohaa.first();
}

ServerEngine engineOfProgram(const QString& programPath) {
    // Each link of a chain counts: "server" -> "omohaaded" -> "omohaaded.x86_64" is OpenMoHAA.
    // The bound stops a loop of links.
    QString path = programPath;
    for (int hop = 0; hop < 40 && !path.isEmpty(); ++hop) {
        const QFileInfo info(path);
        if (isOpenMohaaName(info.fileName()))
            return ServerEngine::OpenMoHAA;
        if (!info.isSymLink())
            break;
        path = info.symLinkTarget();
    }
    return ServerEngine::Spearhead;
}

ServerProgram resolveServerProgram(const QString& gameFolder, const std::optional<QString>& chosenName,
                                   std::optional<ServerEngine> chosenEngine) {
    ServerProgram program;
    // A stored name that would leave the folder (the preferences file is plain text) is not used.
    program.fileName =
        chosenName && isServerProgramName(*chosenName) ? *chosenName : defaultServerProgramFor(gameFolder);
    program.engine = chosenEngine ? *chosenEngine : engineOfProgram(gameFolder + u'/' + program.fileName);
    return program;
}
