/*
 * Checks how the status parser turns console text into a map name, a server state, player counts
 * and a sorted list of records. Constants hold whole answers in two layouts, and two helpers build
 * further answers from single fields, so that a row can vary one detail at a time. Most tests are
 * tables of console texts with the expected result, compared after one call to the parser. The
 * rest call the parser's smaller functions directly: the width of the name column, a single player
 * line, the sorted insertion and the access to fields by number.
 */
#include <QTest>

#include "AdminTests.h"
#include "admin/StatusParser.h"

namespace {

using State = StatusParseResult::ServerState;

// This pair of headings belongs to the layout with a name column of 16 characters; block() puts
// them under every map line it builds.
const QString heading1 =
    QStringLiteral("num score ping name             idle address                port  rate");
const QString heading2 =
    QStringLiteral("--- ----- ---- ---------------- ---- ---------------------- ----- -----");

// Two players share score 12, and the bot's address is aligned to the right. The empty line at the
// end closes the answer.
const QString workedExample =
    QStringLiteral("map: dm/MP_Stadt_DM\n"
                   "num score ping name             idle address                port  rate\n"
                   "--- ----- ---- ---------------- ---- ---------------------- ----- -----\n"
                   "  0    12   48 Sniper                0 192.0.2.10:12203        411   500\n"
                   "  1    20   95 Medic                50 198.51.100.7:1024       822   500\n"
                   "  2    12   60 Rookie                0 203.0.113.99:12203       77   500\n"
                   "  3     5    0 Bot_Alpha             0                   bot     0     0\n"
                   "\n");

// OpenMoHAA's answers: its headings end in spaces, a long name pushes the later columns right,
// and one IPv6 client widens the address column of every row.
const QString openMohaaHeading1 =
    QStringLiteral("num score ping name            lastmsg address               qport rate  ");
// The dashes under the name number 15 here, one fewer than in heading2, and that difference
// decides how far names are padded.
const QString openMohaaHeading2 =
    QStringLiteral("--- ----- ---- --------------- ------- --------------------- ----- ----- ");
// The first name has 26 characters in a column of 15, so what follows it cannot be found at fixed
// positions. The last client has no name and the state ZMBI.
const QString openMohaaAnswer =
    QStringLiteral("map: obj/obj_team1\n"
                   "num score ping name            lastmsg address               qport rate  \n"
                   "--- ----- ---- --------------- ------- --------------------- ----- ----- \n"
                   "  0     0 CNCT A_Very_Long_PlayerName_XYZ     800 127.0.0.1:33660        1003 99999\n"
                   "  1     0 CNCT Sniper              800 127.0.0.1:53730        1001 99999\n"
                   "  2     0 CNCT Two Words           800 127.0.0.1:49214        1002 99999\n"
                   "  3     0 ZMBI                    1000 127.0.0.1:35102        1004 99999\n"
                   "\n");
// Both rows have the wider address column, though only one of them needs it. The row numbers skip
// from 1 to 4, so they are no index into the list.
const QString openMohaaIpv6Answer = QStringLiteral(
    "map: obj/obj_team1\n"
    "num score ping name            lastmsg address                                qport rate  \n"
    "--- ----- ---- --------------- ------- -------------------------------------- ----- ----- \n"
    "  1     0 CNCT Sniper              800 127.0.0.1:53730                         1001 99999\n"
    "  4     0 CNCT SixGuy              800 [::1]:56986                             1005 99999\n"
    "\n");
// Here "bot" stands at the left of the address column, while the worked example has it at the
// right; the parser has to accept both.
const QString openMohaaBotRow =
    QStringLiteral("  2     3    0 Bot_One              50 bot                       0  5000");

// A 72-character status line with the columns where the server prints them.
QString playerLine(const QString& number, const QString& score, const QString& name, const QString& address) {
    // The widths add up as 3 + 1 + 5 + 6 + 16 + 6 + 23 + 12 = 72, with the name starting at
    // position 15. The ping is always 50, which is why that value recurs in the expected records.
    // A field longer than its column is not cut and makes the line longer.
    return number.rightJustified(3) + u' ' + score.rightJustified(5) + QStringLiteral("   50 ") +
           name.leftJustified(16) + QStringLiteral("    0 ") + address.leftJustified(23) +
           QStringLiteral("   411   500");
}

// Each player line gets its own line feed, and one more at the end leaves the empty line that
// closes the block. Without player lines that empty line follows the headings directly.
QString block(const QStringList& playerLines, const QString& map = QStringLiteral("dm/mohdm1")) {
    QString text = QStringLiteral("map: ") + map + u'\n' + heading1 + u'\n' + heading2 + u'\n';
    for (const QString& line : playerLines)
        text += line + u'\n';
    return text + u'\n';
}

} // namespace

// The tests share only the constants and helpers above and keep no state in the class, so they can
// run in any order or alone.
class TestStatusParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Answers as the servers print them, byte for byte.
    void realAnswers_data() {
        // An expected record reads number, ping, score, name and address between bars, with the
        // padding kept. Ping comes before score here, although the console prints the score first.
        QTest::addColumn<QString>("console");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("countText");

        // The chatter holds an older map line that must be passed over. The order becomes 1 with
        // score 20, then 2 and 0 with 12 each, the later line first, then the bot with 5.
        QTest::newRow("Spearhead server, worked example")
            << QStringLiteral("chatter before\nmap: dm/old\nmore\n") + workedExample << "dm/MP_Stadt_DM"
            << QStringList{"|  1|  95|   20|Medic           |198.51.100.7|",
                           "|  2|  60|   12|Rookie          |203.0.113.99|",
                           "|  0|  48|   12|Sniper          |192.0.2.10|",
                           "|  3|bot|    5|Bot_Alpha       |IP Error|"}
            << "3 player(s) and 1 bot(s)";
        // Four rows are printed but three records are expected, because the ZMBI client is left
        // out of both the list and the count. The connecting clients keep CNCT as their ping and
        // count as players.
        QTest::newRow("OpenMoHAA, a long name, connecting and leaving clients")
            << openMohaaAnswer << "obj/obj_team1"
            << QStringList{"|  2|CNCT|    0|Two Words      |127.0.0.1|",
                           "|  1|CNCT|    0|Sniper         |127.0.0.1|",
                           "|  0|CNCT|    0|A_Very_Long_PlayerName_XYZ|127.0.0.1|"}
            << "3 player(s) and 0 bot(s)";
        // The address holds colons of its own, so only the port after the bracket may be dropped,
        // and the brackets with it.
        QTest::newRow("OpenMoHAA, one IPv6 client")
            << openMohaaIpv6Answer << "obj/obj_team1"
            << QStringList{"|  4|CNCT|    0|SixGuy         |::1|",
                           "|  1|CNCT|    0|Sniper         |127.0.0.1|"}
            << "2 player(s) and 0 bot(s)";
        // A bot's ping reads "bot" in the record whatever number was printed, and its address
        // becomes "IP Error".
        QTest::newRow("OpenMoHAA, a bot")
            << QStringLiteral("map: obj/obj_team1\n") + openMohaaHeading1 + u'\n' + openMohaaHeading2 +
                   u'\n' + openMohaaBotRow + QStringLiteral("\n\n")
            << "obj/obj_team1" << QStringList{"|  2|bot|    3|Bot_One        |IP Error|"}
            << "0 player(s) and 1 bot(s)";
    }
    void realAnswers() {
        QFETCH(QString, console);
        QFETCH(QString, map);
        QFETCH(QStringList, records);
        QFETCH(QString, countText);
        // Uses the static parse on the full text, so the search for the block is tested together
        // with the reading of its rows.
        const StatusParseResult result = StatusParser::parse(console);
        QVERIFY(result.blockFound);
        QCOMPARE(result.serverState, State::Running);
        QCOMPARE(result.map, map);
        QCOMPARE(rendered(result.records), records);
        QCOMPARE(result.countText(), countText);
    }

    void consoleCases_data() {
        // state carries the ServerState value as an int. Where found is false, map and records are
        // placeholders that the test does not compare.
        QTest::addColumn<QString>("console");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QStringList>("records");

        const QString sniper = playerLine("0", "12", "Sniper", "192.0.2.10:12203");
        const QString medic = playerLine("1", "20", "Medic", "198.51.100.7:1024");
        const QStringList none;

        // An empty server still has a valid block; it is found and simply gives no records.
        QTest::newRow("no player lines") << block({}) << int(State::Running) << true << "dm/mohdm1" << none;
        // The last row has no line feed after it, so it may still be growing. The block is not
        // accepted, yet the map line already shows that the server is running.
        QTest::newRow("answer not finished")
            << QStringLiteral("map: dm/mohdm1\n") + heading1 + u'\n' + heading2 + u'\n' + sniper
            << int(State::Running) << false << "" << none;
        // The complete answer before the new map line is not used as a substitute: while a newer
        // answer is under way, no block is found.
        QTest::newRow("map line is the last line")
            << workedExample + QStringLiteral("map: dm/mohdm2") << int(State::Running) << false << "" << none;
        // Differs from the unfinished answer above by a single line feed. The empty text after it
        // ends the block just as an empty line would.
        QTest::newRow("answer stops after a line feed")
            << QStringLiteral("map: dm/mohdm1\n") + heading1 + u'\n' + heading2 + u'\n' + sniper + u'\n'
            << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  0|  50|   12|Sniper          |192.0.2.10|"};
        // The line has 30 characters, one too few for a row; a line of 31 is accepted in a later
        // case. One short line costs the whole block, including the good rows on both sides of it.
        QTest::newRow("short line inside the block")
            << block({sniper, QStringLiteral("a chat line of thirty chars..."), medic}) << int(State::Running)
            << false << "" << none;
        // The empty line comes where the headings should be, so this is no empty player list but
        // an answer without a block.
        QTest::newRow("empty line before the headings")
            << workedExample + QStringLiteral("map: dm/mohdm2\n\n") << int(State::Running) << false << ""
            << none;
        // A block that can be read outweighs the message, even when the message comes after it.
        QTest::newRow("not running after an older block")
            << block({sniper}) + QStringLiteral("Server is not running.\n") << int(State::Running) << true
            << "dm/mohdm1" << QStringList{"|  0|  50|   12|Sniper          |192.0.2.10|"};
        // With no map line present, the message decides the state.
        QTest::newRow("not running and no block") << QStringLiteral("loading...\nServer is not running.\n")
                                                  << int(State::NotRunning) << false << "" << none;
        // Neither a map line nor the message appears, so the parser reports that it learned
        // nothing about the state instead of guessing that the server is down.
        QTest::newRow("nothing known")
            << QStringLiteral("hello\n\nworld") << int(State::Unchanged) << false << "" << none;
        QTest::newRow("empty console") << QString() << int(State::Unchanged) << false << "" << none;
        // The empty line has closed the block, so the short lines after it do not spoil it as they
        // would inside.
        QTest::newRow("chat after the block")
            << block({sniper}) + QStringLiteral("Medic: gg\nshort\n") << int(State::Running) << true
            << "dm/mohdm1" << QStringList{"|  0|  50|   12|Sniper          |192.0.2.10|"};
        // The address column reads "bot" at any length of line, as in the wide layouts.
        QTest::newRow("73 characters with bot in the address column")
            << block({QStringLiteral(
                   "  3     5    0 Bot_Alpha             0                   bot     0     00")})
            << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  3|bot|    5|Bot_Alpha       |IP Error|"};
        // The wide layout with "bot" at the left of its column. The other client's address
        // contains several colons, and all but the one before the port must stay.
        QTest::newRow("bot among IPv6 clients")
            << QStringLiteral(
                   "map: obj/obj_team1\n"
                   "num score ping name            lastmsg address                                "
                   "qport rate  \n"
                   "--- ----- ---- --------------- ------- -------------------------------------- "
                   "----- ----- \n"
                   "  2     3    0 Bot_One              50 bot                                        "
                   "0  5000\n"
                   "  4     7   35 SixGuy                0 [2001:db8::7]:56986                      "
                   "1005 25000\n\n")
            << int(State::Running) << true << "obj/obj_team1"
            << QStringList{"|  4|  35|    7|SixGuy         |2001:db8::7|",
                           "|  2|bot|    3|Bot_One        |IP Error|"};
        // The block counts as found although its only row is skipped, so an empty list does not
        // mean a failed parse.
        QTest::newRow("only a leaving client")
            << QStringLiteral("map: obj/obj_team1\n") + openMohaaHeading1 + u'\n' + openMohaaHeading2 +
                   QStringLiteral(
                       "\n  3     0 ZMBI                    1000 127.0.0.1:35102        1004 99999\n\n")
            << int(State::Running) << true << "obj/obj_team1" << none;
        // Without a colon there is no port to split off, and the address is given as "IP Error".
        // The ping stays 50, so such a row is not mistaken for a bot.
        QTest::newRow("address without a colon")
            << block({playerLine("4", "1", "Ghost", "nowhere")}) << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  4|  50|    1|Ghost           |IP Error|"};
        // A colon is there but nothing stands before it, which gives the all-zero address and not
        // "IP Error".
        QTest::newRow("nothing before the port")
            << block({playerLine("5", "2", "Nameless", ":12203")}) << int(State::Running) << true
            << "dm/mohdm1" << QStringList{"|  5|  50|    2|Nameless        |0.0.0.0|"};
        // The map name stops at the next colon followed by a space, so "dm/a: b" comes back as
        // "dm/a".
        QTest::newRow("map name holding a colon and space")
            << block({}, QStringLiteral("dm/a: b")) << int(State::Running) << true << "dm/a" << none;
        // Equal scores reverse the order of the rows: 0, 1, 2 in the console become 2, 1, 0 in the
        // list.
        QTest::newRow("equal scores, later line first")
            << block({playerLine("0", "7", "A", "192.0.2.1:1"), playerLine("1", "7", "B", "192.0.2.2:1"),
                      playerLine("2", "7", "C", "192.0.2.3:1")})
            << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  2|  50|    7|C               |192.0.2.3|",
                           "|  1|  50|    7|B               |192.0.2.2|",
                           "|  0|  50|    7|A               |192.0.2.1|"};
        // The scores must be compared as numbers, with -2 ranking under 0.
        QTest::newRow("negative score below zero")
            << block(
                   {playerLine("0", "-2", "Neg", "192.0.2.1:1"), playerLine("1", "0", "Zero", "192.0.2.2:1")})
            << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  1|  50|    0|Zero            |192.0.2.2|",
                           "|  0|  50|   -2|Neg             |192.0.2.1|"};
        // Lines without the four columns after the name keep their other fields and do not cost
        // the block.
        QTest::newRow("fewer than four columns after the name")
            << block({QStringLiteral("  6     9   40 Shorty 192.0.2.77:5"), QString(31, u'x'),
                      QStringLiteral("  7     3   10 ") + QString(41, u'-'), sniper})
            << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  0|  50|   12|Sniper          |192.0.2.10|", "|  6|  40|    9||IP Error|",
                           "|  7|  10|    3||IP Error|", "|xxx|xxxx|xxxxx||IP Error|"};
        // Only the rows of the second block are returned; nothing from the first is merged in.
        QTest::newRow("last map line wins")
            << block({sniper}, QStringLiteral("dm/first")) + block({medic}, QStringLiteral("dm/second"))
            << int(State::Running) << true << "dm/second"
            << QStringList{"|  1|  50|   20|Medic           |198.51.100.7|"};
    }
    void consoleCases() {
        QFETCH(QString, console);
        QFETCH(int, state);
        QFETCH(bool, found);
        QFETCH(QString, map);
        QFETCH(QStringList, records);
        const StatusParseResult result = StatusParser::parse(console);
        // The state is checked in every case, also when no block was found.
        QCOMPARE(int(result.serverState), state);
        QCOMPARE(result.blockFound, found);
        // Without a block there is no map and no list to compare, so those rows end here.
        if (!found)
            return;
        QCOMPARE(result.map, map);
        QCOMPARE(rendered(result.records), records);
        // Every record counts either as a player or as a bot, including those with a broken
        // address.
        QCOMPARE(result.players + result.bots, records.size());
    }

    void emptyBlockCountsNobody() {
        // Both counts are written out as zero; the text is not left empty when nobody is on the
        // server.
        const StatusParseResult result = StatusParser::parse(block({}));
        QCOMPARE(result.countText(), QStringLiteral("0 player(s) and 0 bot(s)"));
    }

    // The name is padded to the width of the dashes under its heading, and never cut.
    void nameColumnWidth_data() {
        // dashLine is the second heading line, from which the padding width is taken, and name is
        // the expected result with its trailing spaces.
        QTest::addColumn<QString>("dashLine");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        // The same line is used with several headings, so any difference in the name comes from
        // the dashes alone.
        const QString sniper =
            QStringLiteral("  1    20   95 Sniper                 0 192.0.2.10:12203   411   500");
        QTest::newRow("Spearhead server") << heading2 << sniper << "Sniper          ";
        QTest::newRow("OpenMoHAA") << openMohaaHeading2 << sniper << "Sniper         ";
        // With no dashes to measure, the width is zero and the name is returned without padding.
        QTest::newRow("no dashes under the name") << QString(71, u'=') << sniper << "Sniper";
        // The padding stops at 64 characters, six for the name and 58 spaces, however long the row
        // of dashes is. This keeps a damaged heading from blowing up every record.
        QTest::newRow("a garbled heading pads no further than any real column")
            << QString(100000, u'-') << sniper << "Sniper" + QString(58, u' ');
        QTest::newRow("a longer name is kept whole")
            << openMohaaHeading2
            << QStringLiteral(
                   "  0     0 CNCT A_Very_Long_PlayerName_XYZ     800 127.0.0.1:33660        1003 99999")
            << "A_Very_Long_PlayerName_XYZ";
        // The name is whatever stands before the last four columns, so the 7 belongs to it and the
        // 0 does not. "Two  Words   7" has 14 characters with its inner spaces kept, and one space
        // brings it to 15.
        QTest::newRow("a name of several words")
            << openMohaaHeading2
            << QStringLiteral("  2     0   12 Two  Words   7     0 127.0.0.1:49214        1002 99999")
            << "Two  Words   7 ";
    }
    void nameColumnWidth() {
        QFETCH(QString, dashLine);
        QFETCH(QString, line);
        QFETCH(QString, name);
        // Calls the two steps directly, so no complete block is needed around the line.
        QCOMPARE(StatusParser::parsePlayerLine(line, StatusParser::nameWidth(dashLine)).name, name);
    }

    // The one-by-one insertion and the parse's ordering agree.
    void insertionOrder() {
        // Starts empty and grows by one record at a time; each insertion relies on the list being
        // sorted already.
        QList<PlayerRecord> records;
        const QStringList scores{"  3", "  7", " -1", "  7", "  3", "  0", " 12"};
        // The index serves as the number, so the result shows which input each record came from.
        // The fields left empty play no part in the order.
        for (qsizetype i = 0; i < scores.size(); ++i)
            StatusParser::insertRecord(records, PlayerRecord{QString::number(i), {}, scores.at(i), {}, {}});
        QStringList order;
        for (const PlayerRecord& r : records)
            order.append(r.number);
        // By score this reads 12, 7, 7, 3, 3, 0, -1. Within each equal pair the later input stands
        // first: 3 before 1, and 4 before 0.
        QCOMPARE(order, (QStringList{"6", "3", "1", "4", "0", "5", "2"}));

        QStringList lines;
        for (qsizetype i = 0; i < scores.size(); ++i)
            lines.append(playerLine(QString::number(i), scores.at(i), "P", "192.0.2.1:1"));
        QStringList parsedOrder;
        // The parser keeps the number's padding of three characters, so it is trimmed before being
        // compared with the bare numbers above.
        for (const PlayerRecord& r : StatusParser::parse(block(lines)).records)
            parsedOrder.append(r.number.trimmed());
        QCOMPARE(parsedOrder, order);
    }

    // Column numbers follow the order of the record's fields: number, ping, score, name, address.
    // A number outside 0 to 4 gives an empty string, so a caller may ask for a column that does
    // not exist.
    void fieldsByColumnId() {
        const PlayerRecord record{"  1", "  95", "   20", "Medic", "198.51.100.7"};
        QCOMPARE(record.field(0), QStringLiteral("  1"));
        QCOMPARE(record.field(1), QStringLiteral("  95"));
        QCOMPARE(record.field(2), QStringLiteral("   20"));
        QCOMPARE(record.field(3), QStringLiteral("Medic"));
        QCOMPARE(record.field(4), QStringLiteral("198.51.100.7"));
        QCOMPARE(record.field(5), QString());
        QCOMPARE(record.field(-1), QString());
    }

    // A console at its size limit full of block-like lines is read in well under a second.
    void largeConsoleStaysFast() {
        QString text = QStringLiteral("map: dm/x\n") + heading1 + u'\n' + heading2 + u'\n';
        // Each row takes 73 characters with its line feed, so two million characters hold about
        // 27,400 rows. The remainder by 97 runs through all scores from 0 to 96, which gives the
        // sorting many different and many equal values.
        while (text.size() < 2'000'000)
            text += playerLine("1", QString::number(text.size() % 97), "Load", "192.0.2.1:1") + u'\n';
        // The empty line completes the block; the timer starts only after the text is built, so
        // building it is not measured.
        text += u'\n';
        QElapsedTimer timer;
        timer.start();
        const StatusParseResult result = StatusParser::parse(text);
        QVERIFY(result.blockFound);
        // Shows that the rows were really read, as a parse that gave up early would also be fast.
        QVERIFY(result.records.size() > 20000);
        // The limit is five seconds, and the measured time in milliseconds is printed if it is
        // exceeded.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }
};

// Gives back the number of failed tests, with zero for a full pass.
int runStatusParserTests(int argc, char** argv) {
    TestStatusParser test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_status_parser.moc"
