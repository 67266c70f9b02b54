#include "admin/PlayerRecord.h"

#include "settings/IntegerReading.h"

QString PlayerRecord::field(int index) const {
    switch (index) {
    case Number:
        return number;
    case Ping:
        return ping;
    case Score:
        return score;
    case Name:
        return name;
    case Address:
        return address;
    default:
        return {};
    }
}

int PlayerRecord::clientNumber() const {
    return readInteger(number);
}

int PlayerRecord::scoreValue() const {
    return readInteger(score);
}

QString PlayerRecord::plainName() const {
    // The status answer cuts the name's own trailing blanks off before padding it, so every
    // trailing space is padding.
    qsizetype end = name.size();
    while (end > 0 && name.at(end - 1) == u' ')
        --end;
    return name.left(end);
}
