// Feeds arbitrary console output to the status reading. The console shows every byte above 127 as
// "?", so the input is decoded the same way before it is read.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "admin/LeadMessages.h"
#include "admin/StatusParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QString text(static_cast<qsizetype>(size), Qt::Uninitialized);
    for (size_t i = 0; i < size; ++i)
        text[static_cast<qsizetype>(i)] = data[i] > 127 ? QChar(u'?') : QChar(char16_t(data[i]));
    const StatusParseResult result = StatusParser::parse(text);
    if (result.blockFound) {
        if (result.players + result.bots != result.records.size())
            __builtin_trap();
        for (qsizetype i = 1; i < result.records.size(); ++i)
            if (result.records.at(i - 1).scoreValue() < result.records.at(i).scoreValue())
                __builtin_trap();
        leadMessages(result.records);
    } else if (!result.records.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
