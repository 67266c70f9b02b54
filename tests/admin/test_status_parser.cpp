#include <QTest>

#include "AdminTests.h"
#include "admin/StatusParser.h"

namespace {

using State = StatusParseResult::ServerState;

const QString heading1 =
    QStringLiteral("num score ping name             idle address                port  rate");
const QString heading2 =
    QStringLiteral("--- ----- ---- ---------------- ---- ---------------------- ----- -----");

const QString workedExample =
    QStringLiteral("map: dm/MP_Stadt_DM\n"
                   "num score ping name             idle address                port  rate\n"
                   "--- ----- ---- ---------------- ---- ---------------------- ----- -----\n"
                   "  0    12   48 Sniper                0 192.0.2.10:12203        411   500\n"
                   "  1    20   95 Medic                50 198.51.100.7:1024       822   500\n"
                   "  2    12   60 Rookie                0 203.0.113.99:12203       77   500\n"
                   "  3     5    0 Bot_Alpha             0                   bot     0     0\n"
                   "\n");

// A 72-character status line with the columns where the server prints them.
QString playerLine(const QString& number, const QString& score, const QString& name, const QString& address) {
    return number.rightJustified(3) + u' ' + score.rightJustified(5) + QStringLiteral("   50 ") +
           name.leftJustified(16) + QStringLiteral("    0 ") + address.leftJustified(23) +
           QStringLiteral("   411   500");
}

QString block(const QStringList& playerLines, const QString& map = QStringLiteral("dm/mohdm1")) {
    QString text = QStringLiteral("map: ") + map + u'\n' + heading1 + u'\n' + heading2 + u'\n';
    for (const QString& line : playerLines)
        text += line + u'\n';
    return text + u'\n';
}

// Each record as its five fields between bars, exactly as held.
QStringList rendered(const QList<PlayerRecord>& records) {
    QStringList rows;
    for (const PlayerRecord& r : records)
        rows.append(QStringLiteral("|%1|%2|%3|%4|%5|").arg(r.number, r.ping, r.score, r.name, r.address));
    return rows;
}

} // namespace

class TestStatusParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedExampleGivesFourRecords() {
        const StatusParseResult result =
            StatusParser::parse(QStringLiteral("chatter before\nmap: dm/old\nmore\n") + workedExample);
        QVERIFY(result.blockFound);
        QCOMPARE(result.serverState, State::Running);
        QCOMPARE(result.map, QStringLiteral("dm/MP_Stadt_DM"));
        QCOMPARE(rendered(result.records), (QStringList{
                                               "|  1|  95|   20|Medic           |198.51.100.7|",
                                               "|  2|  60|   12|Rookie          |203.0.113.99|",
                                               "|  0|  48|   12|Sniper          |192.0.2.10|",
                                               "|  3|bot|    5|Bot_Alpha       |IP Error|",
                                           }));
        QCOMPARE(result.players, 3);
        QCOMPARE(result.bots, 1);
        QCOMPARE(result.countText(), QStringLiteral("3 player(s) and 1 bot(s)"));
        QCOMPARE(result.records.size(), 4);
    }

    void consoleCases_data() {
        QTest::addColumn<QString>("console");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QStringList>("records");

        const QString sniper = playerLine("0", "12", "Sniper", "192.0.2.10:12203");
        const QString medic = playerLine("1", "20", "Medic", "198.51.100.7:1024");
        const QStringList none;

        QTest::newRow("no player lines") << block({}) << int(State::Running) << true << "dm/mohdm1" << none;
        QTest::newRow("answer not finished")
            << QStringLiteral("map: dm/mohdm1\n") + heading1 + u'\n' + heading2 + u'\n' + sniper
            << int(State::Running) << false << "" << none;
        QTest::newRow("map line is the last line")
            << workedExample + QStringLiteral("map: dm/mohdm2") << int(State::Running) << false << "" << none;
        QTest::newRow("answer stops after a line feed")
            << QStringLiteral("map: dm/mohdm1\n") + heading1 + u'\n' + heading2 + u'\n' + sniper + u'\n'
            << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  0|  50|   12|Sniper          |192.0.2.10|"};
        QTest::newRow("short line inside the block")
            << block({sniper, QStringLiteral("a chat line of thirty chars..."), medic}) << int(State::Running)
            << false << "" << none;
        QTest::newRow("empty line before the headings")
            << workedExample + QStringLiteral("map: dm/mohdm2\n\n") << int(State::Running) << false << ""
            << none;
        QTest::newRow("not running after an older block")
            << block({sniper}) + QStringLiteral("Server is not running.\n") << int(State::Running) << true
            << "dm/mohdm1" << QStringList{"|  0|  50|   12|Sniper          |192.0.2.10|"};
        QTest::newRow("not running and no block") << QStringLiteral("loading...\nServer is not running.\n")
                                                  << int(State::NotRunning) << false << "" << none;
        QTest::newRow("nothing known")
            << QStringLiteral("hello\n\nworld") << int(State::Unchanged) << false << "" << none;
        QTest::newRow("empty console") << QString() << int(State::Unchanged) << false << "" << none;
        QTest::newRow("chat after the block")
            << block({sniper}) + QStringLiteral("Medic: gg\nshort\n") << int(State::Running) << true
            << "dm/mohdm1" << QStringList{"|  0|  50|   12|Sniper          |192.0.2.10|"};
        QTest::newRow("73 characters with bot is a player")
            << block({QStringLiteral(
                   "  3     5    0 Bot_Alpha             0                   bot     0     00")})
            << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  3|   0|    5|Bot_Alpha        |IP Error|"};
        QTest::newRow("address without a colon")
            << block({playerLine("4", "1", "Ghost", "nowhere")}) << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  4|  50|    1|Ghost           |IP Error|"};
        QTest::newRow("no space before the colon")
            << block({QStringLiteral("  5     2   30 ") + QString(30, u'A') + QStringLiteral(":12203") +
                      QString(21, u' ')})
            << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  5|  30|    2|" + QString(16, u'A') + "|0.0.0.0|"};
        QTest::newRow("map name holding a colon and space")
            << block({}, QStringLiteral("dm/a: b")) << int(State::Running) << true << "dm/a" << none;
        QTest::newRow("equal scores, later line first")
            << block({playerLine("0", "7", "A", "192.0.2.1:1"), playerLine("1", "7", "B", "192.0.2.2:1"),
                      playerLine("2", "7", "C", "192.0.2.3:1")})
            << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  2|  50|    7|C               |192.0.2.3|",
                           "|  1|  50|    7|B               |192.0.2.2|",
                           "|  0|  50|    7|A               |192.0.2.1|"};
        QTest::newRow("negative score below zero")
            << block(
                   {playerLine("0", "-2", "Neg", "192.0.2.1:1"), playerLine("1", "0", "Zero", "192.0.2.2:1")})
            << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  1|  50|    0|Zero            |192.0.2.2|",
                           "|  0|  50|   -2|Neg             |192.0.2.1|"};
        // Lines too short for the name column keep their other fields and do not cost the block.
        QTest::newRow("31 to 55 characters")
            << block({QStringLiteral("  6     9   40 Shorty 192.0.2.77:5"), QString(31, u'x'),
                      QStringLiteral("  7     3   10 ") + QString(41, u'-'), sniper})
            << int(State::Running) << true << "dm/mohdm1"
            << QStringList{"|  0|  50|   12|Sniper          |192.0.2.10|", "|  6|  40|    9||192.0.2.77|",
                           "|  7|  10|    3||IP Error|", "|xxx|xxxx|xxxxx||IP Error|"};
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
        QCOMPARE(int(result.serverState), state);
        QCOMPARE(result.blockFound, found);
        if (!found)
            return;
        QCOMPARE(result.map, map);
        QCOMPARE(rendered(result.records), records);
        QCOMPARE(result.players + result.bots, records.size());
    }

    void emptyBlockCountsNobody() {
        const StatusParseResult result = StatusParser::parse(block({}));
        QCOMPARE(result.countText(), QStringLiteral("0 player(s) and 0 bot(s)"));
    }

    // The name column is n - 56 characters long, so it appears at 57 and grows with the line.
    void nameColumnLength_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("nameLength");
        QTest::newRow("31") << 31 << 0;
        QTest::newRow("56") << 56 << 0;
        QTest::newRow("57") << 57 << 1;
        QTest::newRow("72") << 72 << 16;
        QTest::newRow("200") << 200 << 144;
    }
    void nameColumnLength() {
        QFETCH(int, length);
        QFETCH(int, nameLength);
        const PlayerRecord record = StatusParser::parsePlayerLine(QString(length, u'n'));
        QCOMPARE(record.name.size(), nameLength);
        QCOMPARE(record.number, QStringLiteral("nnn"));
    }

    // The one-by-one insertion and the parse's ordering agree.
    void insertionOrder() {
        QList<PlayerRecord> records;
        const QStringList scores{"  3", "  7", " -1", "  7", "  3", "  0", " 12"};
        for (qsizetype i = 0; i < scores.size(); ++i)
            StatusParser::insertRecord(records, PlayerRecord{QString::number(i), {}, scores.at(i), {}, {}});
        QStringList order;
        for (const PlayerRecord& r : records)
            order.append(r.number);
        QCOMPARE(order, (QStringList{"6", "3", "1", "4", "0", "5", "2"}));

        QStringList lines;
        for (qsizetype i = 0; i < scores.size(); ++i)
            lines.append(playerLine(QString::number(i), scores.at(i), "P", "192.0.2.1:1"));
        QStringList parsedOrder;
        for (const PlayerRecord& r : StatusParser::parse(block(lines)).records)
            parsedOrder.append(r.number.trimmed());
        QCOMPARE(parsedOrder, order);
    }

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
        while (text.size() < 2'000'000)
            text += playerLine("1", QString::number(text.size() % 97), "Load", "192.0.2.1:1") + u'\n';
        text += u'\n';
        QElapsedTimer timer;
        timer.start();
        const StatusParseResult result = StatusParser::parse(text);
        QVERIFY(result.blockFound);
        QVERIFY(result.records.size() > 20000);
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    }
};

int runStatusParserTests(int argc, char** argv) {
    TestStatusParser test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_status_parser.moc"
