/*
 * Checks the rules that turn a ServerSettings into something a form can show, a launch can use and
 * a document can save. Most tests come as a data slot that lists rows and a slot of the same name
 * that runs once for each row. Where a rule changes a whole configuration, the row carries small
 * functions: one edits or resets the settings, another checks the outcome. Two helpers serve these
 * tests: a configuration filled with non-default values, and a one-line rendering of the numeric
 * fields. Each run builds its own settings, so no row depends on the one before.
 */
#include <QTest>

#include "settings/DocumentPaths.h"
#include "settings/DocumentSnapshot.h"
#include "settings/FormRules.h"
#include "settings/NumberFieldText.h"
#include "settings/SettingsDefaults.h"

#include <climits>
#include <functional>

using Edit = std::function<void(ServerSettings&)>;
// Test columns keep their values by meta type, so the function type has to be declared before
// addColumn<Edit> and QFETCH(Edit, ...) can carry it. The macro must stay outside any namespace.
Q_DECLARE_METATYPE(Edit)

namespace {

// A configuration in which every field differs from its default, so that a defaults operation
// shows exactly which fields it sets.
ServerSettings scrambled() {
    // A field added to ServerSettings needs a line here with a value that is not its default.
    // Without it the field starts out at its default, and theFourGroupsTogetherSetEveryField would
    // pass even if no group set it.
    ServerSettings s;
    s.netPort = 1;
    s.netPortLabel = "1";
    s.setRconPass = "old";
    s.maxPlayers = 2;
    s.maxPlayersLabel = "2";
    s.minPing = 3;
    s.minPingLabel = "3";
    s.maxPing = 4;
    s.maxPingLabel = "4";
    s.maxReconnect = 5;
    s.maxReconnectLabel = "5";
    s.isOnlineServer = false;
    s.setGameSpy = false;
    s.showInMRVServerList = false;
    s.onlineServer1 = "m1";
    s.onlineServer2 = "m2";
    s.onlineServer3 = "m3";
    s.joinTime = 6;
    s.joinTimeLabel = "6";
    s.respawnTime = 7;
    s.respawnTimeLabel = "7";
    s.spectateTime = 8;
    s.spectateTimeLabel = "8";
    s.kickTime = 9;
    s.kickTimeLabel = "9";
    s.muteMessages = 10;
    s.muteMessagesLabel = "10";
    s.unmuteTime = 11;
    s.unmuteTimeLabel = "11";
    s.setDiffMapVersion = true;
    s.enableAutoKick = false;
    // Two entries, because the network check counts two to prove that the list was left alone.
    s.banEntries = BanEntries::fromPlainAddresses({"10.0.0.1", "10.0.0.2"}, QDateTime(), QString());
    s.fragLimit = 12;
    s.fragLimitLabel = "12";
    s.timeLimit = 13;
    s.timeLimitLabel = "13";
    s.roundLimit = 14;
    s.roundLimitLabel = "14";
    s.captureLimit = 16;
    s.captureLimitLabel = "16";
    s.gravityLabel = "17";
    s.botsLabel = "18";
    s.setAllowVoting = false;
    s.setForceBalance = true;
    s.setFriendlyFire = true;
    s.setSpectateOwn = false;
    s.setAllowCheating = true;
    s.teamKillWarn = "19";
    s.teamKillKick = "20";
    s.dropHealthPack = false;
    s.enableRealism = false;
    s.serverName = "n";
    s.serverLocation = "l";
    s.serverHours = "h";
    s.adminName = "a";
    s.adminEmail = "e";
    s.enableServMess = false;
    s.servMessTime = "21";
    s.servMessWait = "22";
    s.servMessText = "t\n";
    s.leadMessEnabled = false;
    // The game type and the rotation below belong to none of the four defaults groups, so the
    // tests expect exactly these values to survive a reset.
    s.gameType = 3;
    s.selectedMapArray = {"obj/obj_team1", "dm/mohdm1"};
    return s;
}

// The texts and slider values of every numeric field, in one line.
QString numericFields(const ServerSettings& s) {
    // The bot count and the message timings are left out: the row that uses this line starts from
    // scrambled() and does not clear them, so a bot count of 18 would stand against the default 0.
    const QStringList texts = {
        s.netPortLabel,    s.maxPlayersLabel,  s.minPingLabel,      s.maxPingLabel,    s.maxReconnectLabel,
        s.joinTimeLabel,   s.respawnTimeLabel, s.spectateTimeLabel, s.kickTimeLabel,   s.muteMessagesLabel,
        s.unmuteTimeLabel, s.fragLimitLabel,   s.timeLimitLabel,    s.roundLimitLabel, s.captureLimitLabel,
        s.gravityLabel,    s.teamKillWarn,     s.teamKillKick};
    QStringList sliders;
    // Fifteen sliders against eighteen texts: gravity and the two team kill fields have a text
    // only. The order follows that of the texts, so a mismatch can be matched up by position.
    for (int value : {s.netPort, s.maxPlayers, s.minPing, s.maxPing, s.maxReconnect, s.joinTime,
                      s.respawnTime, s.spectateTime, s.kickTime, s.muteMessages, s.unmuteTime, s.fragLimit,
                      s.timeLimit, s.roundLimit, s.captureLimit})
        sliders.append(QString::number(value));
    // The defaults give "12203 8 0 0 8 0 15 300 300 4 10 50 15 15 10 800 1 2 | 12203 8 0 0 ...". A
    // text left empty still shows, as two blanks in a row.
    return texts.join(' ') + " | " + sliders.join(' ');
}

} // namespace

// Qt Test calls the private slots by itself and pairs a slot with its _data partner by name, so
// both must be renamed together. Several slots bear the name of the function they test. Inside the
// class the bare name would find the slot, which is why those calls start with "::".
class TestSettingsRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row turns one or a few fields into a string, so a wrong default fails under the name of
    // its row while the others are still compared. The expected values are written out rather than
    // taken from ServerSettings(), so a changed default must be changed here too.
    void newConfigurationHoldsTheDefaults_data() {
        const ServerSettings s = newConfiguration("secret-password");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const QString& actual, const QString& expected) {
            QTest::newRow(name) << actual << expected;
        };
        auto number = [](int value) { return QString::number(value); };
        auto onOff = [](bool value) { return value ? QStringLiteral("on") : QStringLiteral("off"); };
        // Slider value and text are joined with a slash. Both must hold the same number, as a
        // default set on one side only would show up as something like "12203/1".
        row("port", number(s.netPort) + "/" + s.netPortLabel, "12203/12203");
        row("rcon", s.setRconPass, "secret-password");
        row("max players", number(s.maxPlayers) + "/" + s.maxPlayersLabel, "8/8");
        row("min ping", number(s.minPing) + "/" + s.minPingLabel, "0/0");
        row("max ping", number(s.maxPing) + "/" + s.maxPingLabel, "0/0");
        row("reconnect", number(s.maxReconnect) + "/" + s.maxReconnectLabel, "8/8");
        row("online switches", onOff(s.isOnlineServer) + onOff(s.setGameSpy) + onOff(s.showInMRVServerList),
            "ononon");
        row("master servers", s.onlineServer1 + s.onlineServer2 + s.onlineServer3, "");
        row("join", number(s.joinTime) + "/" + s.joinTimeLabel, "0/0");
        row("respawn", number(s.respawnTime) + "/" + s.respawnTimeLabel, "15/15");
        row("spectate", number(s.spectateTime) + "/" + s.spectateTimeLabel, "300/300");
        row("kick", number(s.kickTime) + "/" + s.kickTimeLabel, "300/300");
        row("mute", number(s.muteMessages) + "/" + s.muteMessagesLabel, "4/4");
        row("unmute", number(s.unmuteTime) + "/" + s.unmuteTimeLabel, "10/10");
        // Read in the order of the fields: map version "off", auto-kick "on".
        row("map version, auto-kick", onOff(s.setDiffMapVersion) + onOff(s.enableAutoKick), "offon");
        row("ban list", s.banEntries.addresses().join(' '), "");
        row("frag", number(s.fragLimit) + "/" + s.fragLimitLabel, "50/50");
        row("time", number(s.timeLimit) + "/" + s.timeLimitLabel, "15/15");
        row("round", number(s.roundLimit) + "/" + s.roundLimitLabel, "15/15");
        row("capture", number(s.captureLimit) + "/" + s.captureLimitLabel, "10/10");
        row("gravity, bots", s.gravityLabel + "/" + s.botsLabel, "800/0");
        // The expected text splits into voting on, balance off, friendly fire off, own-team
        // spectating on, cheating off, health packs on and realism on.
        row("game switches",
            onOff(s.setAllowVoting) + onOff(s.setForceBalance) + onOff(s.setFriendlyFire) +
                onOff(s.setSpectateOwn) + onOff(s.setAllowCheating) + onOff(s.dropHealthPack) +
                onOff(s.enableRealism),
            "onoffoffonoffonon");
        row("team kills", s.teamKillWarn + "/" + s.teamKillKick, "1/2");
        row("server name", s.serverName, "Linux power server");
        row("location", s.serverLocation, "Earth, Universe");
        row("hours", s.serverHours, "weekdays 24 hours");
        row("admin", s.adminName, "Vellamy");
        row("messages", onOff(s.enableServMess) + "/" + s.servMessTime + "/" + s.servMessWait, "on/4/8");
        row("lead messages", onOff(s.leadMessEnabled), "on");
        // Counts line feeds, which equals the number of lines only because the text ends with one,
        // as the third welcome row checks.
        row("welcome lines", number(s.servMessText.count('\n')), "4");
        row("welcome first line", s.servMessText.section('\n', 0, 0), "Welcome to Linux Power server.");
        row("welcome ends with line feed", number(s.servMessText.endsWith('\n')), "1");
        row("game type", number(s.gameType), "0");
        row("rotation", s.selectedMapArray.join(' '), "");
    }
    void newConfigurationHoldsTheDefaults() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The start differs from the defaults in each field, and the goal is a plain ServerSettings. A
    // field that all four groups forget therefore keeps its scrambled value and breaks the
    // comparison.
    void theFourGroupsTogetherSetEveryField() {
        ServerSettings s = scrambled();
        netWorkDefaults(s, "pw");
        serverDefaults(s);
        gameDefaults(s);
        generalDefaults(s);
        ServerSettings expected;
        expected.setRconPass = "pw";
        // The exceptions that no group resets: they are expected as scrambled() left them, not at
        // their defaults.
        expected.gameType = 3;
        expected.selectedMapArray = scrambled().selectedMapArray;
        QCOMPARE(s, expected);
    }

    // Each check samples both sides: some fields of the group must have reached their defaults,
    // and some fields of other groups must still hold the values from scrambled(). The samples are
    // not complete, so a field moved between groups may need a check of its own here.
    void eachGroupSetsOnlyItsOwnFields_data() {
        QTest::addColumn<Edit>("defaults");
        QTest::addColumn<Edit>("check");
        QTest::newRow("network") << Edit([](ServerSettings& s) { netWorkDefaults(s, "pw"); })
                                 << Edit([](ServerSettings& s) {
                                        QVERIFY(s.isOnlineServer && s.setGameSpy && s.showInMRVServerList);
                                        QCOMPARE(s.onlineServer1 + s.onlineServer2 + s.onlineServer3, "");
                                        QCOMPARE(s.setRconPass, "pw");
                                        // From here on the values belong to other groups: name
                                        // "n", join time 6 and the two bans are still those of
                                        // scrambled().
                                        QCOMPARE(s.serverName, "n");
                                        QCOMPARE(s.joinTime, 6);
                                        QCOMPARE(s.banEntries.size(), 2);
                                    });
        QTest::newRow("server") << Edit([](ServerSettings& s) { serverDefaults(s); })
                                << Edit([](ServerSettings& s) {
                                       QVERIFY(s.banEntries.isEmpty());
                                       QVERIFY(s.enableAutoKick);
                                       QCOMPARE(s.respawnTimeLabel, "15");
                                       // Port 1 and frag limit 12 are scrambled values, so the
                                       // server group has left the network and game groups alone.
                                       QCOMPARE(s.netPort, 1);
                                       QCOMPARE(s.fragLimit, 12);
                                   });
        QTest::newRow("game") << Edit([](ServerSettings& s) { gameDefaults(s); })
                              << Edit([](ServerSettings& s) {
                                     // The game group resets limits and switches but leaves the
                                     // chosen game type and the rotation, so going back to the
                                     // defaults does not cost the user the map list.
                                     QCOMPARE(s.gameType, 3);
                                     QCOMPARE(s.selectedMapArray, scrambled().selectedMapArray);
                                     QCOMPARE(s.botsLabel, "0");
                                     QCOMPARE(s.captureLimit, 10);
                                     QCOMPARE(s.serverName, "n");
                                 });
        QTest::newRow("general") << Edit([](ServerSettings& s) { generalDefaults(s); })
                                 << Edit([](ServerSettings& s) {
                                        QCOMPARE(s.serverName, "Linux power server");
                                        QCOMPARE(s.servMessText, ServerSettings().servMessText);
                                        // Gravity "17" belongs to the game group and password
                                        // "old" to the network group; neither may change here.
                                        QCOMPARE(s.gravityLabel, "17");
                                        QCOMPARE(s.setRconPass, "old");
                                    });
    }
    void eachGroupSetsOnlyItsOwnFields() {
        QFETCH(Edit, defaults);
        QFETCH(Edit, check);
        ServerSettings s = scrambled();
        defaults(s);
        // A failing check macro returns from the small function, not from this slot. The failure
        // is still recorded, but anything added after this call would run all the same.
        check(s);
    }

    // The password is random, so only its properties can be tested: length, characters, and that
    // two calls differ.
    void defaultRconPasswordsAreLongRandomLettersAndDigits() {
        const QString first = generateDefaultRconPassword();
        const QString second = generateDefaultRconPassword();
        // Twelve is stricter than the program's own lower limit of seven, which the next line
        // covers.
        QVERIFY(first.size() >= 12);
        QVERIFY(!::rconPasswordTooShort(first));
        // The ranges are spelled out because QChar::isLetterOrNumber would also let accented
        // letters such as "ä" through.
        for (const QChar c : first)
            QVERIFY2((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'),
                     qPrintable(first));
        QVERIFY(first != second);
    }

    // The rows fix two steps and their order: an empty text first gets its default back, then the
    // slider takes the number at the start of the text. In the other order a cleared port would
    // show 12203 while its slider stood at 0.
    void setSliderBars_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<Edit>("check");
        QTest::newRow("cleared max players")
            << Edit([](ServerSettings& s) { s.maxPlayersLabel.clear(); }) << Edit([](ServerSettings& s) {
                   QCOMPARE(s.maxPlayersLabel, "8");
                   QCOMPARE(s.maxPlayers, 8);
               });
        QTest::newRow("cleared port")
            << Edit([](ServerSettings& s) { s.netPortLabel.clear(); }) << Edit([](ServerSettings& s) {
                   QCOMPARE(s.netPortLabel, "12203");
                   QCOMPARE(s.netPort, 12203);
               });
        // Only a text of no length counts as cleared. Two blanks stay as typed, and as they hold
        // no number the slider goes to 0.
        QTest::newRow("blanks stay, slider 0")
            << Edit([](ServerSettings& s) { s.maxPingLabel = "  "; }) << Edit([](ServerSettings& s) {
                   QCOMPARE(s.maxPingLabel, "  ");
                   QCOMPARE(s.maxPing, 0);
               });
        // The text is read as decimal and not rewritten: "08" moves the slider to 8 and still
        // shows "08".
        QTest::newRow("typed number moves its slider")
            << Edit([](ServerSettings& s) { s.respawnTimeLabel = "08"; }) << Edit([](ServerSettings& s) {
                   QCOMPARE(s.respawnTimeLabel, "08");
                   QCOMPARE(s.respawnTime, 8);
               });
        QTest::newRow("text after a number")
            << Edit([](ServerSettings& s) { s.fragLimitLabel = "75 frags"; }) << Edit([](ServerSettings& s) {
                   QCOMPARE(s.fragLimitLabel, "75 frags");
                   QCOMPARE(s.fragLimit, 75);
               });
        QTest::newRow("no number") << Edit([](ServerSettings& s) { s.kickTimeLabel = "long"; })
                                   << Edit([](ServerSettings& s) {
                                          QCOMPARE(s.kickTimeLabel, "long");
                                          QCOMPARE(s.kickTime, 0);
                                      });
        // Limits are not enforced at this step: -5000 reaches the slider value unchanged, so code
        // that needs a range cannot rely on this function for it.
        QTest::newRow("no range check") << Edit([](ServerSettings& s) { s.captureLimitLabel = "-5000"; })
                                        << Edit([](ServerSettings& s) { QCOMPARE(s.captureLimit, -5000); });
        QTest::newRow("fields without slider refilled") << Edit([](ServerSettings& s) {
            s.gravityLabel.clear();
            s.teamKillWarn.clear();
            s.teamKillKick.clear();
            s.botsLabel.clear();
        }) << Edit([](ServerSettings& s) {
            // Three defaults in a row: gravity "800", warning "1" and kick "2".
            QCOMPARE(s.gravityLabel + s.teamKillWarn + s.teamKillKick, "80012");
            QCOMPARE(s.botsLabel, ""); // the bot count has a rule of its own
        });
        QTest::newRow("every field cleared") << Edit([](ServerSettings& s) {
            // Starting from scrambled values makes sure that the sliders are wrong too. From a
            // default configuration they would already be right, and the row would not notice a
            // slider that was never moved.
            s = scrambled();
            for (QString* text :
                 {&s.netPortLabel, &s.maxPlayersLabel, &s.minPingLabel, &s.maxPingLabel, &s.maxReconnectLabel,
                  &s.joinTimeLabel, &s.respawnTimeLabel, &s.spectateTimeLabel, &s.kickTimeLabel,
                  &s.muteMessagesLabel, &s.unmuteTimeLabel, &s.fragLimitLabel, &s.timeLimitLabel,
                  &s.roundLimitLabel, &s.captureLimitLabel, &s.gravityLabel, &s.teamKillWarn,
                  &s.teamKillKick})
                text->clear();
        }) << Edit([](ServerSettings& s) { QCOMPARE(numericFields(s), numericFields(ServerSettings())); });
    }
    void setSliderBars() {
        QFETCH(Edit, edit);
        QFETCH(Edit, check);
        ServerSettings s;
        edit(s);
        ::setSliderBars(s);
        check(s);
    }

    // Signs are taken out, not replaced by a blank. "Who? Us & Them" loses the "&" between two
    // blanks, so both blanks remain in "Who Us  Them".
    void checkGeneralFields_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("plain") << "Frag Fest"
                               << "Frag Fest";
        QTest::newRow("question mark and ampersand") << "Who? Us & Them"
                                                     << "Who Us  Them";
        QTest::newRow("only signs") << "?&?&"
                                    << "";
        QTest::newRow("other signs stay") << "a=b;c%20#d"
                                          << "a=b;c%20#d";
        QTest::newRow("accents stay") << "Zürich & Genève?"
                                      << "Zürich  Genève";
    }
    void checkGeneralFields() {
        QFETCH(QString, typed);
        QFETCH(QString, cleaned);
        ServerSettings s;
        s.serverName = typed;
        s.serverLocation = typed;
        s.adminName = typed;
        s.serverHours = typed;
        s.adminEmail = typed;
        ::checkGeneralFields(s);
        QCOMPARE(s.serverName, cleaned);
        QCOMPARE(s.serverLocation, cleaned);
        QCOMPARE(s.adminName, cleaned);
        // Hours and e-mail address are not part of the cleaning, so "?" and "&" must come through
        // in them.
        QCOMPARE(s.serverHours, typed);
        QCOMPARE(s.adminEmail, typed);
    }

    // The limit is seven UTF-16 units, counted without trimming, so seven blanks are long enough.
    void rconPasswordTooShort_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("tooShort");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("6 characters") << "abc123" << true;
        QTest::newRow("7 characters") << "abc1234" << false;
        QTest::newRow("7 blanks") << "       " << false;
        QTest::newRow("7 accented") << "äöüéèàß" << false;
        // Each of these emoji is a surrogate pair and counts twice: three make 6 units, which is
        // too short, and four make 8.
        QTest::newRow("3 emoji are 6 units") << QString::fromUtf8("\U0001F600\U0001F600\U0001F600") << true;
        QTest::newRow("4 emoji are 8 units")
            << QString::fromUtf8("\U0001F600\U0001F600\U0001F600\U0001F600") << false;
    }
    void rconPasswordTooShort() {
        QFETCH(QString, password);
        QFETCH(bool, tooShort);
        QCOMPARE(::rconPasswordTooShort(password), tooShort);
    }

    // The length is a maximum in UTF-16 units, but a surrogate pair is never split, so the result
    // may be one unit shorter than allowed.
    void cutToLength_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("cut");
        const QString smile = QString::fromUtf8("\U0001F600");
        QTest::newRow("shorter") << "abc" << 5 << "abc";
        QTest::newRow("exactly") << "abcde" << 5 << "abcde";
        QTest::newRow("longer") << "abcdefg" << 5 << "abcde";
        // Three letters and a pair make exactly 5 units, so nothing is cut.
        QTest::newRow("pair kept whole") << "abc" + smile << 5 << "abc" + smile;
        // Four letters and a pair make 6 units. A cut at 5 would leave half a pair, so the whole
        // pair goes and 4 units remain.
        QTest::newRow("pair not halved") << "abcd" + smile << 5 << "abcd";
        QTest::newRow("pair at the start") << smile + smile << 1 << "";
    }
    void cutToLength() {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, cut);
        QCOMPARE(::cutToLength(text, length), cut);
    }

    // The limits hold what the program itself puts into the fields, and no more than the engine
    // takes for one value.
    void limitsHoldTheDefaults() {
        // A generated password is used so that its real length is held against the limit of the
        // password field.
        const ServerSettings defaults = newConfiguration(generateDefaultRconPassword());
        for (const TextFieldLimit& limit : textFieldLimits()) {
            QVERIFY2((defaults.*limit.field).size() <= limit.maximumLength, limit.title);
            // The server messages are exempt because that field holds several lines, each of them
            // a message of its own.
            QVERIFY2(limit.maximumLength <= 255 || limit.field == &ServerSettings::servMessText, limit.title);
            // The lookup by field must agree with the table; a field listed twice with different
            // limits would fail here.
            QCOMPARE(maximumLengthOf(limit.field), limit.maximumLength);
        }
        // Checked apart from the table, since the default configuration holds the welcome lines
        // and not this placeholder.
        QVERIFY(emptyServerMessagesPlaceholder().size() <= maximumLengthOf(&ServerSettings::servMessText));
    }

    // The text is taken apart at line feeds, lines of no length are dropped and each kept line
    // ends with a line feed. Five signs are spelled out in plain letters, while other accents
    // stay.
    void tidyServerMessages_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tidied");
        QTest::newRow("already tidy") << "Hello\nBye\n"
                                      << "Hello\nBye\n";
        QTest::newRow("last line gets its line feed") << "Hello\nBye"
                                                      << "Hello\nBye\n";
        QTest::newRow("empty lines dropped") << "\n\nHello\n\n\nBye\n\n"
                                             << "Hello\nBye\n";
        // A line with a single blank has a length, so it counts as a message.
        QTest::newRow("blank line kept") << "Hello\n \nBye"
                                         << "Hello\n \nBye\n";
        // Every say line is quoted, so an address reaches the players whole; a text that an older
        // version broke up stays as it stands.
        QTest::newRow("web address") << "See http://maps.example/x://y//z"
                                     << "See http://maps.example/x://y//z\n";
        QTest::newRow("broken-up address kept") << "See http:/ /maps.example"
                                                << "See http:/ /maps.example\n";
        QTest::newRow("euro") << QString::fromUtf8("Only 5 \u20AC a month") << "Only 5 EUR a month\n";
        QTest::newRow("five signs") << QString::fromUtf8("\u20AC\u00A3\u00A9\u00AE\u2122\u20AC")
                                    << "EURGBP(C)(R)(TM)EUR\n";
        QTest::newRow("other accents stay") << QString::fromUtf8("Grüße") << QString::fromUtf8("Grüße\n");
        // Line feeds alone give an empty result. The placeholder of the "empty" row appears only
        // when the text was empty to begin with.
        QTest::newRow("only line feeds") << "\n\n\n"
                                         << "";
        QTest::newRow("empty") << ""
                               << "Please enter messages here or disable server messages!\n";
        QTest::newRow("carriage return kept") << "Hello\r\nBye\r"
                                              << "Hello\r\nBye\r\n";
        // Only the line feed separates lines. "\r\n\n" falls into "\r" and two empty parts, and
        // the part with the carriage return is kept.
        QTest::newRow("lone carriage return is a message") << "\r\n\n"
                                                           << "\r\n";
    }
    void tidyServerMessages() {
        QFETCH(QString, text);
        QFETCH(QString, tidied);
        QCOMPARE(::tidyServerMessages(text), tidied);
        // Tidying twice must change nothing more. The empty result is left out because it does not
        // hold there: "\n\n\n" becomes "", and tidying "" gives the placeholder.
        if (!tidied.isEmpty())
            QCOMPARE(::tidyServerMessages(tidied), tidied);
    }

    void checkServMessNowRefillsTheTimings_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both empty") << ""
                                    << ""
                                    << "4/8";
        QTest::newRow("kept") << "10"
                              << "30"
                              << "10/30";
        // As with the number fields, a blank is not an empty text, and what is typed is not
        // checked for being a number.
        QTest::newRow("blanks are not empty") << " "
                                              << "x"
                                              << " /x";
    }
    void checkServMessNowRefillsTheTimings() {
        QFETCH(QString, time);
        QFETCH(QString, wait);
        QFETCH(QString, expected);
        ServerSettings s;
        s.servMessTime = time;
        s.servMessWait = wait;
        // The same untidy text in each row shows that the messages are tidied whether or not a
        // timing was refilled.
        s.servMessText = "\nOne\n\nTwo";
        checkServMessNow(s);
        QCOMPARE(s.servMessTime + "/" + s.servMessWait, expected);
        QCOMPARE(s.servMessText, "One\nTwo\n");
    }

    // The comparison asks whether the values differ now, not whether anything was touched. Plain
    // texts count letter by letter, number fields by the number they hold, and some fields do not
    // count at all.
    void snapshotComparison_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("differs");
        QTest::newRow("nothing") << Edit([](ServerSettings&) {}) << false;
        QTest::newRow("old name typed back") << Edit([](ServerSettings& s) {
            s.serverName = "Something else";
            s.serverName = "Linux power server";
        }) << false;
        QTest::newRow("capitals count")
            << Edit([](ServerSettings& s) { s.serverName = "Linux Power server"; }) << true;
        // The default is "1", and "01" reads as the same number.
        QTest::newRow("08 over 8 in a number field")
            << Edit([](ServerSettings& s) { s.teamKillWarn = "01"; }) << false;
        QTest::newRow("number field value")
            << Edit([](ServerSettings& s) { s.gravityLabel = "600"; }) << true;
        // " 4min" reads as 4, the default, since the leading blank and the trailing letters do not
        // count.
        QTest::newRow("message timing read as number")
            << Edit([](ServerSettings& s) { s.servMessTime = " 4min"; }) << false;
        QTest::newRow("message wait") << Edit([](ServerSettings& s) { s.servMessWait = "9"; }) << true;
        // The slider value decides, not the text beside it. Here the slider stays at 8; in the
        // "slider value" row it moves from 10 to 11 while the text still says 10, and that counts.
        QTest::newRow("slider text alone")
            << Edit([](ServerSettings& s) { s.maxPlayersLabel = "08"; }) << false;
        QTest::newRow("slider value") << Edit([](ServerSettings& s) { s.unmuteTime = 11; }) << true;
        QTest::newRow("rcon password") << Edit([](ServerSettings& s) { s.setRconPass = "other"; }) << true;
        QTest::newRow("master server") << Edit([](ServerSettings& s) { s.onlineServer3 = "master"; }) << true;
        QTest::newRow("message text") << Edit([](ServerSettings& s) { s.servMessText += "x"; }) << true;
        QTest::newRow("message text tidied, address kept") << Edit([](ServerSettings& s) {
            s.servMessText = s.servMessText.trimmed() + "\n\nSee http://maps.example//x";
        }) << true;
        // For a text "A\nB\n" the edit gives "\nA\n\nB": line feeds doubled, the last two cut off,
        // one put in front. Tidying leads back to "A\nB\n", and the cleared timing is refilled
        // with 4, so what checkServMessNow does at a launch never counts as a change.
        QTest::newRow("not the launch's tidying of the messages") << Edit([](ServerSettings& s) {
            s.servMessText = "\n" + QString(s.servMessText).replace("\n", "\n\n").chopped(2);
            s.servMessTime.clear();
        }) << false;
        QTest::newRow("e-mail") << Edit([](ServerSettings& s) { s.adminEmail = "x@example.org"; }) << true;
        // Changes to these fields alone do not make the document differ. A field that should count
        // from now on has to leave this row.
        QTest::newRow("not tracked: on-off, bots, game type, lists") << Edit([](ServerSettings& s) {
            s.enableAutoKick = false;
            s.setAllowCheating = true;
            s.botsLabel = "4";
            s.gameType = 2;
            s.banEntries = BanEntries::fromPlainAddresses({"1.2.3.4"}, QDateTime(), QString());
            s.selectedMapArray = {"dm/mohdm2"};
        }) << false;
    }
    void snapshotComparison() {
        QFETCH(Edit, edit);
        QFETCH(bool, differs);
        ServerSettings s = newConfiguration("password");
        // Taken before the edit. The snapshot has to hold its own values: if it followed s, the
        // rows that expect a difference would fail.
        const DocumentSnapshot snapshot = takeSnapshot(s);
        edit(s);
        QCOMPARE(differsFrom(snapshot, s), differs);
    }

    // What a number field lets through while it is typed, and what it shows once editing ends.
    void numberTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("tidy");
        // The states travel as int, so the enum needs no meta type declaration for its column.
        const int ok = int(NumberTextState::Acceptable);
        const int onTheWay = int(NumberTextState::Intermediate);
        const int refused = int(NumberTextState::Invalid);
        QTest::newRow("port") << "12203" << 1024 << 65535 << ok << "12203";
        // 9 lies below 1024, but further digits can still bring it into range, so typing may go
        // on. If editing ends here, the value is raised to 1024.
        QTest::newRow("port, first digit") << "9" << 1024 << 65535 << onTheWay << "1024";
        QTest::newRow("port, one digit too many") << "655350" << 1024 << 65535 << refused << "65535";
        QTest::newRow("port above the range") << "65536" << 1024 << 65535 << refused << "65535";
        // No number stands at the start, so the text counts as 0 and is raised to the minimum. The
        // digits after the letters are not picked up, or the result would be 65535.
        QTest::newRow("letters") << "abc99999999" << 1024 << 65535 << refused << "1024";
        // Typing is stricter than tidying: a blank or a plus sign is refused, yet the same text
        // still tidies to its number.
        QTest::newRow("blank") << " 8" << 1 << 64 << refused << "8";
        QTest::newRow("plus sign") << "+8" << 1 << 64 << refused << "8";
        QTest::newRow("minus where none fits") << "-1" << 0 << 999 << refused << "0";
        // A minus sign is let through only where the range has negative numbers; on its own it
        // tidies to 0.
        QTest::newRow("lone minus") << "-" << INT_MIN << INT_MAX << onTheWay << "0";
        QTest::newRow("negative gravity") << "-800" << INT_MIN << INT_MAX << ok << "-800";
        QTest::newRow("second minus") << "--8" << INT_MIN << INT_MAX << refused << "0";
        QTest::newRow("leading zero") << "08" << 1 << 64 << ok << "8";
        QTest::newRow("zero below the range") << "0" << 1 << 64 << refused << "1";
        // The number does not fit an int and must end at the nearest limit, not wrap around to
        // some other value.
        QTest::newRow("beyond 32 bits") << "99999999999" << INT_MIN << INT_MAX << refused << "2147483647";
        // An empty field is acceptable and stays empty instead of being raised to 1. That leaves
        // it to setSliderBars to put the default back.
        QTest::newRow("empty") << "" << 1 << 64 << ok << "";
    }
    void numberTexts() {
        QFETCH(QString, text);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, state);
        QFETCH(QString, tidy);
        QCOMPARE(int(numberTextState(text, minimum, maximum)), state);
        QCOMPARE(tidyNumberText(text, minimum, maximum), tidy);
    }

    // The suffix is compared with its exact capitals and added, never swapped for another
    // extension: "a.txt" becomes "a.txt.mrvsrv" and "a.MRVSRV" gets a second one.
    void withDocumentSuffix_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("no extension") << "/tmp/My Server"
                                      << "/tmp/My Server.mrvsrv";
        QTest::newRow("has it") << "/tmp/My Server.mrvsrv"
                                << "/tmp/My Server.mrvsrv";
        QTest::newRow("capitals get it twice") << "/tmp/a.MRVSRV"
                                               << "/tmp/a.MRVSRV.mrvsrv";
        QTest::newRow("other extension") << "/tmp/a.txt"
                                         << "/tmp/a.txt.mrvsrv";
        QTest::newRow("untitled name") << untitledDocumentName() << "Untitled Server.mrvsrv";
    }
    void withDocumentSuffix() {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(::withDocumentSuffix(name), path);
    }

    // The name is looked for anywhere in the whole path and without regard to capitals, unlike the
    // suffix rule above. That is why a longer file name and even a folder name match, while "auto
    // start" with a blank does not.
    void isAutoStartPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("autoStart");
        QTest::newRow("exact") << "/home/a/autostart.mrvsrv" << true;
        QTest::newRow("capitals") << "/srv/AutoStart.MRVSRV" << true;
        QTest::newRow("longer name") << "/x/myautostart.mrvsrv" << true;
        QTest::newRow("in the folder name") << "/x/AUTOSTART.mrvsrv.d/server.mrvsrv" << true;
        QTest::newRow("other document") << "/x/auto start.mrvsrv" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isAutoStartPath() {
        QFETCH(QString, path);
        QFETCH(bool, autoStart);
        QCOMPARE(::isAutoStartPath(path), autoStart);
    }
};

// Runs the slots without a GUI application, so the tests need no display. The generated moc file
// has to be included below because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestSettingsRules)
#include "test_settings_rules.moc"
