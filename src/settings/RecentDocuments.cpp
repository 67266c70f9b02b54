/*
 * Each function builds a new list and leaves its input as it was, so the caller has to store the
 * result.
 */
#include "settings/RecentDocuments.h"

#include <QFileInfo>

namespace RecentDocuments {

QStringList withDocument(const QStringList& recent, const QString& path) {
    QStringList list{path};
    // The size test counts path itself: with ten other paths in recent, nine are kept and the
    // oldest falls off.
    for (const QString& earlier : recent)
        if (earlier != path && list.size() < limit)
            list.append(earlier);
    return list;
}

QStringList existingOnly(const QStringList& recent) {
    QStringList list;
    for (const QString& path : recent)
        if (QFileInfo(path).isFile())
            list.append(path);
    return list;
}

QString toValue(const QStringList& recent) {
    return recent.join(u'\n');
}

QStringList fromValue(const QString& value) {
    QStringList list = value.split(u'\n', Qt::SkipEmptyParts);
    // resize also lengthens, so a shorter list must not reach it: three paths would gain seven
    // empty ones.
    if (list.size() > limit)
        list.resize(limit);
    return list;
}

} // namespace RecentDocuments
