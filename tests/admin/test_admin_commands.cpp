/*
 * Checks the text that an admin's actions turn into: console lines, status messages, confirmations
 * and alerts, with no server involved. Player records and typed text go into free functions, and
 * what comes back is compared with literal strings, so wording, order and quoting are pinned.
 * Where a slot has a partner ending in _data, the partner fills a table and the slot runs once for
 * each row. Two concerns run through the tests: text from outside must not break out of its
 * console line or its quotes, and limits on length and number are tried on both sides of the edge.
 */
#include <QTest>

#include "AdminTests.h"
#include "admin/ConsoleCommands.h"
#include "admin/ConsoleSafeName.h"
#include "admin/KickCommands.h"
#include "admin/SayLine.h"
#include "bans/BanListString.h"

using namespace KickCommands;
using namespace ConsoleCommands;

namespace {

// Number, ping, score, name and address, padded with blanks like table columns; the tests show
// where the padding is dropped and where it stays.
const PlayerRecord sniper{"  3", "  48", "   12", "Sniper          ", "192.0.2.10"};

// The parts of an AutoKick compared below; the status colour is left out and checked on its own in
// autoKick().
struct Sent {
    int row;
    QStringList lines;
    QString status;
};

QList<Sent> sentBy(const QList<AutoKick>& kicks) {
    QList<Sent> sent;
    for (const AutoKick& kick : kicks) {
        sent.append({kick.row, kick.lines, kick.status.text});
    }
    return sent;
}

} // namespace

// The slots share no state but the constant sniper, so they can run alone or in another order.
class TestAdminCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A semicolon or a line break would end the console command the name stands in, so both are
    // dropped with nothing put in their place: ";quit;Bob;" becomes "quitBob". Blanks stay;
    // trimming is done elsewhere, as kick() shows.
    void safeNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain, padding kept") << "Sniper    "
                                             << "Sniper    ";
        QTest::newRow("semicolons") << ";quit;Bob;"
                                    << "quitBob";
        QTest::newRow("line feed and return") << "A\nB\r\nC"
                                              << "ABC";
        QTest::newRow("other vertical breaks") << QStringLiteral("A\vB\fC\u0085D\u2028E\u2029F") << "ABCDEF";
        QTest::newRow("empty") << ""
                               << "";
    }
    void safeNames() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(consoleSafeName(name), safe);
    }

    // The slot number "  3" is trimmed for clientkick, and the kick goes out before its
    // announcement. The status keeps the name's padding, unlike the say line.
    void kick() {
        // The kick right after the fresh answer that showed the player; the name without padding.
        QCOMPARE(kickLines(sniper),
                 (QStringList{"clientkick 3", "say \"---- The admin is kicking Sniper...\""}));
        QCOMPARE(kickStatus(sniper), StatusText::action("Kicked: Sniper          "));
        QCOMPARE(kickStatus(sniper).colour, StatusColour::Blue);
        // The name loses its semicolon, line feed and quote but keeps its slashes, so it comes out
        // as Evilquit//x and stays inside the quotes of the say line.
        PlayerRecord evil = sniper;
        evil.name = "Ev;il\nquit\"//x";
        evil.number = " 12";
        QCOMPARE(kickLines(evil),
                 (QStringList{"clientkick 12", "say \"---- The admin is kicking Evilquit//x...\""}));
    }

    // The confirmation and the status show the name as held, the announcement shows it trimmed.
    void ban() {
        const auto confirmation = banConfirmation(sniper);
        QVERIFY(confirmation.has_value());
        QCOMPARE(confirmation->title, QStringLiteral("This IP (192.0.2.10) will be banned"));
        QCOMPARE(confirmation->message,
                 QStringLiteral(
                     "The player is named: Sniper          \nClick OK to ban this player immediately."));
        QCOMPARE(confirmation->buttons, (QStringList{"OK", "Cancel"}));
        QCOMPARE(
            banAnnouncement(sniper),
            QStringLiteral("say \"---- Sniper is BANNED from this server by the admin and will be kicked "
                           "within 30 seconds.\""));
        QCOMPARE(banStatus(sniper), StatusText::action("BANNED: Sniper          "));

        PlayerRecord unknown = sniper;
        unknown.address = "IP Error";
        QVERIFY(!banConfirmation(unknown).has_value());
        unknown.address = "";
        QVERIFY(!banConfirmation(unknown).has_value());
        unknown.address = "0.0.0.0";
        QVERIFY(banConfirmation(unknown).has_value());
    }

    // The list is one string with a blank between addresses. The first goes in without a leading
    // blank, and an address already there is added again; BanListString::append differs in this,
    // as autoKickFromTheSharedBanList() shows.
    void appendToBanList() {
        QCOMPARE(appendBan("", "192.0.2.10"), QStringLiteral("192.0.2.10"));
        QCOMPARE(appendBan("198.51.100.7", "192.0.2.10"), QStringLiteral("198.51.100.7 192.0.2.10"));
        QCOMPARE(appendBan("192.0.2.10", "192.0.2.10"), QStringLiteral("192.0.2.10 192.0.2.10"));
    }

    void autoKick() {
        // Row and slot differ here: Medic is row 0 in slot 1, Sniper row 1 in slot 0, so mixing up
        // the two fails the checks below.
        const QList<PlayerRecord> players{{"  1", "  95", "   20", "Medic;", "192.0.2.1"},
                                          {"  0", "  48", "   12", "Sniper//\"", "192.0.2.10"},
                                          {"  7", "bot", "    5", "Bot", "IP Error"}};
        QCOMPARE(autoKicks("192.0.2.100 10.0.0.1", players).size(), 0);
        QCOMPARE(autoKicks("", players).size(), 0);

        // In list order, each player once however often the address is banned.
        const QList<Sent> sent =
            sentBy(autoKicks("192.0.2.10 203.0.113.5 192.0.2.1 192.0.2.10 192.0.2.10", players));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).row, 0);
        QCOMPARE(
            sent.at(0).lines,
            (QStringList{"clientkick 1",
                         "say \"---- Medic is AUTO-KICKED because 192.0.2.1 is a banned IP address.\""}));
        // The status keeps the semicolon, as it is not among the lines sent to the console.
        QCOMPARE(sent.at(0).status, QStringLiteral("AUTOKICKED: Medic;"));
        QCOMPARE(autoKicks("192.0.2.1", players).first().status.colour, StatusColour::Blue);
        QCOMPARE(sent.at(1).row, 1);
        QCOMPARE(
            sent.at(1).lines,
            (QStringList{"clientkick 0",
                         "say \"---- Sniper// is AUTO-KICKED because 192.0.2.10 is a banned IP address.\""}));
    }

    // A kick goes only when a fresh answer shows the same name and address in the slot.
    void staleKicks_data() {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("notRunning");
        QTest::addColumn<QList<PlayerRecord>>("fresh");
        // Empty where the kick may go ahead, otherwise the reason it was held back.
        QTest::addColumn<QString>("why");
        const QString start = QStringLiteral("The kick of Sniper (slot 3) was not sent: ");
        const PlayerRecord other{"  3", "  20", "    0", "Innocent2       ", "198.51.100.2"};
        PlayerRecord moved = sniper;
        moved.address = QStringLiteral("203.0.113.9");
        PlayerRecord repadded = sniper;
        repadded.name = QStringLiteral("Sniper");
        // Another player in slot 2, listed ahead of sniper in the first row, so the record must be
        // found by its slot number and not by its place in the answer.
        PlayerRecord neighbour = other;
        neighbour.number = QStringLiteral("  2");
        // The same player, now in slot 4. The kick was meant for slot 3, which is empty, so it
        // counts as a player who left; the kick does not follow to the new slot.
        PlayerRecord elsewhere = sniper;
        elsewhere.number = QStringLiteral("  4");
        QTest::newRow("still there") << true << false << QList<PlayerRecord>{neighbour, sniper} << QString();
        // Names are compared without padding, or a change of column width would stop a rightful
        // kick.
        QTest::newRow("other padding") << true << false << QList<PlayerRecord>{repadded} << QString();
        QTest::newRow("slot taken") << true << false << QList<PlayerRecord>{other}
                                    << start + "the slot now holds Innocent2 (198.51.100.2).";
        QTest::newRow("same name, other address") << true << false << QList<PlayerRecord>{moved}
                                                  << start + "the slot now holds Sniper (203.0.113.9).";
        QTest::newRow("left") << true << false << QList<PlayerRecord>{elsewhere}
                              << start + "the player has left.";
        QTest::newRow("no answer") << false << false << QList<PlayerRecord>{}
                                   << start + "the server did not answer \"status\".";
        // There is no player list here either; the reason that the server is not running wins over
        // the one for a missing answer.
        QTest::newRow("not running") << false << true << QList<PlayerRecord>{}
                                     << start + "the server says it is not running.";
    }
    void staleKicks() {
        QFETCH(bool, answered);
        QFETCH(bool, notRunning);
        QFETCH(QList<PlayerRecord>, fresh);
        QFETCH(QString, why);
        // An unanswered "status" goes in as nullopt, which keeps it apart from an answer that
        // lists no players.
        const std::optional<QString> found =
            staleKick(sniper, answered ? std::optional(fresh) : std::nullopt, notRunning);
        QCOMPARE(found.value_or(QString()), why);
        // value_or alone could not tell "no objection" from an objection with an empty text.
        QCOMPARE(found.has_value(), !why.isEmpty());
    }

    // The shared ban list keeps its addresses as a set through every change, for the auto-kick.
    void autoKickFromTheSharedBanList() {
        const QList<PlayerRecord> players{{"  1", "  95", "   20", "Medic", "192.0.2.1"},
                                          {"  0", "  48", "   12", "Sniper", "192.0.2.10"}};
        BanListString bans;
        QVERIFY(autoKicks(bans.entries(), players).isEmpty());
        bans.set("192.0.2.10  192.0.2.10 10.0.0.1");
        // Three addresses were written but two entries result: the set drops the repeat, and the
        // doubled blank adds no empty entry.
        QCOMPARE(bans.entries(), (QSet<QString>{"192.0.2.10", "10.0.0.1"}));
        QCOMPARE(autoKicks(bans.entries(), players).size(), 1);
        QCOMPARE(autoKicks(bans.entries(), players).first().row, 1);
        bans.append("192.0.2.1");
        // Banned again: listed once.
        bans.append("192.0.2.1");
        QCOMPARE(bans.get(), QStringLiteral("192.0.2.10  192.0.2.10 10.0.0.1 192.0.2.1"));
        QCOMPARE(autoKicks(bans.entries(), players).size(), 2);
        // Emptying the text must empty the set too, or lifted bans would go on kicking.
        bans.set("");
        QVERIFY(bans.entries().isEmpty());
    }

    void autoKickMatchesWholeAddressesOnly_data() {
        QTest::addColumn<QString>("banList");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("kicks");
        QTest::newRow("prefix entry") << "192.0.2.1"
                                      << "192.0.2.10" << 0;
        QTest::newRow("longer entry") << "192.0.2.10"
                                      << "192.0.2.1" << 0;
        QTest::newRow("exact") << "192.0.2.1"
                               << "192.0.2.1" << 1;
        QTest::newRow("IP Error needs its exact text") << "IP"
                                                       << "IP Error" << 0;
        // Splitting at a doubled blank can leave an empty piece, which must not match a player
        // whose address is empty.
        QTest::newRow("doubled space names nobody") << "192.0.2.1  192.0.2.2"
                                                    << "" << 0;
        QTest::newRow("unknown address") << "0.0.0.0"
                                         << "0.0.0.0" << 1;
    }
    void autoKickMatchesWholeAddressesOnly() {
        QFETCH(QString, banList);
        QFETCH(QString, address);
        QFETCH(int, kicks);
        QCOMPARE(autoKicks(banList, {{"  2", "  10", "    1", "P", address}}).size(), kicks);
    }

    // A leading slash marks a command: it is cut off and the rest keeps its quotes and semicolons.
    // Other text is wrapped in say and quotes, and loses its own quotes so that it cannot close
    // them early.
    void consoleField_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("command") << "/status"
                                 << "status";
        QTest::newRow("message") << "hello all"
                                 << "say \"hello all\"";
        QTest::newRow("empty") << ""
                               << "say \"\"";
        QTest::newRow("comment marks, semicolons and quotes in a message")
            << "see http://example.org; \"quoted\" //end"
            << "say \"see http://example.org; quoted //end\"";
        QTest::newRow("lone slash") << "/"
                                    << "";
        QTest::newRow("semicolon kept for the admin") << "/g_gametype 1; restart"
                                                      << "g_gametype 1; restart";
        // A break becomes one blank, "\r\n" included, so three breaks give three blanks. Names, by
        // contrast, lose their breaks with nothing put in.
        QTest::newRow("pasted lines") << "one\ntwo\r\nthree\rfour"
                                      << "say \"one two three four\"";
        // If the break stayed, quit would reach the console as a second command.
        QTest::newRow("pasted command") << "/kick 3\nquit"
                                        << "kick 3 quit";
        QTest::newRow("unicode breaks") << QStringLiteral("a\u2028b\u2029c") << "say \"a b c\"";
        QTest::newRow("a command keeps its quotes") << "/say \"hi\" // x"
                                                    << "say \"hi\" // x";
    }
    void consoleField() {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(consoleFieldLine(text), line);
        QCOMPARE(consoleFieldStatus(), StatusText::action("A message was sent by the admin."));
    }

    void sayLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "Welcome"
                               << "say \"Welcome\"";
        QTest::newRow("web address") << "*** run by MORV (http://www.example.org) ***"
                                     << "say \"*** run by MORV (http://www.example.org) ***\"";
        // Inside the quotes a semicolon is plain text, so it can stay.
        QTest::newRow("a command after a semicolon stays text") << "Hi all; echo X"
                                                                << "say \"Hi all; echo X\"";
        QTest::newRow("quotes removed") << "\"a\"\"b\" \""
                                        << "say \"ab \"";
        QTest::newRow("line breaks made spaces") << "a\r\nb\nc"
                                                 << "say \"a b c\"";
        QTest::newRow("empty") << ""
                               << "say \"\"";
    }
    void sayLines() {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(sayLine(text), line);
    }

    // A text too long for one console line is said in several, cut between words; no line with
    // its line feed is longer than the engine reads whole, and no text leaves the quotes.
    void longTextsAreSaidInSeveralLines_data() {
        // The word say, its blank and the two quotes take 6 characters, so a line holds 248 of
        // text: 6 + 248 = 254, and the line feed makes 255.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        const QString letters = QString(251, u'A');
        // A word of 251 letters has no blank to cut at, so it is cut after 248 and the last three
        // letters start the next line. That line has its own say and quotes, so what follows the
        // semicolon is said and not run.
        QTest::newRow("a command after a long word")
            << letters + " echo X;set sv_hostname PWNED"
            << QStringList{"say \"" + QString(248, u'A') + "\"", "say \"AAA echo X;set sv_hostname PWNED\""};
        // 49 words with 48 blanks between them make 196 + 48 = 244 characters; a fiftieth word
        // would make 249, one too many. The blank at the cut is dropped, the one ending the text
        // stays.
        QTest::newRow("cut between words")
            << QStringLiteral("abcd ").repeated(60)
            << QStringList{"say \"" + QStringLiteral("abcd ").repeated(48) + "abcd\"",
                           "say \"" + QStringLiteral("abcd ").repeated(11) + "\""};
        QTest::newRow("spaces at the cut dropped")
            << QString(240, u'x') + QString(20, u' ') + "tail"
            << QStringList{"say \"" + QString(240, u'x') + "\"", "say \"tail\""};
        QTest::newRow("the longest that fits one line")
            << QString(248, u'B') << QStringList{"say \"" + QString(248, u'B') + "\""};
        QTest::newRow("one more") << QString(249, u'B')
                                  << QStringList{"say \"" + QString(248, u'B') + "\"", "say \"B\""};
        // The emoji is two QChars but counts as one: 247 + 1 fills the 248. A cut by QString
        // length would fall between its two halves.
        QTest::newRow("a character beyond the basic plane is not cut in two")
            << QString(247, u'a') + QString::fromUtf8("\U0001F600") + "bb"
            << QStringList{"say \"" + QString(247, u'a') + QString::fromUtf8("\U0001F600") + "\"",
                           "say \"bb\""};
        // With its quotes the text has 304 characters and would need two lines; without them it
        // has 204 and fits one.
        QTest::newRow("quotes removed before the cut")
            << QString(200, u'q') + QString(100, u'"') + " end"
            << QStringList{"say \"" + QString(200, u'q') + " end\""};
    }
    void longTextsAreSaidInSeveralLines() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        // The slot of the same name hides the free function inside this class, hence the leading
        // colons.
        QCOMPARE(::sayLines(text), lines);
        QCOMPARE(sayLine(text), lines.join(u'\n'));
        for (const QString& line : lines) {
            // The 1 is the line feed that ends the line.
            QVERIFY(consoleLineBytes(line) + 1 <= 255);
            // A third quote would close the text early and leave the rest to be read as commands.
            QCOMPARE(line.count(u'"'), 2);
            QVERIFY(line.startsWith(QStringLiteral("say \"")) && line.endsWith(u'"'));
        }
    }

    // The slash is not sent and does not count, so 254 characters after it pass and 255 are
    // refused. A command cannot be spread over several lines as a message can, since each part
    // would run by itself.
    void longCommandsAreRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the longest command") << "/" + QString(254, u'c') << false;
        QTest::newRow("one more") << "/" + QString(255, u'c') << true;
        // In UTF-8 these 254 letters would take 508 bytes and be refused.
        QTest::newRow("accents count one each") << "/" + QString(254, QChar(0xe9)) << false;
        QTest::newRow("a long message is said, not refused") << QString(600, u'm') << false;
        // The "\r\n" becomes one blank before the count: 200 + 1 + 54 = 255, one over the limit.
        QTest::newRow("pasted lines count as the spaces they become")
            << "/" + QString(200, u'c') + "\r\n" + QString(54, u'c') << true;
    }
    void longCommandsAreRefused() {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        const ConsoleFieldCheck check = consoleFieldCheck(text);
        QCOMPARE(check.refused, refused);
        if (!refused) {
            QVERIFY(check.message.isEmpty() && check.complaint.isEmpty());
            return;
        }
        // Both refused rows come to 255 characters, which is why the number can stand in the
        // expected texts; a refused row of another length would need its own.
        QCOMPARE(check.title, QStringLiteral("Command too long"));
        QCOMPARE(check.message,
                 QStringLiteral("The command is 255 characters long, but the server reads at most "
                                "254 characters of a console line and would run the rest as a "
                                "command of its own. Nothing was sent to the server."));
        QCOMPARE(check.complaint, QStringLiteral("the command is 255 characters long, more than the 254 the "
                                                 "server reads in one line; it was not sent."));
    }

    // The announcement goes ahead of the map command, so it is said before the change begins. The
    // map name is cleaned as player names are, leaving obj/xquit as a single argument.
    void mapChange() {
        QCOMPARE(mapChangeLines("dm/mohdm6"),
                 (QStringList{"say \"---- The admin is changing the current map...\"", "map dm/mohdm6"}));
        QCOMPARE(mapChangeLines("obj/x;quit\n"),
                 (QStringList{"say \"---- The admin is changing the current map...\"", "map obj/xquit"}));
        QCOMPARE(mapChangeStatus(), StatusText::action("Changing the current map..."));
        // 1 is the lowest of the tried values that allows a change; 0 and -1 do not.
        QVERIFY(!mapChangeEnabled(-1));
        QVERIFY(!mapChangeEnabled(0));
        QVERIFY(mapChangeEnabled(1));
        QVERIFY(mapChangeEnabled(12));
        QCOMPARE(quitAnnouncement(), QStringLiteral("say \"---- The admin is quitting the server...\""));
    }

    // The result stays between 0 and 64. After trimming, a text with anything but digits gives 0,
    // so "4;quit" is 0 and not 4.
    void botsText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bots");
        QTest::newRow("digits") << "4" << 4;
        QTest::newRow("blanks trimmed") << " 12 " << 12;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("the most") << "64" << 64;
        QTest::newRow("more than the most") << "65" << 64;
        // A conversion that overflows must count as too large and give 64, not as unreadable and
        // give 0.
        QTest::newRow("too long for any integer") << "99999999999999999999999" << 64;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("digits then letters") << "4;quit" << 0;
        QTest::newRow("minus sign") << "-3" << 0;
        QTest::newRow("plus sign") << "+3" << 0;
        // Unicode classes this Arabic-Indic three as a digit, but it is not accepted here.
        QTest::newRow("digits of another script") << QStringLiteral("\u0663") << 0;
    }
    void botsText() {
        QFETCH(QString, text);
        QFETCH(int, bots);
        QCOMPARE(botsFromText(text), bots);
    }

    // The variable set depends on the engine: bot_minplayers for Spearhead, sv_minPlayers for
    // OpenMoHAA.
    void botsChange_data() {
        QTest::addColumn<int>("bots");
        QTest::addColumn<int>("engine");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("Spearhead server")
            << 0 << int(ServerEngine::Spearhead)
            << QStringList{"say \"---- The admin has changed the number of bots to 0...\"",
                           "set bot_minplayers 0"};
        QTest::newRow("OpenMoHAA") << 6 << int(ServerEngine::OpenMoHAA)
                                   << QStringList{
                                          "say \"---- The admin has changed the number of bots to 6...\"",
                                          "set sv_minPlayers 6"};
        // The announcement names the number that is set, 64, and not the 99 asked for.
        QTest::newRow("out of range")
            << 99 << int(ServerEngine::OpenMoHAA)
            << QStringList{"say \"---- The admin has changed the number of bots to 64...\"",
                           "set sv_minPlayers 64"};
    }
    void botsChange() {
        QFETCH(int, bots);
        QFETCH(int, engine);
        QFETCH(QStringList, lines);
        QCOMPARE(botsChangeLines(bots, ServerEngine(engine)), lines);
        QCOMPARE(botsChangeStatus(), StatusText::action("Changed the amount of bots..."));
    }

    // What the field holds is read as a number before anything is sent or announced.
    void botsChangeFromTheField() {
        // This overload takes the field's text. "abc" is read as 0, and that 0 is both announced
        // and set, so the typed text does not reach the console.
        QCOMPARE(botsChangeLines(QStringLiteral("abc"), ServerEngine::OpenMoHAA),
                 (QStringList{"say \"---- The admin has changed the number of bots to 0...\"",
                              "set sv_minPlayers 0"}));
        QCOMPARE(botsChangeLines(QStringLiteral(" 5"), ServerEngine::Spearhead),
                 (QStringList{"say \"---- The admin has changed the number of bots to 5...\"",
                              "set bot_minplayers 5"}));
    }

    // The alert comes once the bots reach the maximum: 16 of 16 alerts, 15 of 16 does not. A
    // maximum of 0 means there is none to compare with, so 40 bots pass.
    void botsCheck_data() {
        QTest::addColumn<QString>("bots");
        QTest::addColumn<int>("maxPlayers");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("alert");
        QTest::newRow("as many as players") << "16" << 16 << "16" << true;
        QTest::newRow("more than players") << "20" << 16 << "20" << true;
        QTest::newRow("one fewer") << "15" << 16 << "15" << false;
        QTest::newRow("no maximum") << "40" << 0 << "40" << false;
        QTest::newRow("empty becomes zero") << "" << 8 << "0" << false;
        // The leading number counts here, 9 against 8, although botsFromText() gives 0 for digits
        // followed by other text. The field's text comes back unchanged.
        QTest::newRow("text read as a number") << " 9 bots" << 8 << " 9 bots" << true;
    }
    void botsCheck() {
        QFETCH(QString, bots);
        QFETCH(int, maxPlayers);
        QFETCH(QString, kept);
        QFETCH(bool, alert);
        const BotsCheck check = botsCheckNeeded(bots, maxPlayers);
        QCOMPARE(check.botsText, kept);
        QCOMPARE(check.alert, alert);
        if (!alert)
            return;
        QCOMPARE(check.title, QStringLiteral("More bots than players"));
        // The bots figure is taken from the result itself, so this checks the wording;
        // botsAlertText() holds the figures against a fixed text.
        QCOMPARE(check.message,
                 QStringLiteral("The amount of bots (%1) is equal to, or bigger than the maximum amount "
                                "of players (%2). Your server will be FULL with bots and no additional "
                                "players will be able to join.")
                     .arg(check.bots)
                     .arg(maxPlayers));
        QCOMPARE(check.buttons, (QStringList{"Zero bots", "Never mind"}));
    }

    void botsAlertText() {
        QCOMPARE(botsCheckNeeded("16", 16).message,
                 QStringLiteral(
                     "The amount of bots (16) is equal to, or bigger than the maximum amount of players "
                     "(16). Your server will be FULL with bots and no additional players will be able to "
                     "join."));
    }
};

// Returns what qExec does: 0 when the tests pass, otherwise the number of failures.
int runAdminCommandTests(int argc, char** argv) {
    TestAdminCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_admin_commands.moc"
