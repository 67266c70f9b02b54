#pragma once

#include <QMutex>
#include <QString>

// The ban list string shared by the main thread, which edits the list and bans players by hand,
// and the supervision thread, whose auto-kick reads it. Every change replaces the string as a
// whole under the lock, so a reader never sees a half-written value.
class BanListString {
public:
    QString get() const;
    void set(const QString& string);
    // Adds one address, separated by a single space from any addresses already there.
    void append(const QString& address);

private:
    mutable QMutex mutex;
    QString value;
};
