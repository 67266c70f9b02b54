/*
 * Checks the chat lines that leadMessages() builds from a poll's player records. Each table row
 * gives the players as short text, rows() turns it into records, and the returned commands are
 * compared as an ordered list, the leaders' line first. The last test puts special characters into
 * the names after the records are built.
 */
#include <QTest>

#include "AdminTests.h"
#include "admin/LeadMessages.h"

namespace {

// "A 10, B 10, C 4" as records in that order.
QList<PlayerRecord> rows(const QString& description) {
    QList<PlayerRecord> records;
    for (const QString& row : description.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        // The last blank splits the name from the score, so names may hold blanks: "-------
        // KICKED! 1" gives the name "------- KICKED!" and the score 1, padded to five characters.
        const qsizetype space = row.lastIndexOf(u' ');
        records.append({"  0", "  50", row.mid(space + 1).rightJustified(5), row.left(space), "192.0.2.1"});
    }
    return records;
}

} // namespace

class TestLeadMessages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void announcements_data() {
        QTest::addColumn<QString>("players");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("nobody") << "" << QStringList{};
        QTest::newRow("one player") << "A 7" << QStringList{};
        QTest::newRow("all tied") << "A 5, B 5, C 5" << QStringList{};
        QTest::newRow("two players") << "A 3, B 1"
                                     << QStringList{"say \"---- A is in the lead with 3 kills!!\"",
                                                    "say \"---- B is last with 1 kills...\""};
        // Leaders are joined in list order, but the last group starts with the list's final record
        // and then goes on in list order: C, D reads "D & C", and C, D, E in the three-last row
        // reads "E & C & D".
        QTest::newRow("two leaders, two last")
            << "A 10, B 10, C 4, D 4"
            << QStringList{"say \"---- A & B are leading with 10 kills.\"",
                           "say \"---- D & C are behind with 4 kills...\""};
        // A group of four is not announced, but the other group still is: four leaders leave just
        // the line about E.
        QTest::newRow("four leaders")
            << "A 10, B 10, C 10, D 10, E 5" << QStringList{"say \"---- E is last with 5 kills...\""};
        QTest::newRow("three leaders, four last")
            << "A 9, B 9, C 9, D 1, E 1, F 1, G 1"
            << QStringList{"say \"---- A & B & C are leading with 9 kills.\""};
        QTest::newRow("three last") << "A 9, B 4, C 2, D 2, E 2"
                                    << QStringList{"say \"---- A is in the lead with 9 kills!!\"",
                                                   "say \"---- E & C & D are behind with 2 kills...\""};
        QTest::newRow("negative last") << "A 0, B -2"
                                       << QStringList{"say \"---- A is in the lead with 0 kills!!\"",
                                                      "say \"---- B is last with -2 kills...\""};
        QTest::newRow("padding dropped, leading blanks kept")
            << "Sniper           12,  Medic           3"
            << QStringList{"say \"---- Sniper is in the lead with 12 kills!!\"",
                           "say \"----  Medic is last with 3 kills...\""};
        // A row kicked in the same poll is gone from the scores, whatever its marker says.
        QTest::newRow("kicked rows skipped")
            << "--- AUTOKICKED! 12, Sniper 12, ------- KICKED! 1, Medic 3"
            << QStringList{"say \"---- Sniper is in the lead with 12 kills!!\"",
                           "say \"---- Medic is last with 3 kills...\""};
        QTest::newRow("only kicked rows") << "--- AUTOKICKED! 12, ------- KICKED! 1" << QStringList{};
        QTest::newRow("comment marks and quotes in names")
            << "//x 4, \"y;z 1"
            << QStringList{"say \"---- //x is in the lead with 4 kills!!\"",
                           "say \"---- yz is last with 1 kills...\""};
        // A name such as %2 must come out as it stands; filling a template with one QString::arg()
        // call after another would replace a marker inside a name already put in.
        QTest::newRow("format markers in names")
            << "%2 4, %1 1"
            << QStringList{"say \"---- %2 is in the lead with 4 kills!!\"",
                           "say \"---- %1 is last with 1 kills...\""};
    }
    void announcements() {
        QFETCH(QString, players);
        QFETCH(QStringList, lines);
        QCOMPARE(leadMessages(rows(players)), lines);
    }

    void namesCannotBreakTheLine() {
        QList<PlayerRecord> records = rows("A 3, B 1");
        // The semicolon, both line ends and U+2028 all vanish; a line end left in would split the
        // command in two.
        records[0].name = QStringLiteral("Evil;quit\nX\r\u2028");
        records[1].name = QStringLiteral("Ok;;");
        QCOMPARE(leadMessages(records), (QStringList{"say \"---- EvilquitX is in the lead with 3 kills!!\"",
                                                     "say \"---- Ok is last with 1 kills...\""}));
    }
};

int runLeadMessageTests(int argc, char** argv) {
    TestLeadMessages test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_lead_messages.moc"
