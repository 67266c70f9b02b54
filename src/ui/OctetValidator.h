#pragma once

#include <QValidator>

// Keeps an octet field of the ban entry to a number from 0 to 255, or to a whole dotted address
// typed or pasted into it, which the ban list editor then spreads over the four fields.
class OctetValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
};
