/*
 * Follows a ban from the typed text to the console line: parsing to a canonical address, refusing
 * bad or repeated entries, matching players, saving and loading, and the lines and table rows made
 * from the entries. Matching and parsing are driven by rows of data; the other tests build their
 * entries by hand and compare what the ban code returns. Times are counted from one fixed instant,
 * which is also passed in as the present where a load needs one, so the results do not depend on
 * the day of the run.
 */
#include <QTest>
#include <QTimeZone>

#include "admin/EngineBans.h"
#include "admin/KickCommands.h"
#include "admin/SayLine.h"
#include "bans/BanAddress.h"
#include "bans/BanEntries.h"
#include "bans/BanMatcher.h"
#include "bans/BanTable.h"
#include "settings/ConfigDocument.h"
#include "settings/LoadedDocument.h"
#include "settings/SettingsDefaults.h"

namespace {

// Whole seconds in UTC: entries keep no milliseconds, so a finer time would not compare equal
// after add().
const QDateTime made = QDateTime(QDate(2027, 1, 2), QTime(20, 15, 30), QTimeZone::utc());

// Adds permanent bans. The result of add() is not looked at here, so a refused or repeated address
// would just be absent; matching() compares the sizes to notice that.
BanEntries entriesOf(const QStringList& addresses) {
    BanEntries entries;
    for (const QString& address : addresses)
        entries.add(address, QStringLiteral("reason of ") + address, made, QStringLiteral("Vellamy"));
    return entries;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data has filled
// in.
class TestBanEntries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What a player's address is matched against: ranges at their edges, IPv6, and an IPv4 client
    // that the engine shows as IPv6.
    void matching_data() {
        QTest::addColumn<QStringList>("bans");
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("matched"); // the ban's address; empty for none
        // The last address lies inside the /32 before it, so two of these bans can hold the same
        // player.
        const QStringList ranges{"10.1.2.0/24", "172.16.0.0/12", "192.0.2.7", "2001:db8::/32",
                                 "2001:db8:1::5"};
        // The engine's text carries the client's port, which plays no part in the match.
        QTest::newRow("one address, exactly") << ranges << "192.0.2.7:12203"
                                              << "192.0.2.7";
        QTest::newRow("one address, its neighbour") << ranges << "192.0.2.8:12203"
                                                    << "";
        QTest::newRow("first of a /24") << ranges << "10.1.2.0:1"
                                        << "10.1.2.0/24";
        QTest::newRow("last of a /24") << ranges << "10.1.2.255:1"
                                       << "10.1.2.0/24";
        QTest::newRow("just past a /24") << ranges << "10.1.3.0:1"
                                         << "";
        QTest::newRow("just before a /24") << ranges << "10.1.1.255:1"
                                           << "";
        QTest::newRow("last of a /12") << ranges << "172.31.255.255:1"
                                       << "172.16.0.0/12";
        QTest::newRow("just past a /12") << ranges << "172.32.0.0:1"
                                         << "";
        // Thirty-two bits are the first two groups, 2001:db8; the third group may be anything,
        // even ffff.
        QTest::newRow("IPv6 in a /32") << ranges << "[2001:db8:ffff::1]:12203"
                                       << "2001:db8::/32";
        QTest::newRow("IPv6 past a /32") << ranges << "[2001:db9::1]:12203"
                                         << "";
        // Both the /32 and the single address hold this player. The ban expected is the /32, the
        // wider one and also the earlier in the list.
        QTest::newRow("IPv6 /128 within a wider ban") << ranges << "[2001:db8:1::5]:1"
                                                      << "2001:db8::/32";
        // The same player with the wider ban taken away, so the single IPv6 address has to match
        // by itself.
        QTest::newRow("IPv6 /128 alone") << QStringList{"2001:db8:1::5"} << "[2001:db8:1::5]:1"
                                         << "2001:db8:1::5";
        QTest::newRow("IPv6 /128, next address") << QStringList{"2001:db8:1::5"} << "[2001:db8:1::6]:1"
                                                 << "";
        QTest::newRow("v4-mapped client, IPv4 ban") << ranges << "[::ffff:10.1.2.9]:12203"
                                                    << "10.1.2.0/24";
        // The mapped prefix takes 96 bits, so /120 becomes 120 - 96 = /24, and the entry is kept
        // in its IPv4 form.
        QTest::newRow("v4-mapped ban, IPv4 client")
            << QStringList{"::ffff:198.51.100.0/120"} << "198.51.100.77:1"
            << "198.51.100.0/24";
        // Both begin with the byte 0x0a, as 10 and as a00 show, so comparing the leading 8 bits
        // without the address family would match wrongly.
        QTest::newRow("an IPv4 range is no IPv6 one") << QStringList{"10.0.0.0/8"} << "[a00::1]:1"
                                                      << "";
        // Neither this text nor the next holds an address; such a player matches no ban.
        QTest::newRow("a bot") << ranges << "bot"
                               << "";
        QTest::newRow("a failed parse") << ranges << "IP Error"
                                        << "";
    }
    void matching() {
        QFETCH(QStringList, bans);
        QFETCH(QString, player);
        QFETCH(QString, matched);
        const BanEntries entries = entriesOf(bans);
        // Every address of the row must have been accepted, otherwise an expected "no match" could
        // come from a ban that was never added.
        QCOMPARE(entries.size(), bans.size());
        const BanMatcher matcher(entries);
        const BanEntry* ban = matcher.matchPlayer(player);
        // A null pointer means that no ban holds the player, and is compared as the empty string.
        QCOMPARE(ban ? ban->address : QString(), matched);
        if (ban)
            QCOMPARE(ban->reason.startsWith(QLatin1String("reason of ")), true);
    }

    // What the administrator types or pastes, and its canonical form; or the start of the refusal.
    void parsing_data() {
        // A row expects either an address or a refusal; the other column stays empty.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("an address") << "192.0.2.7"
                                    << "192.0.2.7"
                                    << "";
        QTest::newRow("pasted with blanks") << "  192.0.2.7 \t"
                                            << "192.0.2.7"
                                            << "";
        // A ban is on the address, whatever port the client used, so a pasted port is dropped.
        QTest::newRow("with its port") << "192.0.2.7:12203"
                                       << "192.0.2.7"
                                       << "";
        QTest::newRow("/32 is one address") << "192.0.2.7/32"
                                            << "192.0.2.7"
                                            << "";
        // 24 bits leave the last octet free, so its 3 becomes 0. Different spellings of one range
        // thus give the same text, which is how duplicates are found.
        QTest::newRow("host bits cleared") << "10.1.2.3/24"
                                           << "10.1.2.0/24"
                                           << "";
        QTest::newRow("/8") << "10.0.0.0/8"
                            << "10.0.0.0/8"
                            << "";
        // The canonical form is in lower case, without brackets and without the port.
        QTest::newRow("IPv6 in capitals, brackets, port") << "[2001:DB8::1]:12203"
                                                          << "2001:db8::1"
                                                          << "";
        QTest::newRow("IPv6 /128") << "2001:db8::1/128"
                                   << "2001:db8::1"
                                   << "";
        // The third group, ab, lies beyond the first 32 bits and is cleared.
        QTest::newRow("IPv6 /32") << "2001:db8:ab::/32"
                                  << "2001:db8::/32"
                                  << "";
        QTest::newRow("v4-mapped") << "::ffff:192.0.2.7"
                                   << "192.0.2.7"
                                   << "";
        // IPv4 ranges are accepted from /8 to /32. This row and the next two try 0, 7 and 33, the
        // last two being one step outside either end.
        QTest::newRow("/0")
            << "0.0.0.0/0"
            << ""
            << "\"0.0.0.0/0\" is no range that can be banned: an IPv4 range has 8 to 32 bits.";
        QTest::newRow("/7")
            << "10.0.0.0/7"
            << ""
            << "\"10.0.0.0/7\" is no range that can be banned: an IPv4 range has 8 to 32 bits.";
        QTest::newRow("/33")
            << "1.2.3.4/33"
            << ""
            << "\"1.2.3.4/33\" is no range that can be banned: an IPv4 range has 8 to 32 bits.";
        // IPv6 has limits of its own, /32 to /128, so 31 and 129 are the nearest refused values.
        QTest::newRow("::/0") << "::/0"
                              << ""
                              << "\"::/0\" is no range that can be banned: an IPv6 range has 32 to 128 bits.";
        QTest::newRow("IPv6 /31")
            << "2001:db8::/31"
            << ""
            << "\"2001:db8::/31\" is no range that can be banned: an IPv6 range has 32 to 128 bits.";
        QTest::newRow("/129")
            << "2001:db8::/129"
            << ""
            << "\"2001:db8::/129\" is no range that can be banned: an IPv6 range has 32 to 128 bits.";
        // A slash has to be followed by a number; the text is not taken as the single address
        // before it.
        QTest::newRow("no bits") << "1.2.3.4/"
                                 << ""
                                 << "\"1.2.3.4/\" is no IP address";
        QTest::newRow("bits in words") << "1.2.3.4/twenty"
                                       << ""
                                       << "\"1.2.3.4/twenty\" is no IP address";
        QTest::newRow("an octet too large") << "1.2.3.256"
                                            << ""
                                            << "\"1.2.3.256\" is no IP address";
        QTest::newRow("garbage") << "ban him"
                                 << ""
                                 << "\"ban him\" is no IP address";
        // Empty input gets a request to enter something instead of the message for a malformed
        // address.
        QTest::newRow("empty") << ""
                               << ""
                               << "Enter the address to ban";
        QTest::newRow("this computer") << "127.0.0.1"
                                       << ""
                                       << "127.0.0.1 holds 127.0.0.1, the address of this computer itself.";
        // The test is whether the range holds the loopback address, not whether it equals it, so
        // the whole /8 is refused as well.
        QTest::newRow("a range with this computer") << "127.0.0.0/8"
                                                    << ""
                                                    << "127.0.0.0/8 holds 127.0.0.1";
        QTest::newRow("IPv6 loopback") << "::1"
                                       << ""
                                       << "::1 holds ::1";
        QTest::newRow("nobody") << "0.0.0.0"
                                << ""
                                << "0.0.0.0 is the address of no computer.";
        QTest::newRow("everybody") << "255.255.255.255"
                                   << ""
                                   << "255.255.255.255 is the address of every computer";
    }
    void parsing() {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QFETCH(QString, refusal);
        const BanAddress::Parsed parsed = BanAddress::parse(typed);
        QCOMPARE(parsed.address ? parsed.address->text() : QString(), address);
        // A refusal is compared by its start only. An expected success needs its own branch, since
        // every text starts with the empty string and an unwanted error would pass.
        QVERIFY2(refusal.isEmpty() ? parsed.error.isEmpty() : parsed.error.startsWith(refusal),
                 qPrintable(parsed.error));
    }

    void addingChecksTheEntry() {
        // The steps share one list: after the first entry each refused add must leave it as it
        // was, which the size of 1 checks further down.
        BanEntries entries;
        // Both the time made and the end carry 678 ms here, and the stored entry is expected with
        // both cut to the whole second.
        const QDateTime withMilliseconds = made.addMSecs(678);
        const BanEntries::Added added =
            entries.add(QStringLiteral("10.1.2.3/24"), QStringLiteral("wall hack"), withMilliseconds,
                        QStringLiteral("Vellamy"), withMilliseconds.addDays(1));
        QCOMPARE(added.result, BanEntries::AddResult::Added);
        QCOMPARE(added.entry, (BanEntry{"10.1.2.0/24", "wall hack", made, "Vellamy", made.addDays(1)}));
        QCOMPARE(entries.add(QStringLiteral("10.1.2.77/24"), QString(), made, QString()).result,
                 BanEntries::AddResult::AlreadyBanned);
        // One character over the limit of 127.
        const BanEntries::Added tooLong =
            entries.add(QStringLiteral("192.0.2.7"), QString(128, u'r'), made, {});
        QCOMPARE(tooLong.result, BanEntries::AddResult::ReasonTooLong);
        QCOMPARE(tooLong.error,
                 QStringLiteral("The reason is 128 characters long; the server keeps at most 127."));
        QCOMPARE(entries.add(QStringLiteral("1.2.3.4/33"), QString(), made, {}).result,
                 BanEntries::AddResult::BadAddress);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.remove(QStringLiteral("10.1.2.9/24"))->address, QStringLiteral("10.1.2.0/24"));
        QVERIFY(entries.isEmpty());
    }

    // The document keeps every entry whole, and still gives an older version its plain list.
    void documentRoundTrip() {
        // The four entries differ in what could be lost on the way: quotes, a comment sign and a
        // non-ASCII letter in a reason, an empty reason, the automatic author, an IPv6 range and
        // ends near and far.
        ServerSettings saved = newConfiguration(QStringLiteral("secret"));
        BanEntries& bans = saved.banEntries;
        bans.add(QStringLiteral("192.0.2.7"), QStringLiteral("aimbot \"pro\"; // é"), made,
                 QStringLiteral("Vellamy"));
        bans.add(QStringLiteral("10.1.2.0/24"), QString(), made, BanEntry::autoBanAuthor(), made.addDays(30));
        bans.add(QStringLiteral("2001:db8::/32"), QStringLiteral("spam"), made.addSecs(5),
                 QStringLiteral("Ann"), made.addSecs(3600));
        // Ends 60 seconds after it was made; the two loads below fall on either side of that
        // moment.
        bans.add(QStringLiteral("198.51.100.1"), QStringLiteral("old"), made, QStringLiteral("Vellamy"),
                 made.addSecs(60));
        QCOMPARE(bans.size(), 4);
        const QByteArray bytes = configDocumentBytes(saved, QStringLiteral("1.5"));

        // What an older version reads: the plain list of single IPv4 addresses.
        const std::optional<LoadedDocument> loaded = readConfigDocument(bytes);
        // QVERIFY returns from the test on failure, so the optional is not read when it is empty.
        QVERIFY(loaded);
        // The /24 and the IPv6 range are left out because the plain list cannot express them. The
        // ban with an end is in it, but as a bare address.
        QCOMPARE(loaded->stringArray(QStringLiteral("banList")), QStringList({"192.0.2.7", "198.51.100.1"}));

        // Read back before any ban has ended: the same entries.
        ServerSettings read = newConfiguration(QStringLiteral("other"));
        // The last argument stands for the present: at 59 seconds the one-minute ban still has a
        // second to run.
        applyDocument(*loaded, read, 6, made.addSecs(59));
        QCOMPARE(read.banEntries, saved.banEntries);
        // A minute later the ban of a minute has ended and is dropped at the load.
        applyDocument(*loaded, read, 6, made.addSecs(60));
        // A ban whose end equals the present counts as ended. The load also replaces the entries
        // already in read: three remain, not the earlier four and three more.
        QCOMPARE(read.banEntries.addresses(), QStringList({"192.0.2.7", "10.1.2.0/24", "2001:db8::/32"}));
    }

    // A document of an older version has the plain list only: permanent bans without a reason.
    void olderDocumentGivesPermanentEntries() {
        // Builds an older document by saving a current one and cutting the full entries out of its
        // bytes, so that only the plain list remains to be read.
        ServerSettings older = newConfiguration(QStringLiteral("secret"));
        older.adminName = QStringLiteral("Old Admin");
        older.banEntries =
            BanEntries::fromPlainAddresses({"192.0.2.7", "203.0.113.5"}, QDateTime(), QString());
        QByteArray bytes = configDocumentBytes(older, QStringLiteral("1.4"));
        const qsizetype at = bytes.indexOf("<key>banEntries</key>");
        QVERIFY(at > 0);
        // remove() takes a position and a count. The end of the closing tag is its position plus
        // its length; subtracting at turns that into the count, so key and array go together.
        bytes.remove(at, bytes.indexOf("</array>", at) + int(qstrlen("</array>")) - at);
        QVERIFY(!bytes.contains("banEntries"));

        ServerSettings read = newConfiguration(QStringLiteral("other"));
        applyDocument(*readConfigDocument(bytes), read, 6, made);
        // The plain list has neither time nor author, so the load fills them in: the moment of
        // loading, and the administrator's name from the document.
        QCOMPARE(read.banEntries,
                 BanEntries(QList<BanEntry>{{"192.0.2.7", "", made, "Old Admin", std::nullopt},
                                            {"203.0.113.5", "", made, "Old Admin", std::nullopt}}));
    }

    // A reason reaches the engine in quotes as a say line's text does: no quote of its own, a line
    // break a space, so ";" and "//" stay text.
    void engineLines() {
        // Carries a quote pair, a semicolon, a comment sign and a two-character line break; the
        // "\r\n" has to become one space, not two.
        const BanEntry entry{"10.1.2.0/24", "aim\"bot\"; next // more\r\nlines", made, "Vellamy",
                             std::nullopt};
        QCOMPARE(EngineBans::banLine(entry),
                 QStringLiteral("banaddr 10.1.2.0/24 \"aimbot; next // more lines\""));
        // Once its quote is taken out this reason is nothing but blanks, so the line ends after
        // the address, without an empty pair of quotes.
        QCOMPARE(EngineBans::banLine({"2001:db8::1", " \" ", made, {}, {}}),
                 QStringLiteral("banaddr 2001:db8::1"));
        QCOMPARE(EngineBans::unbanLine(QStringLiteral("2001:db8::/32")),
                 QStringLiteral("bandel 2001:db8::/32"));

        // The columns are padded as in a status table, so the client number has to be trimmed
        // before it goes into a command. The semicolon in the name is dropped from the say lines,
        // while one in a reason is kept.
        const PlayerRecord medic{"  1", "  95", "   20", "Medic;", "[::ffff:10.1.2.9]:12203"};
        QCOMPARE(
            KickCommands::kickLines(medic, QStringLiteral("cheat\"ing"), true),
            (QStringList{"clientkick 1 \"cheating\"", "say \"---- The admin is kicking Medic: cheating\""}));
        // With the last argument false the kick command carries the client number alone.
        QCOMPARE(KickCommands::kickLines(medic, QStringLiteral("cheating"), false).first(), "clientkick 1");
        const QList<KickCommands::AutoKick> kicks =
            KickCommands::autoKicks(BanMatcher(BanEntries({entry})), {medic}, true);
        QCOMPARE(kicks.size(), 1);
        QCOMPARE(
            kicks.first().lines,
            (QStringList{"clientkick 1 \"aimbot; next // more lines\"",
                         "say \"---- Medic is AUTO-KICKED because [::ffff:10.1.2.9]:12203 is a banned IP "
                         "address: aimbot; next // more lines.\""}));

        // A reason too long for one console line is cut so the line fits: the server would
        // refuse a longer ban or kick whole and leave the player in.
        const QString longReason = QString(300, u'w') + QStringLiteral("; quit");
        const QString banLong = EngineBans::banLine({"2001:db8:1234:5678::/64", longReason, made, {}, {}});
        // Equal and not merely below the limit: the reason is cut by no more than it has to be.
        QCOMPARE(banLong.size(), longestConsoleLine);
        QVERIFY(banLong.startsWith(QStringLiteral("banaddr 2001:db8:1234:5678::/64 \"www")));
        QVERIFY(banLong.endsWith(QStringLiteral("www\"")));
        // A two-digit client number takes one character more of the line, so the room left for the
        // reason has to be worked out from the actual command.
        const PlayerRecord last{" 63", "  95", "   20", "Last", "10.1.2.10:12203"};
        const QString kickLong = KickCommands::kickLines(last, longReason, true).first();
        QCOMPARE(kickLong.size(), longestConsoleLine);
        QVERIFY(kickLong.startsWith(QStringLiteral("clientkick 63 \"www")));
        QVERIFY(kickLong.endsWith(u'"'));
        const QList<KickCommands::AutoKick> longKicks = KickCommands::autoKicks(
            BanMatcher(BanEntries({{"10.1.2.0/24", longReason, made, {}, std::nullopt}})), {last}, true);
        QCOMPARE(longKicks.size(), 1);
        // An automatic kick is cut in the same way as one made by hand.
        QCOMPARE(longKicks.first().lines.first(), kickLong);
    }

    // The table: the order the bans were made, whatever the list's order; the search narrows it.
    void table() {
        // Added in the order 60, 0 and 30 seconds after made, so rows in the order of the list
        // would fail the first comparison.
        BanEntries entries;
        entries.add(QStringLiteral("2001:db8::/32"), QStringLiteral("Spam"), made.addSecs(60),
                    QStringLiteral("Ann"), made.addDays(1));
        entries.add(QStringLiteral("10.1.2.0/24"), QStringLiteral("wall hack"), made,
                    QStringLiteral("Vellamy"));
        entries.add(QStringLiteral("192.0.2.7"), QString(), made.addSecs(30), BanEntry::autoBanAuthor());
        const auto addresses = [](const QList<BanEntry>& rows) {
            QStringList shown;
            for (const BanEntry& entry : rows)
                shown << entry.address;
            return shown;
        };
        QCOMPARE(addresses(BanTable::rows(entries)),
                 QStringList({"10.1.2.0/24", "192.0.2.7", "2001:db8::/32"}));
        // The search ignores blanks around the text and the case of letters: " spam " finds the
        // reason "Spam".
        QCOMPARE(addresses(BanTable::rows(entries, QStringLiteral(" spam "))), QStringList{"2001:db8::/32"});
        // This entry has no reason and its address holds no such word, so the hit comes from the
        // author column.
        QCOMPARE(addresses(BanTable::rows(entries, QStringLiteral("AUTO"))), QStringList{"192.0.2.7"});
        QCOMPARE(addresses(BanTable::rows(entries, QStringLiteral("10.1."))), QStringList{"10.1.2.0/24"});
        QVERIFY(BanTable::rows(entries, QStringLiteral("nobody")).isEmpty());
        // The rows are sorted by time made, so the last one is the entry of 60 seconds, the only
        // one here that ends.
        const BanEntry spam = BanTable::rows(entries).last();
        QCOMPARE(BanTable::cellText(spam, BanTable::Until), banTimeText(made.addDays(1)));
        QCOMPARE(BanTable::cellText(BanTable::rows(entries).first(), BanTable::Until),
                 QStringLiteral("permanent"));
        QCOMPARE(BanTable::columnTitles(), (QStringList{"Address", "Reason", "Until", "Made", "By"}));
    }

    void durations() {
        QCOMPARE(banDurationTitles(), (QStringList{"1 hour", "1 day", "1 week", "30 days", "permanent"}));
        QCOMPARE(banEnd(made, BanDuration::OneHour), made.addSecs(3600));
        QCOMPARE(banEnd(made, BanDuration::ThirtyDays), made.addDays(30));
        // A permanent ban has no end at all, the same empty optional that entries keep, rather
        // than some date far away.
        QCOMPARE(banEnd(made, BanDuration::Permanent), std::nullopt);
        // Both a short form and a title are understood, as is the beginning "perm"; a word that is
        // no duration gives an empty optional and not a default.
        QCOMPARE(banDurationOf(u"1w"), BanDuration::OneWeek);
        QCOMPARE(banDurationOf(u"30 days"), BanDuration::ThirtyDays);
        QCOMPARE(banDurationOf(u"perm"), BanDuration::Permanent);
        QCOMPARE(banDurationOf(u"cheater"), std::nullopt);
    }
};

// Nothing here opens a window, so the tests run without a GUI application or a display.
QTEST_GUILESS_MAIN(TestBanEntries)
#include "test_ban_entries.moc"
