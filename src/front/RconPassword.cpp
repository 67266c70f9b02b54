/*
 * Gets the rcon password from one source and reports either the password or the reason there is
 * none. A named file is the only source tried: if it fails, the environment is not asked. Both
 * sources end in checked, so the same rules hold for both.
 */
#include "front/RconPassword.h"

#include "server/RconPacket.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

RconPassword checked(const QByteArray& password) {
    // Latin-1 maps each byte to one character, so the check sees exactly the bytes that are
    // returned.
    if (const QString problem = RconPacket::passwordProblem(QString::fromLatin1(password));
        !problem.isEmpty())
        return {std::nullopt, problem};
    return {password, {}};
}

} // namespace

RconPassword RconPassword::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("cannot read %1: %2.").arg(path, file.errorString())};
    // The permissions of the file opened, not of whatever the name meant a moment before.
    struct stat info {};
    if (::fstat(file.handle(), &info) != 0)
        return {
            std::nullopt,
            QStringLiteral("cannot read %1: %2.").arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
    // Any read or write bit for group or others refuses the file: 0640 fails, 0600 and 0400 pass.
    if (info.st_mode & (S_IRGRP | S_IROTH | S_IWGRP | S_IWOTH))
        return {
            std::nullopt,
            QStringLiteral("%1 may be read by others: only its owner may read a password file (chmod 600).")
                .arg(path)};
    QByteArray line = file.readLine(4096);
    // Takes off both characters of a CR LF ending; blanks stay part of the password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return checked(line);
}

RconPassword RconPassword::find(const std::optional<QString>& passwordFile) {
    if (passwordFile)
        return fromFile(*passwordFile);
    const QByteArray fromEnvironment = qgetenv(environmentVariable);
    if (fromEnvironment.isEmpty())
        return {std::nullopt, QStringLiteral("no rcon password: give --password-file FILE or set %1.")
                                  .arg(QLatin1String(environmentVariable))};
    return checked(fromEnvironment);
}
