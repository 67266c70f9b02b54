/*
 * Keeps a string and the set of its addresses behind one mutex and changes both under the same
 * lock, so they agree.
 */
#include "bans/BanListString.h"

#include <QMutexLocker>

QString BanListString::get() const {
    const QMutexLocker lock(&mutex);
    return value;
}

QSet<QString> BanListString::entries() const {
    const QMutexLocker lock(&mutex);
    return addresses;
}

void BanListString::set(const QString& string) {
    // Split before locking, so readers wait only for the assignments.
    QSet<QString> newAddresses = entriesOf(string);
    const QMutexLocker lock(&mutex);
    value = string;
    addresses = std::move(newAddresses);
}

bool BanListString::append(const QString& address) {
    const QSet<QString> added = entriesOf(address);
    const QMutexLocker lock(&mutex);
    // Blank text yields no pieces and adds nothing.
    if (added.isEmpty() || addresses.contains(added))
        return false;
    if (!value.isEmpty())
        value += QLatin1Char(' ');
    value += address;
    addresses.unite(added);
    return true;
}
