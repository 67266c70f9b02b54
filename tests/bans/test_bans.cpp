/*
 * Checks adding, removing, storing and showing banned addresses, from the helper functions that
 * work on plain strings up to a BanListEditor driven by clicks and key presses. The widget tests
 * build a fixture that owns the widgets, a TestDialogs which records beeps, alerts and opened
 * pages, and a BanListString. They put a list in, act on the widgets, then compare the editor's
 * list, the shared string, the selection and the number of edited signals. The last tests use
 * BanListString alone, one of them from several threads at once.
 */
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <thread>

#include "TestDialogs.h"
#include "bans/BanList.h"
#include "bans/BanListString.h"

#include "ui/BanListEditor.h"
#include <QTimeZone>

namespace {

QStringList addresses(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("10.%1.%2.1").arg(i / 256).arg(i % 256));
    return list;
}

// The ban list editor on widgets made by the test, as the settings window holds them.
struct EditorFixture {
    // Members are built in the order of their declaration, not of this list, so the widgets whose
    // addresses go into Widgets must be declared before editor, and editor before the spy that
    // connects to it. Destruction runs the other way round, so the editor goes while its widgets
    // still exist.
    EditorFixture()
        : editor(BanListEditor::Widgets{&bannedList, &addIPButton, &removeIPButton, &ipAddress1, &ipAddress2,
                                        &ipAddress3, &ipAddress4},
                 dialogs, shared),
          edits(&editor, &BanListEditor::edited) {}

    // Uses setText, which keeps text that a field would refuse from the keyboard; that is how
    // "256" or "-2" reaches the add button in adding(). Parts missing from a short list become
    // empty, since value() returns an empty string beyond the end.
    void type(const QStringList& octets) {
        QLineEdit* fields[] = {&ipAddress1, &ipAddress2, &ipAddress3, &ipAddress4};
        for (int i = 0; i < 4; ++i)
            fields[i]->setText(octets.value(i));
    }
    // Replaces the selection. The Rows flag widens each index to its full row, which selection()
    // depends on: selectedRows() reports a row only when all its columns are selected.
    void select(const QList<int>& rows) {
        bannedList.clearSelection();
        for (const int row : rows)
            bannedList.selectionModel()->select(bannedList.model()->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The order of selectedRows() is not promised, so compare the result with a single row, or
    // sort it first.
    QList<int> selection() const {
        QList<int> rows;
        for (const QModelIndex& index : bannedList.selectionModel()->selectedRows())
            rows.append(index.row());
        return rows;
    }
    bool octetFieldsEnabled() const {
        return ipAddress1.isEnabled() && ipAddress2.isEnabled() && ipAddress3.isEnabled() &&
               ipAddress4.isEnabled();
    }
    // Not the opposite of octetFieldsEnabled(): with some fields on and some off both return
    // false, so a half-applied state fails either check.
    bool octetFieldsDisabled() const {
        return !ipAddress1.isEnabled() && !ipAddress2.isEnabled() && !ipAddress3.isEnabled() &&
               !ipAddress4.isEnabled();
    }

    TestDialogs dialogs;
    BanListString shared;
    QTableView bannedList;
    QPushButton addIPButton;
    QPushButton removeIPButton;
    QLineEdit ipAddress1;
    QLineEdit ipAddress2;
    QLineEdit ipAddress3;
    QLineEdit ipAddress4;
    BanListEditor editor;
    // Counts from the end of construction. Filling the list with setBanList adds nothing to it, so
    // tests can load a list first and still expect exactly one signal for one action.
    QSignalSpy edits;
};

// The editor with every widget of the Ban list tab: the whole-address field, the reason, the
// length and the search.
struct FullEditorFixture {
    FullEditorFixture()
        : editor(BanListEditor::Widgets{&bannedList, &addIPButton, &removeIPButton, &ipAddress1, &ipAddress2,
                                        &ipAddress3, &ipAddress4, &banAddress, &banReason, &banDuration,
                                        &banSearch, &adminName},
                 dialogs, shared) {
        // The name in this field is what a new ban carries as its "by" value, shown in column 4.
        adminName.setText(QStringLiteral("Vellamy"));
    }
    // Reads through the model of the view, so the result has the rows as displayed: in table
    // order, and without those the search hides.
    QStringList column(int column) const {
        QStringList texts;
        for (int row = 0; row < bannedList.model()->rowCount(); ++row)
            texts << bannedList.model()->index(row, column).data().toString();
        return texts;
    }
    // Bans by pressing Return in the address field, not by the button. The length must be the text
    // of an item in the combo box; in a box that is not editable, an unknown text leaves the
    // previous choice in place.
    void add(const QString& address, const QString& reason, const QString& length) {
        banAddress.setText(address);
        banReason.setText(reason);
        banDuration.setCurrentText(length);
        QTest::keyClick(&banAddress, Qt::Key_Return);
    }

    TestDialogs dialogs;
    BanListString shared;
    QTableView bannedList;
    QPushButton addIPButton;
    QPushButton removeIPButton;
    QLineEdit ipAddress1, ipAddress2, ipAddress3, ipAddress4;
    QLineEdit banAddress, banReason, banSearch, adminName;
    QComboBox banDuration;
    BanListEditor editor;
};

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data: these supply the rows
// for the slot of the same name, which then runs once per row. Fixtures are local to a run, so no
// list or dialog record carries over.
class TestBans : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void candidates_data() {
        QTest::addColumn<QStringList>("octets");
        QTest::addColumn<QString>("candidate");
        QTest::newRow("plain") << QStringList{"192", "168", "1", "20"} << "192.168.1.20";
        // A leading zero does not mean octal: "010" is ten, not eight.
        QTest::newRow("leading zeros") << QStringList{"010", "5", "0", "1"} << "10.5.0.1";
        // Blanks and a plus sign before the number are skipped and reading stops at the first
        // character that is no digit, so "12abc" counts as 12.
        QTest::newRow("blanks, sign, trailing text")
            << QStringList{" 7", "+3", "12abc", "255"} << "7.3.12.255";
        QTest::newRow("256 first") << QStringList{"256", "1", "1", "1"} << "0.0.0.0";
        QTest::newRow("256 last") << QStringList{"1", "1", "1", "256"} << "0.0.0.0";
        QTest::newRow("-1") << QStringList{"1", "-1", "1", "1"} << "0.0.0.0";
        // The number does not fit in 32 bits, so it must be caught as too large instead of
        // overflowing into some value that looks valid.
        QTest::newRow("huge") << QStringList{"1", "1", "99999999999", "1"} << "0.0.0.0";
        QTest::newRow("empty") << QStringList{"", "", "", ""} << "0.0.0.0";
        // Spreading a whole address over the four parts is the work of the fields; this function
        // takes its four texts as they are.
        QTest::newRow("address not spread") << QStringList{"192.168.1.50", "", "", ""} << "0.0.0.0";
    }
    void candidates() {
        QFETCH(QStringList, octets);
        QFETCH(QString, candidate);
        QCOMPARE(canonicalCandidate(octets[0], octets[1], octets[2], octets[3]), candidate);
    }

    void adding_data() {
        QTest::addColumn<QStringList>("octets");
        QTest::addColumn<QString>("alertTitle");
        QTest::addColumn<QString>("reason"); // said before the help line
        const QString refused = QStringLiteral("This IP address can not be banned");
        const QString known = QStringLiteral("This IP address is already banned.");
        // An empty alert title marks a row whose address must be accepted; adding() chooses its
        // checks by it.
        QTest::newRow("accepted") << QStringList{"192", "168", "1", "20"} << QString() << QString();
        QTest::newRow("other loopback") << QStringList{"127", "0", "0", "2"} << QString() << QString();
        QTest::newRow("other broadcast") << QStringList{"10", "0", "0", "255"} << QString() << QString();
        QTest::newRow("loopback") << QStringList{"127", "0", "0", "1"} << refused
                                  << "127.0.0.1 is the address of this computer itself. ";
        QTest::newRow("broadcast") << QStringList{"255", "255", "255", "255"} << refused
                                   << "255.255.255.255 is the address of every computer on the network. ";
        QTest::newRow("empty form")
            << QStringList{"", "", "", ""} << refused
            << "0.0.0.0 is the address of no computer: enter the address in the four parts. ";
        QTest::newRow("out of range")
            << QStringList{"1", "2", "3", "256"} << refused
            << "The fourth part of the address, \"256\", is not a number from 0 to 255. ";
        QTest::newRow("negative")
            << QStringList{"1", "-2", "3", "4"} << refused
            << "The second part of the address, \"-2\", is not a number from 0 to 255. ";
        QTest::newRow("part of an address")
            << QStringList{"192.168", "", "", ""} << refused
            << "The first part of the address, \"192.168\", is not a number from 0 to 255. ";
        QTest::newRow("duplicate") << QStringList{"1", "2", "3", "4"} << known << QString();
        QTest::newRow("duplicate, other spelling") << QStringList{"01", "2", "3", "+4"} << known << QString();
    }
    // Runs both outcomes from the same two-entry list. An accepted address must change list,
    // shared string, selection and signal count together; a refused one must leave them alone and
    // give one beep and one alert.
    void adding() {
        QFETCH(QStringList, octets);
        QFETCH(QString, alertTitle);
        QFETCH(QString, reason);
        EditorFixture f;
        const QStringList before{"5.6.7.8", "1.2.3.4"};
        f.editor.setBanList(before);
        f.type(octets);
        f.addIPButton.click();
        if (alertTitle.isEmpty()) {
            const QString added = canonicalCandidate(octets[0], octets[1], octets[2], octets[3]);
            QCOMPARE(f.editor.banList(), before + QStringList{added});
            QCOMPARE(f.shared.get(), "5.6.7.8 1.2.3.4 " + added);
            // The new address goes to the end, so after two existing entries it is row 2, and that
            // row becomes the selected one.
            QCOMPARE(f.selection(), QList<int>{2});
            QCOMPARE(f.edits.count(), 1);
            QCOMPARE(f.dialogs.beeps, 0);
            QVERIFY(f.dialogs.alerts.isEmpty());
        } else {
            QCOMPARE(f.editor.banList(), before);
            QCOMPARE(f.shared.get(), QString("5.6.7.8 1.2.3.4"));
            QCOMPARE(f.edits.count(), 0);
            QCOMPARE(f.dialogs.beeps, 1);
            QCOMPARE(f.dialogs.alerts.size(), 1);
            QCOMPARE(f.dialogs.alerts[0].title, alertTitle);
            QCOMPARE(f.dialogs.alerts[0].message, reason + "Please consult our online help.");
            QCOMPARE(f.dialogs.alerts[0].buttons, QStringList({"OK", "Online help"}));
            // The help page opens only on its own button; with no answer set beforehand the alert
            // closes without it.
            QVERIFY(f.dialogs.openedUrls.isEmpty());
        }
        // The text stays as typed on both paths, so a refused address can be corrected in place.
        QCOMPARE(f.ipAddress4.text(), octets[3]);
    }

    // A whole address typed or pasted into any one octet field fills the four.
    void wholeAddressFillsTheFourFields_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("text");
        for (int field = 0; field < 4; ++field) {
            QTest::addRow("typed into field %d", field + 1) << field << false << "192.168.1.50";
            // The pasted form has a leading blank, a zero-padded part and a line break, and must
            // still end as 192, 168, 1, 50.
            QTest::addRow("pasted into field %d", field + 1) << field << true << " 192.168.001.50\n";
        }
    }
    void wholeAddressFillsTheFourFields() {
        QFETCH(int, field);
        QFETCH(bool, pasted);
        QFETCH(QString, text);
        EditorFixture f;
        // The old sevens make an incomplete fill visible: if the last field were missed, the ban
        // would be 192.168.1.7.
        f.type({"7", "7", "7", "7"});
        QLineEdit* fields[] = {&f.ipAddress1, &f.ipAddress2, &f.ipAddress3, &f.ipAddress4};
        QLineEdit* target = fields[field];
        // With the old "7" selected, the first key or the paste replaces it instead of adding to
        // it.
        target->selectAll();
        if (pasted) {
            QGuiApplication::clipboard()->setText(text);
            target->paste();
        } else {
            QTest::keyClicks(target, text);
        }
        // Return goes to the field that took the text, whichever it was, and must ban the address
        // once it is spread.
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(f.ipAddress1.text(), QString("192"));
        QCOMPARE(f.ipAddress2.text(), QString("168"));
        QCOMPARE(f.ipAddress3.text(), QString("1"));
        QCOMPARE(f.ipAddress4.text(), QString("50"));
        QCOMPARE(f.editor.banList(), QStringList{"192.168.1.50"});
        QVERIFY(f.dialogs.alerts.isEmpty());
    }

    void octetFieldsTakeOctetsOnly_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Each key is judged against the text it would produce: "25" stands, and the 6 is dropped
        // because 256 is above 255.
        QTest::newRow("above 255") << "256"
                                   << "25";
        QTest::newRow("letters") << "a1b2"
                                 << "12";
        QTest::newRow("minus sign") << "-1"
                                    << "1";
        // The fourth dot is refused but the 5 after it is not, so it joins the last part and makes
        // 45. The full address also stays in this one field: typing alone does not spread it.
        QTest::newRow("no fifth part") << "1.2.3.4.5"
                                       << "1.2.3.45";
        // The limit holds for each part between dots: 1.30 is accepted, and the last 0 would make
        // 300.
        QTest::newRow("a part above 255") << "1.300"
                                          << "1.30";
        QTest::newRow("two dots running") << "1..2"
                                          << "1.2";
    }
    void octetFieldsTakeOctetsOnly() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        EditorFixture f;
        QTest::keyClicks(&f.ipAddress2, typed);
        QCOMPARE(f.ipAddress2.text(), shown);
    }

    void returnInAnOctetFieldBans() {
        EditorFixture f;
        f.type({"10", "1", "2", "3"});
        QTest::keyClick(&f.ipAddress4, Qt::Key_Return);
        QCOMPARE(f.editor.banList(), QStringList{"10.1.2.3"});
        f.type({"10", "1", "2", "4"});
        // Key_Enter is the key of the number pad, a different code from Key_Return, so both need
        // to be handled.
        QTest::keyClick(&f.ipAddress2, Qt::Key_Enter);
        QCOMPARE(f.editor.banList(), QStringList({"10.1.2.3", "10.1.2.4"}));
        // With auto-kick off the fields and the button are disabled, and Return does nothing.
        f.editor.applyAutoKickRule(false);
        // A disabled widget ignores keys, which would hide what the editor does. Enabling the
        // field by hand lets Return through, so the test shows that the editor itself refuses
        // while auto-kick is off, and without a beep.
        f.ipAddress4.setEnabled(true);
        f.type({"10", "1", "2", "5"});
        QTest::keyClick(&f.ipAddress4, Qt::Key_Return);
        QCOMPARE(f.editor.banList().size(), 2);
        QCOMPARE(f.dialogs.beeps, 0);
    }

    void onlineHelpOpensBanListPage() {
        EditorFixture f;
        f.type({"127", "0", "0", "1"});
        // The answer must be set before the click, since the alert is answered during it.
        f.dialogs.setNextAnswer("Online help");
        f.addIPButton.click();
        QCOMPARE(f.dialogs.openedUrls, QList<QUrl>{helpPageUrl(HelpTopic::BanList)});
        QVERIFY(f.editor.banList().isEmpty());
    }

    // The list holds at most 999 entries. Starting from 998, one more add succeeds and turns the
    // add button off, while removal stays possible.
    void capacity() {
        EditorFixture f;
        f.editor.setBanList(addresses(998));
        QVERIFY(f.addIPButton.isEnabled());
        f.type({"192", "168", "0", "1"});
        f.addIPButton.click();
        QCOMPARE(f.editor.banList().size(), 999);
        QVERIFY(!f.addIPButton.isEnabled());
        QVERIFY(f.removeIPButton.isEnabled());

        f.type({"192", "168", "0", "2"});
        // Drops the signal of the successful add, so the later count covers the refused one alone.
        f.edits.clear();
        // Called directly because a disabled button ignores click(). The limit must hold in
        // addIP() too, where it gives a beep but no alert.
        f.editor.addIP();
        QCOMPARE(f.editor.banList().size(), 999);
        QCOMPARE(f.dialogs.beeps, 1);
        QVERIFY(f.dialogs.alerts.isEmpty());
        QCOMPARE(f.edits.count(), 0);
    }

    void removing() {
        EditorFixture f;
        f.editor.setBanList({"a0", "a1", "a2", "a3", "a4"});
        // Rows are chosen out of order and with a gap. Removing row 1 moves the old row 3 to row
        // 2, so rows taken one by one in rising order without adjustment would delete a4 instead
        // of a3.
        f.select({3, 1});
        f.removeIPButton.click();
        QCOMPARE(f.editor.banList(), QStringList({"a0", "a2", "a4"}));
        QCOMPARE(f.shared.get(), QString("a0 a2 a4"));
        // a4, which followed the last removed row, is now row 2 and gets the selection. Two rows
        // removed in one click still count as one edit.
        QCOMPARE(f.selection(), QList<int>{2});
        QCOMPARE(f.edits.count(), 1);

        f.select({0, 1, 2});
        f.removeIPButton.click();
        QVERIFY(f.editor.banList().isEmpty());
        QCOMPARE(f.shared.get(), QString());
        QVERIFY(!f.removeIPButton.isEnabled());
        QVERIFY(f.addIPButton.isEnabled());
    }

    void removingNothingChangesNothing() {
        EditorFixture f;
        f.editor.setBanList({"a0", "a1"});
        // Makes sure no row is selected, whatever setBanList left selected.
        f.bannedList.clearSelection();
        f.removeIPButton.click();
        QCOMPARE(f.editor.banList(), QStringList({"a0", "a1"}));
        QCOMPARE(f.edits.count(), 0);
    }

    // A range, an IPv6 address pasted with its brackets and port, a reason and a length; the
    // table shows the five columns by the time made, the search narrows it, and several rows
    // go at once.
    void wholeAddressesRangesReasonsAndLengths() {
        FullEditorFixture f;
        // Three days back puts this entry before the ones made below, so the order by time is
        // known. It is cut to whole seconds when the entry is built.
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
        f.editor.setBanEntries(BanEntries(QList<BanEntry>{
            {"192.0.2.7", "old one", QDateTime::fromSecsSinceEpoch(old.toSecsSinceEpoch(), QTimeZone::utc()),
             "Ann", std::nullopt}}));
        QCOMPARE(f.banDuration.currentText(), QStringLiteral("permanent"));
        f.add(QStringLiteral("10.1.2.3/24"), QStringLiteral("wall hack"), QStringLiteral("1 day"));
        // Blanks, brackets and the port are removed and the letters made lower case, leaving
        // 2001:db8::1.
        f.add(QStringLiteral(" [2001:DB8::1]:12203 "), QString(), QStringLiteral("permanent"));
        QVERIFY(f.dialogs.alerts.isEmpty());
        QCOMPARE(f.editor.banList(), QStringList({"192.0.2.7", "10.1.2.0/24", "2001:db8::1"}));
        QCOMPARE(f.shared.get(), QStringLiteral("192.0.2.7 10.1.2.0/24 2001:db8::1"));
        // An accepted address empties this field, unlike the four octet fields, which keep their
        // text.
        QVERIFY(f.banAddress.text().isEmpty());
        const BanEntry range = f.editor.banEntries().entries().at(1);
        QCOMPARE(range.reason, QStringLiteral("wall hack"));
        QCOMPARE(range.by, QStringLiteral("Vellamy"));
        // The end is counted from the creation time of the entry itself, so the two differ by
        // exactly one day. The creation time can only be checked against the clock with some
        // tolerance, here under 60 seconds.
        QCOMPARE(range.until, range.created.addDays(1));
        QVERIFY(qAbs(range.created.secsTo(QDateTime::currentDateTimeUtc())) < 60);

        QCOMPARE(f.bannedList.model()->columnCount(), 5);
        QCOMPARE(f.bannedList.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Until"));
        QCOMPARE(f.column(0), QStringList({"192.0.2.7", "10.1.2.0/24", "2001:db8::1"}));
        QCOMPARE(f.column(2).last(), QStringLiteral("permanent"));
        QCOMPARE(f.column(4), QStringList({"Ann", "Vellamy", "Vellamy"}));

        // Refused with the reason, and nothing added.
        for (const QString& bad :
             {QStringLiteral("1.2.3.4/33"), QStringLiteral("::/0"), QStringLiteral("10.1.2.9/24")})
            f.add(bad, QStringLiteral("x"), QStringLiteral("1 hour"));
        QCOMPARE(f.dialogs.alertTitles(),
                 (QStringList{"This IP address can not be banned", "This IP address can not be banned",
                              "This IP address is already banned."}));
        QVERIFY(f.dialogs.alerts[0].message.startsWith(QStringLiteral(
            "\"1.2.3.4/33\" is no range that can be banned: an IPv4 range has 8 to 32 bits.")));
        QCOMPARE(f.editor.banList().size(), 3);

        // The lower-case word finds the capitalised name in the "by" column, so the search ignores
        // case and is not limited to addresses.
        f.banSearch.setText(QStringLiteral("vellamy"));
        QCOMPARE(f.column(0), QStringList({"10.1.2.0/24", "2001:db8::1"}));
        f.bannedList.selectAll();
        f.removeIPButton.click();
        QCOMPARE(f.editor.banList(), QStringList{"192.0.2.7"});
        f.banSearch.clear();
        QCOMPARE(f.column(1), QStringList{"old one"});
    }

    // Row 1 lies beyond a list of one entry. The call still takes out row 0, returns 1 and does
    // not fail on the row that is not there.
    void removingFromEmptyListBeeps() {
        QStringList list{"a"};
        QCOMPARE(removeBanListRows(list, {0, 1}), 1);
        QVERIFY(list.isEmpty());
    }

    // The string form joins the entries with one space. An empty list and an empty string match
    // each other, and duplicates survive in both directions: joining and splitting never filter.
    void stringForms_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("string");
        QTest::newRow("empty") << QStringList() << QString();
        QTest::newRow("one") << QStringList{"1.2.3.4"} << "1.2.3.4";
        QTest::newRow("three") << QStringList{"1.2.3.4", "5.6.7.8", "9.9.9.9"} << "1.2.3.4 5.6.7.8 9.9.9.9";
        QTest::newRow("duplicate kept")
            << QStringList{"1.2.3.4", "5.6.7.8", "1.2.3.4"} << "1.2.3.4 5.6.7.8 1.2.3.4";
    }
    void stringForms() {
        QFETCH(QStringList, list);
        QFETCH(QString, string);
        QCOMPARE(banListString(list), string);
        QCOMPARE(banListFromString(string), list);
    }

    void rebuildAfterRun() {
        EditorFixture f;
        f.editor.setBanList({"1.2.3.4"});
        // Players banned by hand during the run.
        f.shared.append("5.6.7.8");
        // Banned again: listed once.
        f.shared.append("1.2.3.4");
        // Brings what was appended to the shared string during a run into the editor's list,
        // keeping the order. The last entry, row 1, is selected and the signal is sent once.
        f.editor.getBanlistFromBanlistString();
        QCOMPARE(f.editor.banList(), QStringList({"1.2.3.4", "5.6.7.8"}));
        QCOMPARE(f.shared.get(), QString("1.2.3.4 5.6.7.8"));
        QCOMPARE(f.selection(), QList<int>{1});
        QCOMPARE(f.edits.count(), 1);
        QVERIFY(f.removeIPButton.isEnabled());

        // The shared string decides: when it is empty, the rebuild empties the editor's list
        // instead of keeping the old entries.
        f.shared.set(QString());
        f.editor.getBanlistFromBanlistString();
        QVERIFY(f.editor.banList().isEmpty());
        QVERIFY(!f.removeIPButton.isEnabled());
    }

    void autoKickRule() {
        EditorFixture f;
        // A full list separates the two conditions: with auto-kick on, the add button stays off
        // because of the limit of 999, while removal and the fields are on.
        f.editor.setBanList(addresses(999));
        f.editor.applyAutoKickRule(true);
        QVERIFY(!f.addIPButton.isEnabled());
        QVERIFY(f.removeIPButton.isEnabled());
        QVERIFY(f.octetFieldsEnabled());
        f.editor.applyAutoKickRule(false);
        QVERIFY(!f.addIPButton.isEnabled());
        QVERIFY(!f.removeIPButton.isEnabled());
        QVERIFY(f.octetFieldsDisabled());
        // A rebuild after a run keeps the controls off while auto-kick is off.
        f.editor.getBanlistFromBanlistString();
        // The list is not empty, so the rebuild would otherwise have reason to turn removal on
        // again, as it is in rebuildAfterRun().
        QVERIFY(!f.removeIPButton.isEnabled());
        QVERIFY(f.octetFieldsDisabled());
        // With auto-kick back on, the empty list gives the opposite case: adding is possible and
        // there is nothing to remove.
        f.editor.setBanList({});
        f.editor.applyAutoKickRule(true);
        QVERIFY(f.addIPButton.isEnabled());
        QVERIFY(!f.removeIPButton.isEnabled());
    }

    void serverDefaults() {
        EditorFixture f;
        f.editor.setBanList({"1.2.3.4", "5.6.7.8"});
        f.editor.applyAutoKickRule(false);
        f.type({"9", "9", "9", "9"});
        // Goes further than removing all rows: it also sets the four fields to "0" and turns
        // fields and add button on again, although auto-kick was switched off just before. It
        // sends no edited signal, so a caller that must know of the change cannot wait for one.
        f.editor.clearBanList();
        QVERIFY(f.editor.banList().isEmpty());
        QCOMPARE(f.shared.get(), QString());
        QCOMPARE(f.bannedList.model()->rowCount(), 0);
        for (QLineEdit* field : {&f.ipAddress1, &f.ipAddress2, &f.ipAddress3, &f.ipAddress4})
            QCOMPARE(field->text(), QString("0"));
        QVERIFY(f.octetFieldsEnabled());
        QVERIFY(f.addIPButton.isEnabled());
        QVERIFY(!f.removeIPButton.isEnabled());
        QCOMPARE(f.edits.count(), 0);
    }

    // A ban of an address banned already changes nothing, so the list never grows with copies.
    void sharedStringAppendsEachAddressOnce_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("after");
        QTest::newRow("first") << ""
                               << "10.0.0.1" << true << "10.0.0.1";
        QTest::newRow("new one") << "10.0.0.1"
                                 << "10.0.0.2" << true << "10.0.0.1 10.0.0.2";
        QTest::newRow("banned already, last") << "10.0.0.1 10.0.0.2"
                                              << "10.0.0.2" << false << "10.0.0.1 10.0.0.2";
        QTest::newRow("banned already, first") << "10.0.0.1 10.0.0.2"
                                               << "10.0.0.1" << false << "10.0.0.1 10.0.0.2";
        // An empty address is refused with false, which keeps a stray space from being added at
        // the end.
        QTest::newRow("nothing") << "10.0.0.1"
                                 << "" << false << "10.0.0.1";
    }
    void sharedStringAppendsEachAddressOnce() {
        QFETCH(QString, before);
        QFETCH(QString, address);
        QFETCH(bool, added);
        QFETCH(QString, after);
        BanListString shared;
        shared.set(before);
        // The result tells whether the string grew: false means the address was there already, in
        // whichever position, or was empty.
        QCOMPARE(shared.append(address), added);
        QCOMPARE(shared.get(), after);
        // Again and again: still once.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!shared.append(address));
        QCOMPARE(shared.get(), after);
    }

    void sharedStringAcrossThreads() {
        BanListString shared;
        constexpr int perThread = 500;
        auto ban = [&shared](const QString& prefix) {
            for (int i = 0; i < perThread; ++i)
                shared.append(prefix + QString::number(i));
        };
        std::thread first(ban, QStringLiteral("1.1.1."));
        std::thread second(ban, QStringLiteral("2.2.2."));
        // The auto-kick's reads meanwhile never see a doubled, leading or trailing space.
        bool tidy = true;
        // The finding is kept in a flag because QVERIFY returns from the function on failure, and
        // destroying a std::thread that has not been joined ends the program. The check therefore
        // waits until after both joins.
        for (int i = 0; i < 200; ++i) {
            const QString seen = shared.get();
            tidy = tidy && !seen.startsWith(' ') && !seen.endsWith(' ') && !seen.contains("  ");
        }
        first.join();
        second.join();
        QVERIFY(tidy);
        QCOMPARE(banListFromString(shared.get()).size(), 2 * perThread);
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// below because a class with Q_OBJECT defined in a source file needs its generated code in that
// same file.
QTEST_MAIN(TestBans)
#include "test_bans.moc"
