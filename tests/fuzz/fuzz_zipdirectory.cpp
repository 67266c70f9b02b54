// Feeds arbitrary bytes as an add-on archive to the direct read of its central directory, and
// holds every answer it gives against libzip's listing of the same bytes: the scan takes the
// direct answer in place of libzip's, so the two must never differ. Inputs larger than libzip's
// searched end are read from their last bytes instead, which differs from libzip by design where
// an end record is hidden in the file data (see ZipDirectory.h); those are not compared.
#include "maps/ZipDirectory.h"

#include <zip.h>

#include <cstddef>
#include <cstdint>

namespace {

// libzip's names of an archive in memory; nullopt when libzip refuses it.
std::optional<QStringList> libzipNames(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (source == nullptr)
        return std::nullopt;
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        return std::nullopt;
    }
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive, zip_uint64_t(i), 0))
            names.append(QString::fromUtf8(name));
    zip_discard(archive);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QStringList> direct = ZipDirectory::plainEntryNames(
        bytes.size(), [&bytes](qint64 offset, qint64 length) { return bytes.mid(offset, length); });
    constexpr qsizetype searchedEndSize = 65536 + 22 + 20;
    if (direct && bytes.size() <= searchedEndSize && libzipNames(bytes) != direct)
        __builtin_trap();
    return 0;
}
