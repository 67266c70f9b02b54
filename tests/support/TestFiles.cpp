#include "TestFiles.h"

#include <sys/stat.h>

bool installSimulatedServer(const QString& gameFolder, const SimulatedServerInstall& how) {
    const QString server = gameFolder + u'/' + how.program;
    // QFile::copy never overwrites.
    QFile::remove(server);
    // The mode as the tests state it, in octal, as GameFolderCheck reads it back.
    return QDir().mkpath(how.mainFolder ? gameFolder + QStringLiteral("/main") : gameFolder) &&
           QFile::copy(QStringLiteral(MORVANE_SIMSERVER), server) &&
           ::chmod(QFile::encodeName(server).constData(), how.mode) == 0;
}
