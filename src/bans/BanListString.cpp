#include "bans/BanListString.h"

#include <QMutexLocker>

QString BanListString::get() const {
    const QMutexLocker lock(&mutex);
    return value;
}

void BanListString::set(const QString& string) {
    const QMutexLocker lock(&mutex);
    value = string;
}

void BanListString::append(const QString& address) {
    const QMutexLocker lock(&mutex);
    if (!value.isEmpty())
        value += QLatin1Char(' ');
    value += address;
}
