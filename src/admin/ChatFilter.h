#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include "admin/PlayerEvent.h"
#include "settings/ServerSettings.h"

// The word filter of a run: a chat line holding one of the administrator's words or phrases is
// answered with a private warning and counts as a strike; at the chosen number of strikes in one
// map the player is kicked with the reason "language". A name that holds one is kicked as the
// player joins. The words are one a line, matched ignoring case on word boundaries, "*" standing
// for any letters within a word; every other character means itself (they are escaped, so a word
// can never be read as a pattern of its own). The expression is made once, when the words change.
//
// Not thread-safe: one thread judges the events, in the order the server printed them.
class ChatFilter {
public:
    static constexpr int defaultStrikes = 3;
    static QString defaultWarning() { return defaultChatFilterWarning(); }
    static QString kickReason() { return QStringLiteral("language"); }

    // The settings' filter: chatFilterEnabled, chatFilterWords, chatFilterStrikes and
    // chatFilterWarning. Strikes are kept when the words are the same as before.
    void configure(const ServerSettings& settings);
    bool isOn() const { return on; }

    // Whether the text holds one of the words.
    bool matches(QStringView text) const;
    // The expression for the word list; empty when it holds no word.
    static QString patternOf(const QString& words);

    struct Verdict {
        enum class Act { None, Warn, Kick };
        Act act = Act::None;
        int strikes = 0;
        // For the console (and the audit): what the filter did and why; empty for None.
        QString consoleLine;
        // Warn: the private warning, `tell <n> "<warning>"`, cleaned as say lines are.
        QString tellLine;
    };
    // What the filter does about one event; map loads begin a new count of strikes.
    Verdict judge(const PlayerEvent& event);

    // `tell <n> "<text>"` on one console line: quotes removed, line breaks as spaces, cut to fit.
    static QString tellLine(int client, QStringView text);

private:
    bool on = false;
    QString words;
    int strikeLimit = defaultStrikes;
    QString warning;
    QRegularExpression expression;
    // The strikes of this map, by address: a player cannot shed them by a new name or slot.
    QHash<QString, int> strikes;
    // The slots whose name was found out, and the name, so its entry after its connection (or
    // the next poll) is not kicked twice.
    QHash<int, QString> nameKicked;
};
