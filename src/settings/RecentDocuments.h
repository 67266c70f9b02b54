#pragma once

#include <QString>
#include <QStringList>

// The list behind Open Recent: the documents opened or saved last, newest first, each once.
namespace RecentDocuments {

inline constexpr qsizetype limit = 10;

// The list with path put first, an earlier mention of it dropped, cut to the limit.
QStringList withDocument(const QStringList& recent, const QString& path);
// The paths that still name a file.
QStringList existingOnly(const QStringList& recent);

// The list as one preference value: one path a line (a path cannot hold a line feed here, the
// document panels never offer one), and back, empty lines dropped.
QString toValue(const QStringList& recent);
QStringList fromValue(const QString& value);

} // namespace RecentDocuments
