#include "ui/NumberValidator.h"

#include "settings/NumberFieldText.h"

NumberValidator::NumberValidator(int minimum, int maximum, QObject* parent)
    : QValidator(parent), least(minimum), most(maximum) {}

QValidator::State NumberValidator::validate(QString& input, int&) const {
    switch (numberTextState(input, least, most)) {
    case NumberTextState::Acceptable:
        return Acceptable;
    case NumberTextState::Intermediate:
        return Intermediate;
    case NumberTextState::Invalid:
        break;
    }
    return Invalid;
}

void NumberValidator::fixup(QString& input) const {
    // A lone minus sign names no value; the emptied field gets its default from the form's rule.
    input = input == QLatin1String("-") ? QString() : tidyNumberText(input, least, most);
}
