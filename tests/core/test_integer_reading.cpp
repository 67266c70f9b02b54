/*
 * Runs readInteger over a table of texts: leading blanks and a sign are accepted, text after the
 * digits is ignored, and a text without a number gives 0.
 */
#include <QTest>

#include "settings/IntegerReading.h"

class TestIntegerReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "12203" << 12203;
        QTest::newRow("leading blanks") << "   42" << 42;
        QTest::newRow("leading zero") << "08" << 8;
        QTest::newRow("sign") << "-2" << -2;
        QTest::newRow("plus") << "+7" << 7;
        QTest::newRow("trailing text") << "16 bots" << 16;
        QTest::newRow("no number") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks only") << "   " << 0;
        QTest::newRow("sign only") << "-" << 0;
        // Eleven nines do not fit in an int; this row and the next expect the nearest limit, not a
        // wrapped value.
        QTest::newRow("too large") << "99999999999" << INT_MAX;
        QTest::newRow("too small") << "-99999999999" << INT_MIN;
    }
    void reads() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(readInteger(text), value);
    }
};

QTEST_GUILESS_MAIN(TestIntegerReading)
#include "test_integer_reading.moc"
