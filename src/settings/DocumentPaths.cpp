/*
 * Naming rules for configuration documents, all plain text comparisons that never look at the
 * disk.
 */
#include "settings/DocumentPaths.h"

QString documentSuffix() {
    return QStringLiteral(".mrvsrv");
}

QString untitledDocumentName() {
    return QStringLiteral("Untitled Server.mrvsrv");
}

QString withDocumentSuffix(const QString& name) {
    if (name.endsWith(documentSuffix(), Qt::CaseSensitive))
        return name;
    return name + documentSuffix();
}

bool isAutoStartPath(const QString& path) {
    // Found anywhere in the path, so "/srv/MyAutoStart.mrvsrv" matches too.
    return path.toLower().contains(QStringLiteral("autostart.mrvsrv"));
}
