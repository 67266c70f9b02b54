#include "settings/NumberFieldText.h"

#include "settings/IntegerReading.h"

#include <algorithm>

NumberTextState numberTextState(const QString& text, int minimum, int maximum) {
    if (text.isEmpty())
        return NumberTextState::Acceptable;
    const bool negative = text.front() == u'-';
    if (negative && minimum >= 0)
        return NumberTextState::Invalid;
    const QStringView digits = QStringView(text).mid(negative ? 1 : 0);
    if (digits.isEmpty())
        return NumberTextState::Intermediate;
    // Ten digits hold every 32-bit value; more can only be out of range.
    if (digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return NumberTextState::Invalid;
    const long long magnitude = digits.toLongLong();
    const long long value = negative ? -magnitude : magnitude;
    if (value >= minimum && value <= maximum)
        return NumberTextState::Acceptable;
    // Another digit moves a value away from zero: one already past the end on its own side of
    // zero stays past it.
    if ((value > maximum && value >= 0) || (value < minimum && value <= 0))
        return NumberTextState::Invalid;
    return NumberTextState::Intermediate;
}

QString tidyNumberText(const QString& text, int minimum, int maximum) {
    if (text.isEmpty())
        return text;
    return QString::number(std::clamp(readInteger(text), minimum, maximum));
}
