#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

// The ban list string shared by the main thread, which edits the list and bans players by hand,
// and the supervision thread, whose auto-kick reads it. Every change replaces the string as a
// whole under the lock, so a reader never sees a half-written value.
//
// The auto-kick compares every player against every address after each poll, so the addresses
// are also kept as a set, made when the string changes rather than split at every poll.
class BanListString {
public:
    QString get() const;
    // The addresses of the string, each once.
    QSet<QString> entries() const;
    void set(const QString& string);
    // Adds one address, separated by a single space from any addresses already there, unless it is
    // there already: a ban of an address banned before changes nothing, and the list never grows
    // with copies. Returns whether the address was added.
    bool append(const QString& address);

    // The addresses of a ban list string: its pieces between single spaces, each once; the empty
    // pieces of doubled spaces name no address. Inline, so a reader of the string alone needs no
    // more than this header.
    static QSet<QString> entriesOf(const QString& string) {
        QSet<QString> set;
        for (const QStringView piece : QStringView(string).split(u' ', Qt::SkipEmptyParts))
            set.insert(piece.toString());
        return set;
    }

private:
    mutable QMutex mutex;
    QString value;
    QSet<QString> addresses;
};
