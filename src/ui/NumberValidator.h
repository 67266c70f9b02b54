#pragma once

#include <QValidator>

#include "settings/NumberFieldText.h"

// Keeps a number field to an optional minus sign and digits within its range while it is typed;
// a text left on the way to a value (below a port's least value, say) is moved into the range when
// editing ends.
// The validator's word for a number text's state.
QValidator::State validatorState(NumberTextState state);

class NumberValidator : public QValidator {
public:
    NumberValidator(int minimum, int maximum, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

    int minimum() const { return least; }
    int maximum() const { return most; }

private:
    int least;
    int most;
};
