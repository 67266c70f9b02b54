// Feeds arbitrary bytes to the configuration document reader, and whatever it accepts to the copy
// into a configuration, as a document picked by the administrator (or sent by a second start of the
// program) would arrive.
#include "settings/ConfigDocument.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(maximumDocumentSize) + 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<LoadedDocument> document = readConfigDocument(bytes);
    if (!document)
        return 0;
    ServerSettings settings;
    applyDocument(*document, settings, 6);
    (void)versionMatches(*document, QStringLiteral(MORVANE_VERSION));
    // Whatever was loaded must be writable again.
    const QByteArray written = configDocumentBytes(settings, QStringLiteral(MORVANE_VERSION));
    if (written.isEmpty())
        __builtin_trap();
    return 0;
}
