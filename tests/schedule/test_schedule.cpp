/*
 * Checks the scheduler second by second on clocks the test moves itself, then the ways a schedule
 * gets into a run: the saved document, the tidying of one task and the selection for a server the
 * program did not start. Timeline joins the two clocks to a Scheduler and turns what each step
 * returns into stamped lines of text. A test moves time with tick() or run(), or shifts a clock by
 * hand, and then compares the collected lines, so a missing, extra or misplaced event fails it.
 * The expected local times depend on initTestCase() having set the zone before the first date is
 * built.
 */
#include <QTest>

#include "admin/ConsoleCommands.h"
#include "admin/SayLine.h"
#include "server/Scheduler.h"
#include "server/ServerRun.h"
#include "settings/ConfigDocument.h"
#include "settings/ScheduleDocument.h"

#include <ctime>
#include <functional>

namespace {

using namespace std::chrono_literals;
using Task = ScheduledTask;

// The action and the interval keep the defaults of a new task. The expected texts depend on that,
// as they read "restart every day at 04:00".
Task restartAt(int hour, int minute, QList<int> warn = {10, 5, 1}, bool whenEmpty = false) {
    Task task;
    task.at = QTime(hour, minute);
    task.warnMinutes = warn;
    task.whenEmpty = whenEmpty;
    return task;
}

// Sets an interval and leaves the time of day alone, so the task is described as "every 30
// minute(s)" rather than by an hour.
Task mapEvery(int minutes, const QString& map, QList<int> warn) {
    Task task;
    task.action = Task::Action::Map;
    task.argument = map;
    task.everyMinutes = minutes;
    task.warnMinutes = warn;
    return task;
}

// The date is read as local time and becomes an instant, so two dates with the same hour on either
// side of a clock change differ by the real time between them.
Clock::WallTime wallOf(const QDateTime& time) {
    return Clock::WallTime(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
}

// The way back from wallOf(): the instant is shown in the local zone, with the offset that holds
// on that day.
QDateTime localOf(Clock::WallTime time) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

// "02:30:00 +1": the local time and its offset from UTC in hours, which tells the two 02:30 of
// the day the clocks go back apart.
QString stamp(Clock::WallTime time) {
    const QDateTime local = localOf(time);
    // The offset is in seconds: 7200 / 3600 gives "+2" in summer and 3600 / 3600 gives "+1" in
    // winter. The plus sign is fixed text, which suits the zone set in initTestCase().
    return local.toString(QStringLiteral("HH:mm:ss")) +
           QStringLiteral(" +%1").arg(local.offsetFromUtc() / 3600);
}

// The text names no zone, so it is taken as local time and means a different instant if TZ is not
// set yet.
QDateTime at(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

using Players = std::function<int(const QDateTime&)>;

// The run's ticks through a stretch of time: both clocks move a second at a time, and every
// warning, console line and task comes out stamped with the local time.
struct Timeline {
    // The steady clock starts at a value that has nothing to do with the date, so a test can shift
    // the wall clock alone. Both clocks are declared before the scheduler because members are
    // initialized in that order and its constructor reads them.
    Clock::TimePoint now = Clock::TimePoint(100h);
    Clock::WallTime wall;
    Scheduler scheduler;
    QStringList events;

    Timeline(const QList<Task>& tasks, const QDateTime& start)
        : wall(wallOf(start)), scheduler(tasks, now, wall) {}

    // Time moves before the scheduler is asked, so the first step comes one second after the
    // start. The player count is taken for the new wall time. An empty function has to be tested
    // for, since calling it would throw, and stands for no players.
    void tick(const Players& players = {}) {
        now += 1s;
        wall += 1s;
        take(scheduler.step(now, wall, players ? players(localOf(wall)) : 0));
    }
    // Ticks until the whole duration has passed, so an event due exactly at the end is included:
    // 60 minutes from 12:00:00 are 3600 ticks, the last one at 13:00:00.
    void run(Clock::Duration duration, const Players& players = {}) {
        for (Clock::Duration passed{}; passed < duration; passed += 1s)
            tick(players);
    }
    // Within one tick the lines always come in the order warnings, console lines, tasks. The
    // expected lists rely on it when several fall in the same second.
    void take(const Scheduler::Step& step) {
        for (const QString& text : step.warnings)
            events << stamp(wall) + QStringLiteral(" say ") + text;
        for (const QString& text : step.consoleLines)
            events << stamp(wall) + QStringLiteral(" console ") + text;
        for (const Task& task : step.tasksDue)
            events << stamp(wall) + QStringLiteral(" run ") + ScheduleText::describe(task);
    }
    // Counts the lines that take() marked " run ". The spaces on both sides keep a word such as
    // "runs" in a warning from being counted.
    int runs() const { return int(events.filter(QStringLiteral(" run ")).size()); }
};

} // namespace

class TestSchedule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Local times are those of a zone with daylight saving time.
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read TZ again, as changing the variable alone need not alter a zone
        // it has already loaded.
        tzset();
    }

    // Each row gives the tasks, the local start, the minutes to run, the player count over time
    // and the complete list of events, so silence in the rest of the stretch is checked too.
    void timeline_data() {
        QTest::addColumn<QList<Task>>("tasks");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<Players>("players");
        QTest::addColumn<QStringList>("expected");
        const Players none;
        QTest::newRow("a daily restart and its warnings")
            << QList<Task>{restartAt(4, 0)} << at("2026-06-10 03:45:00") << 20 << none
            << QStringList{"03:50:00 +2 say The server restarts in 10 minutes.",
                           "03:55:00 +2 say The server restarts in 5 minutes.",
                           "03:59:00 +2 say The server restarts in 1 minute.",
                           "04:00:00 +2 run restart every day at 04:00"};
        // The second change falls on the last tick, at 13:00:00. It shows that the interval goes
        // on from 12:30 and that the warnings are given anew for each round.
        QTest::newRow("every half hour")
            << QList<Task>{mapEvery(30, "obj/obj_team4", {5, 1})} << at("2026-06-10 12:00:00") << 60 << none
            << QStringList{"12:25:00 +2 say The server changes map to obj/obj_team4 in 5 minutes.",
                           "12:29:00 +2 say The server changes map to obj/obj_team4 in 1 minute.",
                           "12:30:00 +2 run map obj/obj_team4 every 30 minute(s)",
                           "12:55:00 +2 say The server changes map to obj/obj_team4 in 5 minutes.",
                           "12:59:00 +2 say The server changes map to obj/obj_team4 in 1 minute.",
                           "13:00:00 +2 run map obj/obj_team4 every 30 minute(s)"};
        // At 03:57 the warnings for 03:50 and 03:55 are already past. They are dropped, not said
        // late.
        QTest::newRow("a start after the first warnings' time says only those still to come")
            << QList<Task>{restartAt(4, 0)} << at("2026-06-10 03:57:00") << 5 << none
            << QStringList{"03:59:00 +2 say The server restarts in 1 minute.",
                           "04:00:00 +2 run restart every day at 04:00"};
        // The start is 30 seconds too late for today. The stretch ends at 04:00:30 the next day,
        // so a late run today would show up as an additional line.
        QTest::newRow("a start after the time waits for tomorrow")
            << QList<Task>{restartAt(4, 0)} << at("2026-06-10 04:00:30") << 24 * 60 << none
            << QStringList{"03:50:00 +2 say The server restarts in 10 minutes.",
                           "03:55:00 +2 say The server restarts in 5 minutes.",
                           "03:59:00 +2 say The server restarts in 1 minute.",
                           "04:00:00 +2 run restart every day at 04:00"};
        // Three players are on until 04:19:59. The waiting line comes once at 04:00, not at every
        // tick, and the first tick with nobody connected, 04:20:00, runs the task without a
        // further warning.
        QTest::newRow("when empty: waits until the players have gone")
            << QList<Task>{restartAt(4, 0, {1}, true)} << at("2026-06-10 03:58:00") << 30
            << Players([](const QDateTime& time) { return time.time() < QTime(4, 20) ? 3 : 0; })
            << QStringList{"03:59:00 +2 say The server restarts in 1 minute.",
                           "04:00:00 +2 console Scheduled task waits until no player is connected (at "
                           "most 60 minutes): restart every day at 04:00.",
                           "04:20:00 +2 run restart every day at 04:00"};
        // The two players never leave, so the limit decides: 04:00 plus 60 minutes is 05:00. The
        // warnings are counted back from that new time, to 04:55 and 04:59. The first round lacks
        // its five-minute warning because 03:55 lies before the start.
        QTest::newRow("when empty: goes ahead after an hour, warned again")
            << QList<Task>{restartAt(4, 0, {5, 1}, true)} << at("2026-06-10 03:58:00") << 70
            << Players([](const QDateTime&) { return 2; })
            << QStringList{"03:59:00 +2 say The server restarts in 1 minute.",
                           "04:00:00 +2 console Scheduled task waits until no player is connected (at "
                           "most 60 minutes): restart every day at 04:00.",
                           "04:55:00 +2 say The server restarts in 5 minutes.",
                           "04:59:00 +2 say The server restarts in 1 minute.",
                           "05:00:00 +2 run restart every day at 04:00"};
        // On this day 01:59:59 +1 is followed by 03:00:00 +2, so 02:30 does not exist. The warning
        // is counted from the time the task really runs: ten minutes before 03:00 +2 is 01:50 +1.
        QTest::newRow("the day the clocks go forward: a time they skip runs after the jump")
            << QList<Task>{restartAt(2, 30, {10})} << at("2026-03-29 01:00:00") << 3 * 60 << none
            << QStringList{"01:50:00 +1 say The server restarts in 10 minutes.",
                           "03:00:00 +2 run restart every day at 02:30"};
        // The stretch runs from 00:00 +2 to 04:00 +1 and so passes 02:30 +2 and, an hour later,
        // 02:30 +1. The first one counts, and the second brings neither a warning nor a run.
        QTest::newRow("the day the clocks go back: a time that comes twice runs once")
            << QList<Task>{restartAt(2, 30, {10})} << at("2026-10-25 00:00:00") << 5 * 60 << none
            << QStringList{"02:20:00 +2 say The server restarts in 10 minutes.",
                           "02:30:00 +2 run restart every day at 02:30"};
    }

    void timeline() {
        QFETCH(QList<Task>, tasks);
        QFETCH(QDateTime, start);
        QFETCH(int, minutes);
        QFETCH(Players, players);
        QFETCH(QStringList, expected);
        Timeline timeline(tasks, start);
        timeline.run(std::chrono::minutes(minutes), players);
        QCOMPARE(timeline.events, expected);
    }

    void clockSetForwardRunsTheTaskOnce() {
        // The machine slept through three days of a daily restart and of a map change every ten
        // minutes: each runs once on waking, then keeps its own time again.
        Timeline timeline({restartAt(4, 0, {}), mapEvery(10, "dm/mohdm1", {})}, at("2026-06-10 03:00:00"));
        // Ends at 03:05, before the first map change at 03:10 and the restart at 04:00.
        timeline.run(5min);
        QCOMPARE(timeline.runs(), 0);
        // Both clocks jump without a step in between, so a single tick sees the whole gap. It
        // holds three restart times and 432 map changes (72 hours at six an hour), which must come
        // down to one run each.
        timeline.wall += 72h;
        timeline.now += 72h;
        timeline.tick();
        QCOMPARE(timeline.events, (QStringList{"03:05:01 +2 run restart every day at 04:00",
                                               "03:05:01 +2 run map dm/mohdm1 every 10 minute(s)"}));
        const std::optional<Scheduler::Next> next = timeline.scheduler.next(timeline.now, timeline.wall);
        QVERIFY(next);
        QCOMPARE(next->task.action, Task::Action::Map);
        QCOMPARE(next->when.time(), QTime(3, 10, 0));
        // From 03:05:01 to 03:15:01 there is one map change, at 03:10, which makes three runs with
        // the two on waking. The next is then 03:20, on the day the clock woke up to.
        timeline.run(10min);
        QCOMPARE(timeline.runs(), 3);
        QCOMPARE(timeline.scheduler.next(timeline.now, timeline.wall)->when, at("2026-06-13 03:20:00"));
    }

    void clockSetBackDoesNotRunTheTaskAgain() {
        Timeline timeline({restartAt(4, 0, {1})}, at("2026-06-10 03:58:30"));
        timeline.run(5min);
        QCOMPARE(timeline.runs(), 1);
        // The wall clock goes from 04:03:30 to 03:33:30 while the steady clock keeps its value.
        // The 40 minutes that follow pass 03:59 and 04:00 a second time, and nothing may come of
        // it.
        timeline.wall -= 30min;
        timeline.run(40min);
        QCOMPARE(timeline.events, (QStringList{"03:59:00 +2 say The server restarts in 1 minute.",
                                               "04:00:00 +2 run restart every day at 04:00"}));
        // A clock set back days counts the time afresh rather than waiting for days.
        timeline.wall -= 72h;
        // A whole day passes 04:00 once, which raises the count from one to two.
        timeline.run(24h);
        QCOMPARE(timeline.runs(), 2);
    }

    void nextIsTheSoonestTask() {
        Timeline timeline({restartAt(4, 0), mapEvery(90, "obj/obj_team2", {})}, at("2026-06-10 03:00:00"));
        QCOMPARE(timeline.scheduler.next(timeline.now, timeline.wall)->when, at("2026-06-10 04:00:00"));
        // With no tasks there is nothing to come, and next() returns an empty optional. Callers
        // have to test it before they use it.
        QVERIFY(!Scheduler({}, timeline.now, timeline.wall).next(timeline.now, timeline.wall));
    }

    // Writes settings and reads them back. The three tasks cover a daily time, an interval with an
    // argument and a command whose warning list is empty, and all have to compare equal
    // afterwards.
    void documentKeepsTheSchedule() {
        ServerSettings saved;
        Task command;
        command.action = Task::Action::Command;
        command.argument = QStringLiteral("g_gravity 600");
        command.everyMinutes = 45;
        command.warnMinutes = {};
        saved.schedule = {restartAt(4, 30, {15, 1}, true), mapEvery(90, "obj/obj_team2", {5}), command};
        saved.notifyWebhooks =
            QStringLiteral("https://discord.com/api/webhooks/1/secret\nhttps://example.org/hook");
        const QByteArray bytes = configDocumentBytes(saved, QStringLiteral("1.5"));
        QVERIFY(bytes.contains("<key>schedule</key>"));
        const std::optional<LoadedDocument> loaded = readConfigDocument(bytes);
        QVERIFY(loaded);
        ServerSettings read;
        // The returned list holds the lines about what could not be taken over, so an empty one
        // means that nothing was lost on the way.
        QCOMPARE(applyDocument(*loaded, read, 6), QStringList());
        QCOMPARE(read.schedule, saved.schedule);
        QCOMPARE(read.notifyWebhooks, saved.notifyWebhooks);

        // Without a schedule the document has neither key, as documents always had.
        const QByteArray plain = configDocumentBytes(ServerSettings(), QStringLiteral("1.5"));
        QVERIFY(!plain.contains("schedule"));
        QVERIFY(!plain.contains("notifyWebhooks"));
    }

    // Of seven entries two are kept. The five left out have an unknown action, an impossible hour,
    // a map change without a map, an interval of 0 and a bare string in place of a dictionary.
    // They are reported by one line with their number and do not stop the good entries from
    // loading.
    void documentEntriesThatAreNoTaskAreLeftOut() {
        const QByteArray document =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
            "<key>schedule</key><array>"
            // Numbers as strings and a boolean as "1" are taken; the warnings are tidied.
            "<dict><key>action</key><string>map</string><key>argument</key><string>dm/mohdm2</string>"
            "<key>every</key><string>30</string><key>warn</key><array><integer>1</integer><integer>5</"
            "integer>"
            "<integer>5</integer><integer>0</integer></array><key>whenEmpty</key><string>1</string></dict>"
            "<dict><key>action</key><string>reboot</string><key>at</key><string>04:00</string></dict>"
            "<dict><key>action</key><string>restart</string><key>at</key><string>25:00</string></dict>"
            "<dict><key>action</key><string>map</string><key>every</key><integer>30</integer></dict>"
            "<dict><key>action</key><string>restart</string><key>every</key><integer>0</integer></dict>"
            "<string>restart</string>"
            "<dict><key>action</key><string>restart</string><key>at</key><string>4:05</string></dict>"
            "</array></dict></plist>";
        const std::optional<LoadedDocument> loaded = readConfigDocument(document);
        QVERIFY(loaded);
        ServerSettings read;
        QCOMPARE(applyDocument(*loaded, read, 6), QStringList{ScheduleDocument::leftOutLine(5)});
        // The warnings 1, 5, 5, 0 become 5, 1: the zero and the duplicate go, and the longest
        // comes first. The time "4:05" is accepted with a single digit for the hour.
        Task map = mapEvery(30, "dm/mohdm2", {5, 1});
        map.whenEmpty = true;
        QCOMPARE(read.schedule, (QList<Task>{map, restartAt(4, 5)}));
    }

    void aTaskCarriesOneCommandOnOneLine() {
        Task command;
        command.action = Task::Action::Command;
        command.everyMinutes = 30;
        const auto tidied = [&command](const QString& argument) {
            command.argument = argument;
            const std::optional<Task> tidy = tidyScheduledTask(command);
            return tidy ? tidy->argument : QStringLiteral("<none>");
        };
        QCOMPARE(tidied("/g_gravity 600; quit"), QStringLiteral("g_gravity 600"));
        // A line break becomes a space, so what follows it stays part of the "say" text and cannot
        // become a command of its own.
        QCOMPARE(tidied("say hi\nquit"), QStringLiteral("say hi quit"));
        QCOMPARE(tidied("say hi\r\n;quit"), QStringLiteral("say hi"));
        QCOMPARE(tidied(QStringLiteral("say hi\u2028quit")), QStringLiteral("say hi quit"));
        QCOMPARE(tidied("say hi // quit"), QStringLiteral("say hi"));
        // Inside quotation marks a semicolon and two slashes are plain text. The cut comes at the
        // first semicolon after the closing mark.
        QCOMPARE(tidied("say \"a; b // c\"; quit"), QStringLiteral("say \"a; b // c\""));
        QCOMPARE(tidied("; quit"), QStringLiteral("<none>"));
        // The limit is checked in bytes on the finished console line, not on the argument, because
        // that line is longer than the text it is made from.
        const QString line = ConsoleCommands::consoleFieldLine(u'/' + tidied(QString(400, u'x')));
        QVERIFY(consoleLineBytes(line) <= longestConsoleLine);

        // A map name goes into a console line as well, so it has to obey the same rules on
        // separators and length as a command.
        Task map = mapEvery(30, "obj/obj_team2;quit\nkill", {});
        const std::optional<Task> tidyMap = tidyScheduledTask(map);
        QVERIFY(tidyMap);
        const QString mapLine = ConsoleCommands::mapChangeLines(tidyMap->argument).constLast();
        QVERIFY(!mapLine.contains(u';') && !mapLine.contains(u'\n'));
        map.argument = QString(400, u'm');
        QVERIFY(
            consoleLineBytes(ConsoleCommands::mapChangeLines(tidyScheduledTask(map)->argument).constLast()) <=
            longestConsoleLine);
    }

    void attachedRunLeavesOutRestarts() {
        QStringList refused;
        // Splits the schedule in two: the map change is returned unchanged, while the restart goes
        // into the second argument as a sentence for the user.
        const QList<Task> kept =
            ServerRun::scheduleForAttachedRun({restartAt(4, 0), mapEvery(30, "dm/mohdm1", {})}, refused);
        QCOMPARE(kept, QList<Task>{mapEvery(30, "dm/mohdm1", {})});
        QCOMPARE(refused, QStringList{"The scheduled task \"restart every day at 04:00\" is left out: this "
                                      "program did not start the server, so it cannot start it again."});
    }
};

// Supplies a main() with a QCoreApplication and no GUI. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSchedule)
#include "test_schedule.moc"
