#include "ui/OctetValidator.h"

#include "bans/BanList.h"
#include "ui/NumberValidator.h"

QValidator::State OctetValidator::validate(QString& input, int& pos) const {
    // An address copied from elsewhere often comes with a blank or a line break around it.
    const QString trimmed = input.trimmed();
    if (trimmed != input) {
        input = trimmed;
        pos = static_cast<int>(std::min<qsizetype>(pos, input.size()));
    }
    return validatorState(octetFieldState(input));
}
