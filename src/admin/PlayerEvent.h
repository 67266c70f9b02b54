#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// What a player did, as the engine tells it on its console: a client that connects, enters the
// battle, leaves, names itself or says something. OpenMoHAA prints these lines with the client's
// number and address in front when sv_logContext is on (its default):
//   {#3 | 192.0.2.10:12203} Sniper says @all: hi
// The Spearhead server prints none of them; its history and chat come from the polls alone.
struct PlayerEvent {
    enum class Kind {
        Connecting, // "is preparing for deployment": a new client, once per connection
        Entered,    // "has entered the battle": at the connection and again at each map
        Left,       // "has left the battle"
        NameIs,     // "is using this name": the first name the engine learns of a client
        Renamed,    // "has changed name (old name was '<old>')"
        Chat,       // "says @all: ...", "says @team: ...", "says @#<n>: ...", "shouts @..."
        MapLoaded,  // not a player's: the engine has loaded a map (strikes count per map)
    };
    enum class Channel { All, Team, Private };

    Kind kind = Kind::Chat;
    int client = -1;
    // As the status answer shows it: without the port, an IPv6 address without its brackets.
    QString address;
    QString name;
    QString oldName; // Renamed only
    Channel channel = Channel::All;
    int toClient = -1;        // the receiver of a private message
    bool shout = false;       // a voice taunt ("shouts")
    bool filteredOut = false; // a script of the server held the message back
    QString text;
    // When the line was read, in UTC.
    QDateTime time;

    bool isChat() const { return kind == Kind::Chat; }
    // "all", "team" or "#<n>", as the engine writes the channel.
    QString channelText() const;
    // One line for a reader: "[12:01:02] Sniper (all): hi", "(team, filtered out)" and the like.
    QString chatLine() const;

    bool operator==(const PlayerEvent&) const = default;

    // What a run attached to a server over its remote console says of the chat log: the remote
    // console carries no console stream, so neither the log nor the word filter has lines to read.
    static QString chatLogNeedsOwnServerText() {
        return QStringLiteral("The chat log needs a server started by Morvane: a server attached over its "
                              "remote console sends no chat, so no chat is logged or filtered.");
    }
};

Q_DECLARE_METATYPE(PlayerEvent)
Q_DECLARE_METATYPE(QList<PlayerEvent>)
