/*
 * Feeds hand-written console lines, polls and events through the chat path one piece at a time and
 * compares what comes out; no game server runs. Lines become events in the parser or the tap, the
 * filter turns events into verdicts, and the store, the recorder and the chat tail keep them. The
 * small builders at the top make events, polls and settings without going through the parser, so a
 * failure points at one piece. The tests share nothing but a fixed time, and those that need a
 * history make one in a temporary folder.
 */
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "admin/ChatFilter.h"
#include "admin/PlayerEventParser.h"
#include "admin/SayLine.h"
#include "front/ChatTail.h"
#include "front/StatusFile.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "server/PlayerEventTap.h"

namespace {

// A whole second in UTC, so it comes back equal from a history that keeps times in seconds. Tests
// that need a fraction add it themselves.
const QDateTime readAt(QDate(2026, 12, 1), QTime(20, 0, 5), Qt::UTC);

// An event in one line: kind, slot, address, [name], and what the kind carries.
QString described(const std::optional<PlayerEvent>& event) {
    // No event means the line is plain console output, so rows that expect a line to be ignored
    // compare with this word.
    if (!event)
        return QStringLiteral("console");
    using Kind = PlayerEvent::Kind;
    // The address and the name go in with one call, so a percent sign and a digit in a name would
    // not be taken for the place of the next value.
    const QString who = QStringLiteral("%1 %2 [%3]").arg(event->client).arg(event->address, event->name);
    switch (event->kind) {
    case Kind::Connecting:
        return QStringLiteral("connecting ") + who;
    case Kind::Entered:
        return QStringLiteral("entered ") + who;
    case Kind::Left:
        return QStringLiteral("left ") + who;
    case Kind::NameIs:
        return QStringLiteral("name ") + who;
    case Kind::Renamed:
        return QStringLiteral("renamed ") + who + QStringLiteral(" from [") + event->oldName + u']';
    case Kind::MapLoaded:
        return QStringLiteral("map");
    case Kind::Chat:
        // Chat leaves the switch for the longer text below. There is no default, so a compiler
        // that checks switches over an enum can point out a new kind.
        break;
    }
    return QStringLiteral("chat ") + who + u' ' + (event->shout ? QStringLiteral("shouts ") : QString()) +
           event->channelText() + (event->filteredOut ? QStringLiteral(" filtered") : QString()) +
           QStringLiteral(": ") + event->text;
}

// Number and name are passed on with their padding, as in "  2" or "Big Bad Wolf    ", so the code
// under test has to trim them. The second and third values are fixed because no test here compares
// them. Text is read as Latin-1; a name beyond that must be set afterwards.
PlayerRecord polled(const char* number, const char* name, const char* address) {
    return {QString::fromLatin1(number), QStringLiteral("50"), QStringLiteral("3"), QString::fromLatin1(name),
            QString::fromLatin1(address)};
}

// Fields not passed in keep the defaults of PlayerEvent. A chat made here therefore goes to the
// channel "all", which the history and status file tests rely on.
PlayerEvent playerEvent(PlayerEvent::Kind kind, int client, const QString& name, const QString& address,
                        const QDateTime& time, const QString& text = {}) {
    PlayerEvent e;
    e.kind = kind;
    e.client = client;
    e.name = name;
    e.address = address;
    e.time = time;
    e.text = text;
    return e;
}

// The strikes are text, as in the settings themselves. The warning is left at its default, which
// the test of the filter's verdicts compares with.
ServerSettings filterSettings(const QString& words, const QString& strikes = QStringLiteral("3")) {
    ServerSettings settings;
    settings.chatFilterEnabled = true;
    settings.chatFilterWords = words;
    settings.chatFilterStrikes = strikes;
    return settings;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data fills the rows
// for the slot it is named after. The class has no fields, so no test can depend on what an
// earlier one left behind.
class TestChat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every line goes through one parser in order; the last line's reading is compared.
    void parsesTheEnginesLines_data() {
        // The poll is learnt before the first line is parsed, and the expected text has the form
        // that described() gives.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<PlayerRecord>>("poll");
        QTest::addColumn<QString>("expected");
        const QString sniperJoins =
            QStringLiteral("{#1 | 192.0.2.10:12203} Sniper is preparing for deployment");
        // The value streamed into a row must have the column's exact type, so rows without a poll
        // use this typed empty list.
        const QList<PlayerRecord> noPoll;
        QTest::newRow("IPv4 join") << QStringList{sniperJoins} << noPoll
                                   << "connecting 1 192.0.2.10 [Sniper]";
        QTest::newRow("IPv4 chat") << QStringList{sniperJoins, "{#1 | 192.0.2.10:12203} Sniper says @all: hi"}
                                   << noPoll << "chat 1 192.0.2.10 [Sniper] all: hi";
        // The brackets and the port belong to the context and not to the address: "[::1]:51234"
        // gives "::1".
        QTest::newRow("IPv6 chat") << QStringList{"{#3 | [::1]:51234} Name has entered the battle",
                                                  "{#3 | [::1]:51234} Name says @all: hi"}
                                   << noPoll << "chat 3 ::1 [Name] all: hi";
        // No line announces slot 2, so the parser can know the name from the poll alone. The poll
        // pads it with blanks, which must be gone before it is compared with the line.
        QTest::newRow("name with spaces, known from the poll")
            << QStringList{"{#2 | 198.51.100.7:1024} Big Bad Wolf says @team: go go go"}
            << QList<PlayerRecord>{polled("  2", "Big Bad Wolf    ", "198.51.100.7")}
            << "chat 2 198.51.100.7 [Big Bad Wolf] team: go go go";
        // The mark stands between the channel and the colon, and must end up neither in the
        // channel nor in the text.
        QTest::newRow("filtered out")
            << QStringList{sniperJoins, "{#1 | 192.0.2.10:12203} Sniper says @all (filtered out): rude"}
            << noPoll << "chat 1 192.0.2.10 [Sniper] all filtered: rude";
        QTest::newRow("private message")
            << QStringList{sniperJoins, "{#1 | 192.0.2.10:12203} Sniper says @#4: psst"} << noPoll
            << "chat 1 192.0.2.10 [Sniper] #4: psst";
        QTest::newRow("voice taunt") << QStringList{sniperJoins,
                                                    "{#1 | 192.0.2.10:12203} Sniper shouts @team: Incoming!"}
                                     << noPoll << "chat 1 192.0.2.10 [Sniper] shouts team: Incoming!";
        // Here the line ends right at the colon, with no blank after it. That is still a chat,
        // with an empty text.
        QTest::newRow("empty text") << QStringList{sniperJoins, "{#1 | 192.0.2.10:12203} Sniper says @all:"}
                                    << noPoll << "chat 1 192.0.2.10 [Sniper] all: ";
        QTest::newRow("rename") << QStringList{sniperJoins,
                                               "{#1 | 192.0.2.10:12203} Sniper Elite has changed name "
                                               "(old name was 'Sniper')"}
                                << noPoll << "renamed 1 192.0.2.10 [Sniper Elite] from [Sniper]";
        // The rename has to replace the name known for the slot. With "Sniper" still known, the
        // rest of the chat line would start with " Elite says" and no verb would follow the name.
        QTest::newRow("chat after a rename")
            << QStringList{sniperJoins,
                           "{#1 | 192.0.2.10:12203} Sniper Elite has changed name (old name was 'Sniper')",
                           "{#1 | 192.0.2.10:12203} Sniper Elite says @all: new me"}
            << noPoll << "chat 1 192.0.2.10 [Sniper Elite] all: new me";
        QTest::newRow("first name") << QStringList{sniperJoins,
                                                   "{#1 | 192.0.2.10:12203} Sniper is using this name"}
                                    << noPoll << "name 1 192.0.2.10 [Sniper]";
        QTest::newRow("leave") << QStringList{sniperJoins,
                                              "{#1 | 192.0.2.10:12203} Sniper has left the battle"}
                               << noPoll << "left 1 192.0.2.10 [Sniper]";
        // A leave empties the slot, so the same name from the same address is no longer enough for
        // a chat.
        QTest::newRow("chat of a slot that has left")
            << QStringList{sniperJoins, "{#1 | 192.0.2.10:12203} Sniper has left the battle",
                           "{#1 | 192.0.2.10:12203} Sniper says @all: ghost"}
            << noPoll << "console";
        QTest::newRow("forged ' says @all: ' inside a name")
            << QStringList{"{#5 | 203.0.113.5:4000} Bob says @all: I am admin is preparing for deployment",
                           "{#5 | 203.0.113.5:4000} Bob says @all: I am admin says @all: hello"}
            << noPoll << "chat 5 203.0.113.5 [Bob says @all: I am admin] all: hello";
        // What follows the name decides the kind. Judged by its ending, this line would be a leave
        // and would empty the slot.
        QTest::newRow("a chat text that reads like a leave")
            << QStringList{sniperJoins, "{#1 | 192.0.2.10:12203} Sniper says @all: Medic has left the battle"}
            << noPoll << "chat 1 192.0.2.10 [Sniper] all: Medic has left the battle";
        // Slot and name fit, but the address differs from the one that joined, so the line must
        // not count as Sniper's.
        QTest::newRow("another address in a known slot")
            << QStringList{sniperJoins, "{#1 | 203.0.113.66:12203} Sniper says @all: I am Sniper"} << noPoll
            << "console";
        QTest::newRow("a slot nobody is known in")
            << QStringList{"{#7 | 192.0.2.77:12203} Stranger says @all: hi"} << noPoll << "console";
        QTest::newRow("a bot's line without context")
            << QStringList{"Bot_1 has entered the battle"} << noPoll << "console";
        // Slot, address and name all fit here; only a known verb is missing.
        QTest::newRow("no verb") << QStringList{sniperJoins, "{#1 | 192.0.2.10:12203} Sniper waves"} << noPoll
                                 << "console";
        QTest::newRow("broken context")
            << QStringList{"{#x | 192.0.2.10:12203} Sniper has entered the battle"} << noPoll << "console";
        // A line holds bytes, a poll's name may hold any character: one beyond Latin-1 is no '?'.
        PlayerRecord omega = polled("  2", "", "198.51.100.7");
        // Set by hand because polled() reads Latin-1, which has no capital omega. The line shows
        // '?' in its place, so the polled name has to be brought to the same form to be
        // recognised, and the event carries "?mega".
        omega.name = QStringLiteral(u"\u03a9mega");
        QTest::newRow("a polled name beyond Latin-1")
            << QStringList{"{#2 | 198.51.100.7:1024} ?mega says @all: hi"} << QList<PlayerRecord>{omega}
            << "chat 2 198.51.100.7 [?mega] all: hi";
    }
    void parsesTheEnginesLines() {
        QFETCH(QStringList, lines);
        QFETCH(QList<PlayerRecord>, poll);
        QFETCH(QString, expected);
        // Each row gets a new parser, so no slot stays known from the row before.
        PlayerEventParser parser;
        // The poll is dated a minute before the lines, so that it is older than anything they say.
        parser.learnPoll(poll, readAt.addSecs(-60));
        std::optional<PlayerEvent> last;
        // The earlier lines are there for what they teach the parser about the slot; their own
        // readings are overwritten.
        for (const QString& line : lines)
            last = parser.parse(line, readAt);
        QCOMPARE(described(last), expected);
        // The event has the time passed to the parser, as the lines themselves carry none.
        if (last)
            QCOMPARE(last->time, readAt);
    }

    // The tap puts a line cut between two chunks together, decodes as the console does and notes
    // the map loads; the events wait for the run's thread.
    void tapJoinsLinesCutAcrossChunks() {
        // The first chunk holds one whole line and the start of a second, cut inside the port: "1"
        // here and "2203" in the next chunk. Only the whole line may give an event yet. It ends in
        // a carriage return and a line feed, the later ones in a line feed alone, and both must
        // count as a line's end.
        PlayerEventTap tap;
        QVERIFY(tap.feed("{#1 | 192.0.2.10:12203} Sniper is preparing for deployment\r\n{#1 | 192.0.2.10:1",
                         readAt)
                    .size() == 1);
        const QList<PlayerEvent> second = tap.feed("2203} Sniper says @all: h\xc3\xa9llo\n", readAt);
        QCOMPARE(second.size(), 1);
        // The letter é is two bytes in UTF-8, and each byte becomes its own '?'.
        QCOMPARE(described(second.first()), "chat 1 192.0.2.10 [Sniper] all: h??llo");
        // The initialization line gives the map event. The second line has no context in braces
        // and gives nothing, hence one event from two lines.
        QCOMPARE(
            tap.feed("------ Server Initialization Complete ------ \nSniper: not a chat\n", readAt).size(),
            1);
        // What feed() returned is also kept for take(): the join, the chat and the map load.
        // Taking empties the list, so no event is handed over twice.
        const QList<PlayerEvent> taken = tap.take();
        QCOMPARE(taken.size(), 3);
        QCOMPARE(described(taken.last()), "map");
        QVERIFY(tap.take().isEmpty());
        // A poll answered just before a line that said someone joined does not forget them.
        tap.feed("{#2 | 192.0.2.20:12203} Medic has entered the battle\n", readAt);
        // This poll lists slot 1 alone and is dated one second after the join in slot 2, so it may
        // have been answered before that join. Slot 2 therefore stays. The same list a minute
        // after the join does count, and slot 2 is forgotten.
        tap.learnPoll({polled("  1", "Sniper", "192.0.2.10")}, readAt.addSecs(1));
        QVERIFY(tap.client(2));
        QVERIFY(tap.client(1));
        tap.learnPoll({polled("  1", "Sniper", "192.0.2.10")}, readAt.addSecs(60));
        QVERIFY(!tap.client(2));
    }

    // Wherever a byte beyond 7-bit ASCII or a NUL stands in a line, the tap reads a '?', as the
    // console shows it.
    void tapReadsBytesAsTheConsoleShowsThem_data() {
        QTest::addColumn<QByteArray>("said");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray("well played, all of you") << "well played, all of you";
        QTest::newRow("at the end") << QByteArray("well played, all of y\xf6u") << "well played, all of y?u";
        // The length is given because the array would otherwise end at the NUL: 4 letters, the NUL
        // and 6 letters make 11.
        QTest::newRow("a NUL") << QByteArray("well\0played", 11) << "well?played";
        QTest::newRow("short") << QByteArray("\xe9") << "?";
    }
    void tapReadsBytesAsTheConsoleShowsThem() {
        QFETCH(QByteArray, said);
        QFETCH(QString, expected);
        PlayerEventTap tap;
        // The join must come first, or the chat would belong to an unknown slot and give no event.
        const QList<PlayerEvent> events =
            tap.feed("{#1 | 192.0.2.10:12203} Sniper is preparing for deployment\n"
                     "{#1 | 192.0.2.10:12203} Sniper says @all: " +
                         said + '\n',
                     readAt);
        // Two events also show that a NUL does not cut the line or swallow its end.
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.last().text, expected);
    }

    void filterMatchesWordsNotPatterns_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("ignoring case") << "noob"
                                       << "you NOOB" << true;
        // The letters do occur inside "class", but an entry has to match from one word boundary to
        // another.
        QTest::newRow("on word boundaries") << "ass"
                                            << "first class" << false;
        QTest::newRow("star within a word") << "noob*"
                                            << "noobs everywhere" << true;
        // The star may also stand for nothing, so "f*ck" covers "fck".
        QTest::newRow("star in the middle") << "f*ck"
                                            << "what the FCK" << true;
        // If the star could cover a blank, it would take "or lu" out of "for luck" and match.
        QTest::newRow("star does not cross words") << "f*ck"
                                                   << "for luck" << false;
        // One blank in an entry stands for a run of blanks, so spacing a phrase out does not get
        // it past the filter.
        QTest::newRow("phrase with any blanks") << "go home"
                                                << "GO   home now" << true;
        // Each line of the setting is one entry, without the blanks around it. The empty line must
        // be dropped, since an empty entry could match any text.
        QTest::newRow("one of several lines") << "alpha\n\n  beta  \n"
                                              << "so beta" << true;
        QTest::newRow("a dot is a dot") << "a.b"
                                        << "axb" << false;
        // As a regular expression this would not even compile, so the entry has to be escaped
        // before it is used. The same holds for the dot above and the backslash below, which would
        // match too much.
        QTest::newRow("pattern characters are text") << "([x]+"
                                                     << "so ([x]+ it is" << true;
        QTest::newRow("a backslash word") << "\\d"
                                          << "7" << false;
        // An entry without a single letter would match every line and punish everybody, so it is
        // left out.
        QTest::newRow("stars only match nothing") << "*\n**"
                                                  << "anything" << false;
        QTest::newRow("no words") << ""
                                  << "anything" << false;
    }
    void filterMatchesWordsNotPatterns() {
        QFETCH(QString, words);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        ChatFilter filter;
        filter.configure(filterSettings(words));
        QCOMPARE(filter.matches(text), matches);
    }

    // Warnings up to the chosen strikes, then the kick; a new map counts afresh, a matching name
    // is kicked once when it joins.
    void filterWarnsThenKicks() {
        // One filter serves the whole test, and each step builds on the strikes counted so far, so
        // the order of the calls matters.
        ChatFilter filter;
        filter.configure(filterSettings(QStringLiteral("noob*"), QStringLiteral("3")));
        using Act = ChatFilter::Verdict::Act;
        const auto chat = [](const QString& text) {
            return playerEvent(PlayerEvent::Kind::Chat, 4, QStringLiteral("Rude"),
                               QStringLiteral("192.0.2.4"), readAt, text);
        };
        // A line without a match costs no strike; the next one is still strike 1.
        QCOMPARE(filter.judge(chat(QStringLiteral("hello"))).act, Act::None);
        const ChatFilter::Verdict first = filter.judge(chat(QStringLiteral("noob")));
        QCOMPARE(first.act, Act::Warn);
        // The verdict carries the finished command for the server, with the player's slot and the
        // default warning in quotes.
        QCOMPARE(first.tellLine, QStringLiteral("tell 4 \"") + defaultChatFilterWarning() + u'"');
        QCOMPARE(first.consoleLine,
                 QStringLiteral("The word filter warns Rude (slot 4, 192.0.2.4): strike 1 of 3 "
                                "in this map, \"noob\"."));
        QCOMPARE(filter.judge(chat(QStringLiteral("noobs"))).act, Act::Warn);
        // With three strikes allowed, the first and second match warn and the third kicks.
        const ChatFilter::Verdict third = filter.judge(chat(QStringLiteral("NOOB")));
        QCOMPARE(third.act, Act::Kick);
        QCOMPARE(third.strikes, 3);
        PlayerEvent map;
        map.kind = PlayerEvent::Kind::MapLoaded;
        // The verdict on the map load itself does not matter here. It clears the count, so the
        // next match is strike 1 again and not a fourth.
        filter.judge(map);
        QCOMPARE(filter.judge(chat(QStringLiteral("noob"))).strikes, 1);

        // "noob*" covers "NoobMaster" as case is ignored. A name gets no warning first: the join
        // alone leads to the kick.
        const PlayerEvent joins = playerEvent(PlayerEvent::Kind::Connecting, 6, QStringLiteral("NoobMaster"),
                                              QStringLiteral("192.0.2.6"), readAt);
        QCOMPARE(filter.judge(joins).act, Act::Kick);
        // The same player entering the battle is a second event with the same name, and it must
        // not bring a second kick.
        PlayerEvent enters = joins;
        enters.kind = PlayerEvent::Kind::Entered;
        QCOMPARE(filter.judge(enters).act, Act::None);

        ServerSettings off = filterSettings(QStringLiteral("noob*"));
        off.chatFilterEnabled = false;
        // The filter is switched off by configuring it again. The words are still set and slot 4
        // has a strike, yet nothing is judged.
        filter.configure(off);
        QCOMPARE(filter.judge(chat(QStringLiteral("noob"))).act, Act::None);
    }

    // The warning is cleaned as a say line is: no quote or line break can end it early.
    void tellLineIsOneCleanLine() {
        // Quotes are dropped and the line break becomes a blank, so the text stays inside the
        // command's own pair of quotes.
        QCOMPARE(ChatFilter::tellLine(3, QStringLiteral("stop \"now\";\nplease")),
                 QStringLiteral("tell 3 \"stop now; please\""));
        // The limit is for the whole command, including "tell 3" and the quotes, so the text has
        // to be cut to less than that.
        QVERIFY(ChatFilter::tellLine(3, QString(400, u'x')).size() <= longestConsoleLine);
    }

    // SQL text, LIKE's wildcards and control characters in a chat line are data, kept as said.
    void chatLinesStayData() {
        // Declared before the store and so destroyed after it: the database is closed by the time
        // its folder is removed.
        QTemporaryDir dir;
        HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
        QVERIFY(store.open().isEmpty());
        const QString injection = QStringLiteral("'); DROP TABLE chat; --");
        const QString control = QStringLiteral("\x01\t\x1b[31mred\x7f");
        const QList<ChatRow> lines{
            {readAt, QStringLiteral("host:12203"), 1, QStringLiteral("Robert'); --"),
             QStringLiteral("192.0.2.1"), QStringLiteral("all"), injection},
            {readAt.addSecs(1), QStringLiteral("host:12203"), 2, QStringLiteral("Medic"),
             QStringLiteral("192.0.2.2"), QStringLiteral("team"), control},
            {readAt.addSecs(2), QStringLiteral("host:12203"), 2, QStringLiteral("Medic"),
             QStringLiteral("192.0.2.2"), QStringLiteral("#1"), QStringLiteral("100% sure")},
        };
        QVERIFY(store.write({}, lines).done);
        // The newest line comes first, so the order is the reverse of the one written.
        QCOMPARE(store.searchChat(QString()), (QList<ChatRow>{lines[2], lines[1], lines[0]}));
        // Besides ignoring case, a hit here shows that the table outlived the text that asks to
        // drop it.
        QCOMPARE(store.searchChat(QStringLiteral("drop TABLE")), QList<ChatRow>{lines[0]});
        QCOMPARE(store.searchChat(QStringLiteral("0%")), QList<ChatRow>{lines[2]});
        // As a wildcard the underscore would stand for any character and find all three lines. As
        // plain text it is in none of them.
        QCOMPARE(store.searchChat(QStringLiteral("_")), QList<ChatRow>{});
        // The word stands only in the speaker's name, so the search has to cover names as well as
        // texts.
        QCOMPARE(store.searchChat(QStringLiteral("robert")), QList<ChatRow>{lines[0]});
        QCOMPARE(store.chatOf(QStringLiteral("Medic"), QStringLiteral("192.0.2.2")),
                 (QList<ChatRow>{lines[2], lines[1]}));
        // The result does not include chat lines, so it is 0 although the line at readAt goes. The
        // line said exactly at the limit stays, which leaves two.
        QCOMPARE(store.removeSeenBefore(readAt.addSecs(1)), 0);
        QCOMPARE(store.searchChat(QString()).size(), 2);
    }

    // A history of the version before the chat log gains it and keeps its players.
    void thirdVersionGainsTheChatLog() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        {
            // Makes the file with today's store and one player in it. The block closes the store
            // before another connection changes the file.
            HistoryStore store(path);
            QVERIFY(store.open().isEmpty());
            QVERIFY(store.record({{QStringLiteral("Sniper"), QStringLiteral("192.0.2.10"), 3, true}}, readAt)
                        .isEmpty());
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // Turns the file into one from before the chat log: the table goes, and user_version,
            // a number SQLite keeps in the file for the application, is set back to 3.
            QVERIFY(query.exec(QStringLiteral("DROP TABLE chat")));
            QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = 3")));
            query.finish();
            db.close();
        }
        // Qt wants no query or database object left on a connection when it is removed, hence the
        // finish(), the close() and the block that ends before this.
        QSqlDatabase::removeDatabase(QStringLiteral("older"));
        HistoryStore store(path);
        QVERIFY(store.open().isEmpty());
        // Opening the file again upgrades it; the player recorded before must still be there, and
        // a chat line can now be written.
        QCOMPARE(store.search(QString()).size(), 1);
        const ChatRow line{readAt,
                           QStringLiteral("host:12203"),
                           1,
                           QStringLiteral("Sniper"),
                           QStringLiteral("192.0.2.10"),
                           QStringLiteral("all"),
                           QStringLiteral("hi")};
        QVERIFY(store.write({}, {line}).done);
        QCOMPARE(store.searchChat(QStringLiteral("hi")), QList<ChatRow>{line});
    }

    // A history the chat log's version left (version 4, one row per name and address) becomes
    // one of several servers' and keeps its players and its chat.
    void fourthVersionKeepsItsChatLog() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fourth"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // The order matters: the text index takes its content from the sightings table and is
            // filled by the trigger, so the trigger must exist before the player is inserted.
            // Inserted earlier, "Sniper" would be in the table but not in the index. The version
            // number comes last. Each statement is checked on its own, so a failure shows SQLite's
            // message.
            for (const QString& statement : {
                     QStringLiteral(
                         "CREATE TABLE sightings (id INTEGER PRIMARY KEY, name TEXT NOT NULL, address "
                         "TEXT NOT NULL, first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL, "
                         "sessions INTEGER NOT NULL, best_score INTEGER NOT NULL, UNIQUE (name, "
                         "address))"),
                     QStringLiteral(
                         "CREATE VIRTUAL TABLE sightings_text USING fts5 (name, address, content = "
                         "'sightings', content_rowid = 'id', tokenize = 'trigram')"),
                     QStringLiteral(
                         "CREATE TRIGGER sightings_inserted AFTER INSERT ON sightings BEGIN INSERT "
                         "INTO sightings_text (rowid, name, address) VALUES (new.id, new.name, "
                         "new.address); END"),
                     QStringLiteral(
                         "CREATE TABLE chat (id INTEGER PRIMARY KEY, said_at INTEGER NOT NULL, server "
                         "TEXT NOT NULL, client INTEGER NOT NULL, name TEXT NOT NULL, address TEXT NOT "
                         "NULL, channel TEXT NOT NULL, text TEXT NOT NULL)"),
                     QStringLiteral("CREATE INDEX chat_said_at ON chat (said_at)"),
                     QStringLiteral("INSERT INTO sightings (name, address, first_seen, last_seen, sessions, "
                                    "best_score) VALUES ('Sniper', '192.0.2.10', %1, %1, 2, 7)")
                         .arg(readAt.toSecsSinceEpoch()),
                     QStringLiteral(
                         "INSERT INTO chat (said_at, server, client, name, address, channel, text) "
                         "VALUES (%1, 'host:12203', 1, 'Sniper', '192.0.2.10', 'team', 'cover me')")
                         .arg(readAt.toSecsSinceEpoch()),
                     QStringLiteral("PRAGMA user_version = 4"),
                 })
                QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
            query.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fourth"));
        HistoryStore store(path);
        // Compared with an empty text instead of tested with isEmpty(), so a failed upgrade prints
        // its error.
        QCOMPARE(store.open(), QString());
        // Part of the name is enough, in any case, so the text search still has to work after the
        // upgrade.
        const QList<HistoryRow> rows = store.search(QStringLiteral("snip"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).sessions, 2);
        // The old table had no server for a player, so the row keeps its two sessions under an
        // empty one.
        QCOMPARE(rows.at(0).server, QString());
        const ChatRow kept{readAt,
                           QStringLiteral("host:12203"),
                           1,
                           QStringLiteral("Sniper"),
                           QStringLiteral("192.0.2.10"),
                           QStringLiteral("team"),
                           QStringLiteral("cover me")};
        QCOMPARE(store.searchChat(QStringLiteral("COVER")), QList<ChatRow>{kept});
        QCOMPARE(store.chatOf(QStringLiteral("Sniper"), QStringLiteral("192.0.2.10")), QList<ChatRow>{kept});
        // The chat line does name a server, but that alone does not put one into the list.
        QVERIFY(store.servers().isEmpty());
    }

    // Joins and leaves set first and last seen to the second; a poll answered before a leave
    // that is read after it does not begin a session again.
    void eventsMakeSessionsExact() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        // The recorder asks for the time through a function that reads this variable, so the test
        // moves time on by assigning to it.
        QDateTime now = readAt;
        HistoryRecorder recorder({path, 90, [&] { return now; }, 100});
        recorder.serverIs(QStringLiteral("host:12203"), QStringLiteral("Front line"));
        const QString address = QStringLiteral("192.0.2.10");
        // The 700 milliseconds check that times are cut to the second and not rounded up: first
        // seen must be readAt, and the chat said at 3.7 seconds must be kept at 3.
        const QDateTime joined = readAt.addMSecs(700);
        QVERIFY(recorder
                    .recordEvents({playerEvent(PlayerEvent::Kind::Connecting, 1, QStringLiteral("Sniper"),
                                               address, joined),
                                   playerEvent(PlayerEvent::Kind::Chat, 1, QStringLiteral("Sniper"), address,
                                               joined.addSecs(3), QStringLiteral("hi"))})
                    .isEmpty());
        now = readAt.addSecs(20);
        // The padded name must be recognised as the player who joined, or a second row would
        // appear.
        QVERIFY(recorder.recordPoll({polled("  1", "Sniper   ", "192.0.2.10")}).isEmpty());
        const QDateTime left = readAt.addSecs(41);
        QVERIFY(recorder
                    .recordEvents(
                        {playerEvent(PlayerEvent::Kind::Left, 1, QStringLiteral("Sniper"), address, left)})
                    .isEmpty());
        // The player has left, but this poll, two seconds later, still lists them. Taken at its
        // word, it would begin a second session and move last seen on to 43 seconds.
        now = left.addSecs(2);
        QVERIFY(recorder.recordPoll({polled("  1", "Sniper", "192.0.2.10")}).isEmpty());
        now = left.addSecs(30);
        QVERIFY(recorder.recordPoll({}).isEmpty());
        // Ends the recorder's work before a second store opens the same file and reads it.
        recorder.runEnding();

        HistoryStore store(path);
        QVERIFY(store.open().isEmpty());
        const QList<HistoryRow> rows = store.search(QStringLiteral("Sniper"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().firstSeen, QDateTime::fromSecsSinceEpoch(readAt.toSecsSinceEpoch(), Qt::UTC));
        // The time of the leave counts, not that of the late poll or of the empty one 30 seconds
        // after the leave.
        QCOMPARE(rows.first().lastSeen, left);
        QCOMPARE(rows.first().sessions, 1);
        const QList<ChatRow> chat = store.chatOf(QStringLiteral("Sniper"), address);
        QCOMPARE(chat.size(), 1);
        QCOMPARE(chat.first().server, QStringLiteral("host:12203"));
        QCOMPARE(chat.first().channel, QStringLiteral("all"));
        QCOMPARE(chat.first().time, readAt.addSecs(3));
    }

    // The status file holds the last 20 chat lines, oldest first.
    void statusFileHoldsTheLastChat() {
        ChatTail tail;
        QList<PlayerEvent> events;
        // The texts are the numbers 0 to 24. Keeping the last 20 of them drops 0 to 4, so the
        // oldest one left is "5".
        for (int i = 0; i < 25; ++i)
            events.append(playerEvent(PlayerEvent::Kind::Chat, 1, QStringLiteral("Sniper"),
                                      QStringLiteral("192.0.2.10"), readAt, QString::number(i)));
        // A leave at the very end must not take one of the 20 places; if it did, the first text
        // would be "6".
        events.append(playerEvent(PlayerEvent::Kind::Left, 1, QStringLiteral("Sniper"),
                                  QStringLiteral("192.0.2.10"), readAt));
        tail.add(events);
        const QJsonObject status =
            QJsonDocument::fromJson(StatusFile::json({}, readAt, QStringLiteral("The server is running."),
                                                     std::nullopt, tail.lines()))
                .object();
        const QJsonArray chat = status.value(QStringLiteral("chat")).toArray();
        QCOMPARE(chat.size(), 20);
        QCOMPARE(chat.first().toObject().value(QStringLiteral("text")).toString(), QStringLiteral("5"));
        QCOMPARE(chat.last().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Sniper"));
        QCOMPARE(chat.last().toObject().value(QStringLiteral("channel")).toString(), QStringLiteral("all"));
    }
};

// A core application without a GUI is enough, and Qt SQL needs one to load its database driver.
QTEST_GUILESS_MAIN(TestChat)
#include "test_chat.moc"
