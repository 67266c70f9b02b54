#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <zip.h>

// Writes a zip archive at path holding one small file per entry name, in the given order. Names
// ending in "/" become folder entries. Returns false when libzip could not write it.
inline bool writeZipArchive(const QString& path, const QStringList& entries) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        return false;
    static const char content[] = "IBSP";
    for (const QString& entry : entries) {
        const QByteArray name = entry.toUtf8();
        zip_int64_t added = -1;
        if (entry.endsWith(QLatin1Char('/'))) {
            added = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(archive, content, sizeof content - 1, 0);
            if (source == nullptr) {
                zip_discard(archive);
                return false;
            }
            added = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
            if (added < 0)
                zip_source_free(source);
        }
        if (added < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}
