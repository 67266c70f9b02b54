#include <QTest>
#include <atomic>
#include <thread>

#include "AdminTests.h"
#include "admin/PlayerList.h"

namespace {

// A list whose every record carries the same generation in each field, so a reader can tell a
// whole list from one mixed out of two.
QList<PlayerRecord> generation(int value, int size) {
    const QString text = QString::number(value);
    QList<PlayerRecord> records;
    for (int i = 0; i < size; ++i)
        records.append({text, text, text, text, text});
    return records;
}

} // namespace

class TestPlayerList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAndMarks() {
        PlayerList list;
        QCOMPARE(list.size(), 0);
        QVERIFY(!list.at(0).has_value());
        QVERIFY(!list.setName(0, "x"));

        const QList<PlayerRecord> records{{"  0", "  48", "   12", "Sniper", "192.0.2.10"},
                                          {"  3", "bot", "    5", "Bot", "IP Error"}};
        list.replace(records);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.copy(), records);
        QCOMPARE(list.at(1), std::optional<PlayerRecord>(records.at(1)));
        QVERIFY(!list.at(2).has_value());
        QVERIFY(!list.at(-1).has_value());

        QVERIFY(list.setName(0, "------- KICKED!"));
        QCOMPARE(list.at(0)->name, QStringLiteral("------- KICKED!"));
        QCOMPARE(records.at(0).name, QStringLiteral("Sniper")); // copies are not shared

        // Once the poll has put another record at the row, a stale mark is refused.
        QVERIFY(!list.replaceName(1, records.at(0), "--- AUTOKICKED!"));
        QCOMPARE(list.at(1)->name, QStringLiteral("Bot"));
        QVERIFY(list.replaceName(1, records.at(1), "--- AUTOKICKED!"));
        QCOMPARE(list.at(1)->name, QStringLiteral("--- AUTOKICKED!"));

        list.clear();
        QCOMPARE(list.size(), 0);
    }

    // The poll replaces the list on one thread while the table reads it on another: every copy
    // is one whole list.
    void readersNeverSeeAHalfBuiltList() {
        PlayerList list;
        list.replace(generation(0, 8));
        std::atomic<bool> done = false;
        std::thread poller([&] {
            for (int g = 1; g <= 3000; ++g) {
                list.replace(generation(g, 1 + g % 16));
                list.setName(0, QString::number(g));
            }
            done = true;
        });
        int mixed = 0;
        while (!done) {
            const QList<PlayerRecord> copy = list.copy();
            for (const PlayerRecord& r : copy)
                if (r.number != copy.first().number || r.address != r.number)
                    ++mixed;
            if (const auto row = list.at(1))
                if (row->number != row->score)
                    ++mixed;
        }
        poller.join();
        QCOMPARE(mixed, 0);
    }
};

int runPlayerListTests(int argc, char** argv) {
    TestPlayerList test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_player_list.moc"
