#pragma once

#include <QString>

// One connected client as cut from one line of the server's status answer. The five texts are kept
// exactly as printed (padding included); their index order is also the player table's column id.
struct PlayerRecord {
    enum Field { Number = 0, Ping = 1, Score = 2, Name = 3, Address = 4, FieldCount = 5 };

    QString number;
    QString ping;
    QString score;
    QString name;
    QString address;

    // The field with the given index (0 number .. 4 address); an empty text for any other index.
    QString field(int index) const;
    // Integer values as every field of the program reads them (leading blanks, sign, digits).
    int clientNumber() const;
    int scoreValue() const;
    // The name as the client sent it: without the blanks that pad it to the name column.
    QString plainName() const;
    bool isBot() const { return ping == QLatin1String("bot"); }

    bool operator==(const PlayerRecord& other) const = default;
};
