#include "ui/NumberValidator.h"

#include "settings/NumberFieldText.h"

NumberValidator::NumberValidator(int minimum, int maximum, QObject* parent)
    : QValidator(parent), least(minimum), most(maximum) {}

QValidator::State validatorState(NumberTextState state) {
    switch (state) {
    case NumberTextState::Acceptable:
        return QValidator::Acceptable;
    case NumberTextState::Intermediate:
        return QValidator::Intermediate;
    case NumberTextState::Invalid:
        break;
    }
    return QValidator::Invalid;
}

QValidator::State NumberValidator::validate(QString& input, int&) const {
    return validatorState(numberTextState(input, least, most));
}

void NumberValidator::fixup(QString& input) const {
    // A lone minus sign names no value; the emptied field gets its default from the form's rule.
    input = input == QLatin1String("-") ? QString() : tidyNumberText(input, least, most);
}
