/*
 * Checks the path a schedule and a notice take from the widgets to their users: tasks and webhooks
 * written into the schedule editor and read back, the same through a settings form made by the
 * main window, and desktop notices sent over D-Bus. Two small builders make the notices and the
 * tasks that the tests feed in and compare with. The bus test starts a bus daemon of its own and
 * registers a recording service there, so the call is checked as it arrives at the other end and
 * the user's own session bus is left out of it.
 */
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "ui/DesktopNotifications.h"
#include "ui/MainWindow.h"
#include "ui/ScheduleEditor.h"

namespace {

// The freedesktop notification service as far as the program uses it: it records every call.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One line for each Notify call, in order of arrival, with the eight values parted by "|".
    QStringList calls;

public Q_SLOTS:
    // The slot's name and parameter types make up the D-Bus signature callers use, so changing
    // either makes their calls miss it. Of the actions only the number is kept, and of the hints
    // only "desktop-entry".
    uint Notify(const QString& application, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        calls << QStringList{application,
                             QString::number(replaces),
                             icon,
                             summary,
                             body,
                             QString::number(actions.size()),
                             hints.value("desktop-entry").toString(),
                             QString::number(timeout)}
                     .join(u'|');
        // The count is taken after the call was added, so the first identifier is 1; 0 is no valid
        // notification identifier in the desktop protocol.
        return uint(calls.size());
    }
};

// Sets the event and the text under a fixed server name and leaves the other fields at their
// defaults; a test that needs a held-back count sets it afterwards.
Notice notice(NotificationEvent event, const QString& text) {
    Notice made;
    made.event = event;
    made.server = QStringLiteral("Night shift");
    made.text = text;
    return made;
}

// A task has either a time of day, with every at 0, or no time and a number of minutes in every;
// the tests' tasks follow that split.
ScheduledTask task(ScheduledTask::Action action, const QString& argument, std::optional<QTime> at, int every,
                   QList<int> warn, bool whenEmpty) {
    ScheduledTask made;
    made.action = action;
    made.argument = argument;
    made.at = at;
    made.everyMinutes = every;
    made.warnMinutes = warn;
    made.whenEmpty = whenEmpty;
    return made;
}

} // namespace

class TestNotificationsUi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scheduleEditorKeepsTheTasks() {
        ScheduleEditor editor;
        const QList<ScheduledTask> tasks{
            task(ScheduledTask::Action::Restart, {}, QTime(4, 0), 0, {10, 5, 1}, true),
            task(ScheduledTask::Action::Map, "obj/obj_team2", std::nullopt, 90, {5}, false),
            task(ScheduledTask::Action::Command, "g_gravity 600", QTime(12, 30), 0, {}, false)};
        // Filled before the spy is made, so the signal counts below hold only the edits that
        // follow.
        editor.setSchedule(tasks);
        editor.setWebhooks(QStringLiteral("https://example.org/hook"));
        QCOMPARE(editor.schedule(), tasks);
        QCOMPARE(editor.webhooks(), QStringLiteral("https://example.org/hook"));

        QSignalSpy edited(&editor, &ScheduleEditor::edited);
        // Typed in the table: the warnings as the administrator writes them, a time in place of
        // "every".
        QTableWidget* table = editor.table();
        // The text reads back as {15, 1}: "x" is dropped as no number, the second 15 as a
        // duplicate, and the rest is put in falling order.
        table->item(1, ScheduleEditor::WarnColumn)->setText(QStringLiteral("1 ,15, x, 15"));
        // This row repeated each 90 minutes. Typing a time turns it into a daily task, so it is
        // expected back with 23:45 and every at 0.
        table->item(1, ScheduleEditor::AtColumn)->setText(QStringLiteral("23:45"));
        // Entry 0 of the action list is the restart, as the read-back of row 2 confirms.
        qobject_cast<QComboBox*>(table->cellWidget(2, ScheduleEditor::ActionColumn))->setCurrentIndex(0);
        QCOMPARE(edited.size(), 3);
        const QList<ScheduledTask> read = editor.schedule();
        QCOMPARE(read.at(1),
                 task(ScheduledTask::Action::Map, "obj/obj_team2", QTime(23, 45), 0, {15, 1}, false));
        QCOMPARE(read.at(2).action, ScheduledTask::Action::Restart);

        editor.addButton()->click();
        QCOMPARE(editor.schedule().size(), 4);
        // A new row starts as a restart at 4:00 with warnings at 10, 5 and 1 minutes, and without
        // the condition of an empty server that the first task has.
        QCOMPARE(editor.schedule().last(),
                 task(ScheduledTask::Action::Restart, {}, QTime(4, 0), 0, {10, 5, 1}, false));
        table->selectRow(0);
        editor.removeButton()->click();
        QCOMPARE(editor.schedule().size(), 3);
        QCOMPARE(editor.schedule().first().action, ScheduledTask::Action::Map);
        // Three edits in the cells, one added row and one removed row: each counts once.
        QCOMPARE(edited.size(), 5);
    }

    void settingsFormKeepsTheScheduleAndTheHooks() {
        MainWindow window;
        const std::unique_ptr<SettingsForm> form = window.makeSettingsForm({});
        ServerSettings settings;
        // The two hooks below are one string parted by a line break, and must come back with that
        // break in place.
        settings.schedule = {task(ScheduledTask::Action::Map, "dm/mohdm6", std::nullopt, 45, {1}, true)};
        settings.notifyWebhooks = QStringLiteral("https://example.org/a\nhttps://example.org/b");
        form->write(settings);
        QCOMPARE(form->read().schedule, settings.schedule);
        QCOMPARE(form->read().notifyWebhooks, settings.notifyWebhooks);
        // An edit in the table counts as a change of the configuration.
        QSignalSpy changed(form.get(), &SettingsForm::changed);
        // The form and the window each have their own signal for an edit, and one click on the add
        // button must raise both exactly once.
        QSignalSpy edited(&window, &MainWindow::untrackedSettingEdited);
        window.findChild<QPushButton*>("scheduleAddButton")->click();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(edited.size(), 1);
        QCOMPARE(form->read().schedule.size(), 2);
        // The program's own writing is no edit of the administrator's.
        form->write(settings);
        QCOMPARE(edited.size(), 1);
    }

    void desktopShowsTheEventsOfARunAwayFromItsWindow_data() {
        QTest::addColumn<NotificationEvent>("event");
        QTest::addColumn<bool>("windowActive");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a crash, window in the background")
            << NotificationEvent::UnexpectedEnd << false << true;
        QTest::newRow("a crash, window active") << NotificationEvent::UnexpectedEnd << true << false;
        QTest::newRow("a ban by a rule") << NotificationEvent::RuleBan << false << true;
        QTest::newRow("a scheduled restart") << NotificationEvent::ScheduledRestart << false << true;
        QTest::newRow("the start") << NotificationEvent::Start << false << false;
        QTest::newRow("the stop") << NotificationEvent::Stop << false << false;
    }
    void desktopShowsTheEventsOfARunAwayFromItsWindow() {
        QFETCH(NotificationEvent, event);
        QFETCH(bool, windowActive);
        QFETCH(bool, shown);
        // The decision is a function of the notice and the window's state alone, so these rows
        // need no bus.
        QCOMPARE(DesktopNotifications::wanted(notice(event, {}), windowActive), shown);
    }

    void desktopNotificationReachesTheService() {
        QProcess daemon;
        // The daemon stays in the foreground, so that it ends with the process object, and prints
        // its address on standard output for the test to read.
        daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!daemon.waitForStarted(5000))
            QSKIP("dbus-daemon is not installed");
        // Also stops waiting when the daemon has ended; the address is then empty and the next
        // check reports it.
        QTRY_VERIFY_WITH_TIMEOUT(daemon.canReadLine() || daemon.state() != QProcess::Running, 5000);
        const QString address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
        QVERIFY2(address.startsWith("unix:"), qPrintable(address));
        NotificationService service;
        {
            // Service and program get a connection each, under different names, so the notice
            // really travels through the daemon.
            QDBusConnection serviceBus = QDBusConnection::connectToBus(address, "notificationService");
            QVERIFY(serviceBus.registerService(DesktopNotifications::serviceName));
            QVERIFY(serviceBus.registerObject(DesktopNotifications::objectPath, &service,
                                              QDBusConnection::ExportAllSlots));
            QDBusConnection bus = QDBusConnection::connectToBus(address, "program");
            QVERIFY(bus.isConnected());
            Notice crash = notice(NotificationEvent::UnexpectedEnd,
                                  QStringLiteral("The server ended unexpectedly (exit status 1)"));
            crash.heldBack = 2;
            DesktopNotifications::showOn(bus, crash);
            // The service lives in this thread, so its slot can run only while this check turns
            // the event loop.
            QTRY_COMPARE(service.calls.size(), 1);
            QCOMPARE(
                service.calls.first(),
                "Morvane|0|morvane|Morvane: Night shift|The server ended unexpectedly (exit status 1) (2 "
                "more of this kind held back)|0|morvane|-1");
        }
        // The block above has ended by now, so its connection handles are gone before the named
        // connections are closed.
        QDBusConnection::disconnectFromBus("program");
        QDBusConnection::disconnectFromBus("notificationService");
        daemon.kill();
        daemon.waitForFinished();
        // Without a session bus nothing is sent, and nothing waits.
        DesktopNotifications::showOn(QDBusConnection("none"), notice(NotificationEvent::GaveUp, {}));
    }
};

QTEST_MAIN(TestNotificationsUi)
#include "test_notifications_ui.moc"
