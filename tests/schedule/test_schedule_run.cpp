/*
 * Runs a ServerRun against a simulated server process and checks what its schedule and its notices
 * lead to: console commands, restarts, the status file and web hook requests. Two kinds of time
 * are at work. The run lives on a virtual clock that the tests move, while the child process and
 * the web hook thread need real time, so the tests use runUntil() for the former and waitFor() for
 * the latter. Run ties these together; its config has to be complete before start(), which builds
 * the server from it.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include "CommandRecorder.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "VirtualClock.h"
#include "front/ServerSession.h"
#include "front/StatusFile.h"
#include "online/Webhooks.h"
#include "server/ServerRun.h"

#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// With these switches off, the commands and notices a test counts come from what it sets up
// itself. The server name reappears in the expected web hook bodies.
ServerSettings quietSettings() {
    ServerSettings settings;
    settings.enableServMess = false;
    settings.leadMessEnabled = false;
    settings.enableAutoKick = false;
    settings.showInMRVServerList = false;
    settings.isOnlineServer = false;
    settings.serverName = QStringLiteral("Night shift");
    return settings;
}

// Unless told otherwise the task gives one warning, a minute ahead. A test that wants silence has
// to pass an empty list.
ScheduledTask every(int minutes, ScheduledTask::Action action, const QString& argument = {},
                    QList<int> warn = {1}) {
    ScheduledTask task;
    task.action = action;
    task.argument = argument;
    task.everyMinutes = minutes;
    task.warnMinutes = warn;
    return task;
}

// One run of the simulated server in a temporary game folder, on a virtual clock.
struct Run {
    // A constructor cannot fail a test, so the outcome of the setup is kept in "ready", which the
    // tests check before they go on.
    Run() {
        ready = game.isValid() && installSimulatedServer(game.path());
        config.gameFolder = game.path();
        config.executable = game.filePath(QStringLiteral("mohaas_server"));
        config.arguments = {QStringLiteral("+exec mrvsrv.cfg")};
        config.settings = quietSettings();
        config.pollWhenEngineUp = false;
        // Short limits, so a request that gets no answer does not hold a test up for long.
        config.http.setTimeouts(500ms, 1000ms);
    }
    // A failed QVERIFY returns from the test at once and can leave the server running. It is asked
    // to stop here and gets up to an hour of virtual time, which passes quickly in real time. The
    // clock is released only if the server has still not ended.
    ~Run() {
        if (server && !server->hasEnded()) {
            server->requestStop();
            if (!runUntil([this] { return server->hasEnded(); }, 1h))
                clock.release();
        }
    }
    // The recorder, the spy and the connections are attached between building the server and
    // starting it, so what it says while starting is caught as well. An empty text from
    // ServerRun::start() means success.
    bool start() {
        server = std::make_unique<ServerRun>(config, clock);
        recorder = CommandRecorder::attachTo(server->commandChannel());
        restarts = std::make_unique<QSignalSpy>(server.get(), &ServerRun::restarted);
        QObject::connect(server.get(), &ServerRun::programText,
                         [this](const QString& text) { console += text; });
        // Each answer to "status" is recognized by its header line. betweenSteps() compares this
        // count with the number of times the command was sent.
        QObject::connect(server.get(), &ServerRun::outputReceived, [this](const QByteArray& chunk) {
            answers += int(chunk.count("num score ping name"));
        });
        return server->start().isEmpty();
    }
    // Moves the clock while giving the child and the web hooks real moments in between; each
    // "status" gets its answer before time moves on, as a real server's comes within a moment.
    void betweenSteps() {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(200us);
        const int asked = sent("status");
        QElapsedTimer waited;
        waited.start();
        // Three things end the wait: the answer, the end of the server, or two seconds of real
        // time. Without the last two, a server that has gone or stays silent would block the test.
        while (answers < asked && server->isRunning() && waited.elapsed() < 2000) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(200us);
        }
        // Writes off answers that did not come, so they are waited for once and not at every later
        // step. With three sent and two answered, the count becomes three and the next step goes
        // straight on.
        answers = std::max(answers, asked);
    }
    // The limit is virtual time. betweenSteps() is called as the clock advances and lets the real
    // process and threads keep pace with it.
    bool runUntil(const std::function<bool()>& done, Clock::Duration limit) {
        return clock.advanceUntil(done, limit, [this] { betweenSteps(); });
    }
    bool stop() {
        server->requestStop();
        return runUntil([this] { return server->hasEnded(); }, 2min);
    }
    // Compares whole lines, so "status" does not match a longer command that contains it. It needs
    // the recorder and therefore works only after start().
    int sent(const QByteArray& line) const { return int(recorder->lines().count(line)); }
    QByteArray file(const char* name) const {
        return readFileBytes(game.filePath(QString::fromLatin1(name)));
    }

    // The folder and the clock come before the server, and members are destroyed in reverse order,
    // so both still exist while the server is taken down.
    QTemporaryDir game;
    bool ready = false;
    VirtualClock clock;
    ServerRun::Config config;
    std::unique_ptr<ServerRun> server;
    std::shared_ptr<CommandRecorder> recorder;
    std::unique_ptr<QSignalSpy> restarts;
    QString console;
    int answers = 0;
};

// Status 204 stands for success without a body. The test of a failing hook passes 500.
TestHttpServer::Reply answer(int status = 204) {
    TestHttpServer::Reply reply;
    reply.status = status;
    return reply;
}

// A body that is not a JSON object gives an empty one, so a bad request shows as a failed
// comparison of its values.
QJsonObject jsonOf(const TestHttpServer::Request& request) {
    return QJsonDocument::fromJson(request.body).object();
}

// Waits in real time, for the web hooks' own thread.
bool waitFor(const std::function<bool()>& done) {
    // Gives up after ten seconds of real time. The virtual clock stands still meanwhile, so
    // nothing in the run becomes due while a test waits here.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

class TestScheduleRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestHttpServer::keepRequestsLocal(); }

    void scheduledRestartsAreNoCrashes() {
        // A server that does not listen to "quit", so each restart ends it by a signal, four times
        // within the crash guard's ten minutes: a guard that counted them would give up.
        Run run;
        QVERIFY(run.ready);
        QVERIFY(writeFileBytes(run.game.filePath(QStringLiteral("simserver-mode.txt")), "ignore-quit\n"));
        run.config.restartCrashedServer = true;
        // Restarts fall due after about 3, 6, 9 and 12 minutes. First to fourth span nine minutes,
        // which is inside the guard's ten, and all four fit the limit of 14 below.
        run.config.settings.schedule = {every(3, ScheduledTask::Action::Restart)};
        QVERIFY(run.start());
        // The process id means something only once the server is up. It is kept to show later that
        // another process has taken over.
        QVERIFY(run.runUntil([&] { return run.server->isRunning(); }, 5s));
        const pid_t first = run.server->pid();
        QVERIFY(run.runUntil([&] { return run.restarts->size() == 4; }, 14min));
        QVERIFY(!run.server->hasEnded());
        QCOMPARE(run.sent("say \"The server restarts in 1 minute.\""), 4);
        QCOMPARE(run.console.count(QStringLiteral("Scheduled task: restart every 3 minute(s).")), 4);
        QCOMPARE(run.console.count(
                     QStringLiteral("The server quit for its scheduled restart and is started again.")),
                 4);
        QVERIFY(!run.console.contains(QStringLiteral("ended unexpectedly")));
        // Each restart is a new server process, with the same configuration.
        QVERIFY(run.server->pid() != first);
        // The file holds the arguments once, although several processes have been started by now,
        // so it shows those of a single start.
        QCOMPARE(run.file("simserver-args.txt"), "+exec mrvsrv.cfg\n");
        QVERIFY(run.stop());
        QCOMPARE(run.server->endReason(), ServerRun::End::Stopped);
    }

    void dailyRestartComesOnTimeAfterItsWarnings() {
        Run run;
        QVERIFY(run.ready);
        ScheduledTask daily;
        daily.at = QTime(4, 0);
        daily.warnMinutes = {5, 1};
        run.config.settings.schedule = {daily};
        // Half a minute before the first warning at 03:55. The wall clock is set before the start
        // so that the schedule is worked out from this time.
        run.clock.setWallTime(Clock::WallTime(
            std::chrono::milliseconds(QDateTime(QDate(2026, 6, 10), QTime(3, 54, 30)).toMSecsSinceEpoch())));
        QStringList stamped;
        QVERIFY(run.start());
        // Notes the virtual wall time at the very moment the line is emitted. Reading the clock
        // after runUntil() would also include the time the restart itself took.
        QObject::connect(run.server.get(), &ServerRun::programText, [&](const QString& text) {
            if (text.contains(QStringLiteral("Scheduled task:")))
                stamped << QDateTime::fromMSecsSinceEpoch(
                               std::chrono::duration_cast<std::chrono::milliseconds>(
                                   run.clock.wallNow().time_since_epoch())
                                   .count())
                               .toString(QStringLiteral("HH:mm:ss.zzz"));
        });
        QVERIFY(run.runUntil([&] { return run.restarts->size() == 1; }, 10min));
        // No later than a second after its time.
        QCOMPARE(stamped.size(), 1);
        // Comparing as text works because the stamp has a fixed width with leading zeros, so its
        // alphabetical order is the order in time.
        QVERIFY2(stamped.first() >= QStringLiteral("04:00:00.000") &&
                     stamped.first() <= QStringLiteral("04:00:01.000"),
                 qPrintable(stamped.first()));
        const QList<QByteArray> lines = run.recorder->lines();
        const qsizetype fiveMinutes = lines.indexOf("say \"The server restarts in 5 minutes.\"");
        const qsizetype oneMinute = lines.indexOf("say \"The server restarts in 1 minute.\"");
        // indexOf() gives -1 for a line that was never sent. As each position has to be greater
        // than the one before, starting from 0, this checks that all three exist as well as their
        // order.
        QVERIFY(fiveMinutes >= 0 && oneMinute > fiveMinutes && lines.indexOf("quit") > oneMinute);
        // Today's restart is done, so the next one is a full day on and not the same 04:00 again.
        QCOMPARE(run.server->nextScheduledTask()->when, QDateTime(QDate(2026, 6, 11), QTime(4, 0)));
    }

    void clockJumpsRunADailyRestartOnce() {
        Run run;
        QVERIFY(run.ready);
        ScheduledTask daily;
        daily.at = QTime(4, 0);
        daily.warnMinutes = {5};
        run.config.settings.schedule = {daily};
        run.clock.setWallTime(Clock::WallTime(
            std::chrono::milliseconds(QDateTime(QDate(2026, 6, 10), QTime(3, 0)).toMSecsSinceEpoch())));
        QVERIFY(run.start());
        // Ten seconds in, at 03:00:10, the run is well under way and neither the warning at 03:55
        // nor the restart at 04:00 has come.
        run.clock.advanceBy(10s, [&] { run.betweenSteps(); });
        // Set forward past the time (and its warning): the restart comes once, at once.
        run.clock.shiftWall(3h);
        // The shift leads to 06:00:10, past both times. Thirty seconds are enough because the
        // missed restart is made up for at once and not put off to the next day.
        QVERIFY(run.runUntil([&] { return run.restarts->size() == 1; }, 30s));
        // Set back before the time: it does not come again today.
        run.clock.shiftWall(-2h);
        run.clock.advanceBy(90min, [&] { run.betweenSteps(); });
        QCOMPARE(run.restarts->size(), 1);
        // The clock jumped over 03:55, and a warning of five minutes would be false for a restart
        // that comes immediately, so it must never have been said.
        QCOMPARE(run.sent("say \"The server restarts in 5 minutes.\""), 0);
        QCOMPARE(run.console.count(QStringLiteral("Scheduled task: restart every day at 04:00.")), 1);
    }

    void restartWhenEmptyWaitsForThePlayersToLeave() {
        Run run;
        QVERIFY(run.ready);
        // No warnings, so the task does nothing visible until it falls due after two minutes.
        ScheduledTask restart = every(2, ScheduledTask::Action::Restart, {}, {});
        restart.whenEmpty = true;
        run.config.settings.schedule = {restart};
        QVERIFY(run.start());
        // The simulated server has three players and a bot.
        QVERIFY(run.runUntil([&] { return run.console.contains(Scheduler::waitingLine(restart)); }, 3min));
        // Another whole interval passes with the players still there. The next due time must not
        // push the waiting restart through or start a second one.
        run.clock.advanceBy(2min, [&] { run.betweenSteps(); });
        QCOMPARE(run.restarts->size(), 0);
        QCOMPARE(run.sent("quit"), 0);
        // Only the bot stays: the next poll finds the server empty, and the restart goes ahead.
        QVERIFY(writeFileBytes(run.game.filePath(QStringLiteral("simserver-players-next.txt")),
                               "Bot_Alpha 5 0 bot\n"));
        // Measured on the virtual clock. The 45 seconds allowed below have to cover the wait for
        // the next poll as well as the server's own shutdown.
        const double leftAt = run.clock.secondsSinceOrigin();
        QVERIFY(run.runUntil([&] { return run.restarts->size() == 1; }, 2min));
        QVERIFY2(run.clock.secondsSinceOrigin() - leftAt <= 45,
                 qPrintable(QString::number(run.clock.secondsSinceOrigin() - leftAt)));
        // Said once a second until the server has gone.
        QVERIFY(run.sent("quit") >= 1);
    }

    void mapAndCommandTasksReachTheServer() {
        Run run;
        QVERIFY(run.ready);
        // The third task names no map and has to be dropped with a line on the console. The slash
        // before the command is dropped too, as the listed schedule and the line sent both show
        // "g_gravity 600".
        run.config.settings.schedule = {
            every(2, ScheduledTask::Action::Map, QStringLiteral("dm/mohdm1")),
            every(3, ScheduledTask::Action::Command, QStringLiteral("/g_gravity 600")),
            every(1, ScheduledTask::Action::Map)};
        QVERIFY(run.start());
        QVERIFY(run.runUntil([&] { return run.sent("g_gravity 600") == 1; }, 4min));
        // The command is due at three minutes. The map change came at two and comes again at four,
        // so exactly one has been sent at this point.
        QCOMPARE(run.sent("map dm/mohdm1"), 1);
        QVERIFY(
            run.console.contains(QStringLiteral("\nSchedule: map dm/mohdm1 every 2 minute(s).\n"
                                                "Schedule: command \"g_gravity 600\" every 3 minute(s).\n"
                                                "Schedule: left out, as it lacks a map, a command or a time: "
                                                "map every 1 minute(s).\n")));
        // The child writes this file in its own time, so the line may be there a moment after it
        // was sent. The warnings went out before the command, at one and two minutes, which is why
        // the other log is read only after this wait.
        QVERIFY(waitFor([&] { return run.file("simserver-input.log").contains("g_gravity 600"); }));
        const QByteArray said = run.file("simserver-said.log");
        QVERIFY(said.contains("The server changes map to dm/mohdm1 in 1 minute."));
        QVERIFY(said.contains("The server runs a task in 1 minute."));
        // After three minutes the map change at four comes before the command at six.
        QCOMPARE(run.server->nextScheduledTask()->task.action, ScheduledTask::Action::Map);
    }

    void statusFileNamesTheNextTask() {
        // The time carries a fixed offset of 7200 seconds, so the expected "+02:00" does not
        // depend on the zone of the machine that runs the test.
        const Scheduler::Next next{every(90, ScheduledTask::Action::Map, QStringLiteral("obj/obj_team4")),
                                   QDateTime(QDate(2026, 6, 10), QTime(4, 30), QTimeZone(7200))};
        const QJsonObject status =
            QJsonDocument::fromJson(StatusFile::json({}, QDateTime::currentDateTime(), {}, next)).object();
        QCOMPARE(status.value("nextTask").toObject(),
                 (QJsonObject{{"action", "map"},
                              {"argument", "obj/obj_team4"},
                              {"time", "2026-06-10T04:30:00+02:00"},
                              {"text", "map obj/obj_team4 every 90 minute(s)"}}));
        // Without a next task the key stays in the file with the value null, so a reader finds it
        // in either case.
        const QJsonObject none =
            QJsonDocument::fromJson(StatusFile::json({}, QDateTime::currentDateTime())).object();
        QVERIFY(none.contains("nextTask"));
        QVERIFY(none.value("nextTask").isNull());
    }

    void webhooksHearOfTheStartAndTheStop() {
        TestHttpServer hook;
        hook.setStandingReply(answer());
        Run run;
        QVERIFY(run.ready);
        // The line break at the end must not count as a second, empty address.
        run.config.settings.notifyWebhooks = QString::fromLatin1(hook.baseUrl() + "hooks/secret-token\n");
        QVERIFY(run.start());
        // The first notice has to arrive before the stop is asked for. That makes the order of the
        // two requests certain, and the checks below go by position.
        QVERIFY(waitFor([&] { return hook.requests().size() == 1; }));
        QVERIFY(run.stop());
        QVERIFY(waitFor([&] { return hook.requests().size() == 2; }));
        const QList<TestHttpServer::Request> requests = hook.requests();
        QCOMPARE(requests.at(0).method, "POST");
        QCOMPARE(requests.at(0).target, "/hooks/secret-token");
        // Header names may come in any case, so the whole list is put in lower case before the
        // search.
        QVERIFY(requests.at(0).headers.toLower().contains("content-type: application/json"));
        const QJsonObject start = jsonOf(requests.at(0));
        QCOMPARE(start.value("event").toString(), "start");
        QCOMPARE(start.value("server").toString(), "Night shift");
        QCOMPARE(start.value("text").toString(), "The server was started.");
        QVERIFY(QDateTime::fromString(start.value("time").toString(), Qt::ISODate).isValid());
        QCOMPARE(jsonOf(requests.at(1)).value("event").toString(), "stop");
        QCOMPARE(jsonOf(requests.at(1)).value("text").toString(), "The server was stopped.");
    }

    void discordHooksGetTheirOwnForm() {
        TestHttpServer hook;
        hook.setStandingReply(answer());
        // The host decides the form. A subdomain such as canary.discordapp.com counts as Discord,
        // while notdiscord.com merely ends in the same letters and gets the plain form.
        QCOMPARE(Webhooks::formFor("https://discord.com/api/webhooks/1/abc"), WebhookForm::Discord);
        QCOMPARE(Webhooks::formFor("https://canary.discordapp.com/api/webhooks/1/abc"), WebhookForm::Discord);
        QCOMPARE(Webhooks::formFor("https://notdiscord.com/hook"), WebhookForm::Plain);
        {
            // The form is given by hand, since the local test server's address is not one that
            // formFor() would take for Discord.
            WebhookSender sender({{hook.baseUrl() + "api/webhooks/1/abc", WebhookForm::Discord}});
            Notice notice;
            notice.event = NotificationEvent::GaveUp;
            notice.server = QStringLiteral("Night shift");
            notice.text = QStringLiteral("It is not started again.");
            sender.send(notice);
            QVERIFY(waitFor([&] { return sender.isIdle() && hook.requests().size() == 1; }));
        }
        QCOMPARE(hook.requests().at(0).body, "{\"content\":\"**Night shift**: It is not started again.\"}");
    }

    void noticesOfAKindGoOutOnceAMinuteWithTheCountHeldBack() {
        TestHttpServer hook;
        hook.setStandingReply(answer());
        Run run;
        QVERIFY(run.ready);
        run.config.settings.notifyWebhooks = QString::fromLatin1(hook.baseUrl());
        QVERIFY(run.start());
        QVERIFY(waitFor([&] { return hook.requests().size() == 1; })); // the start
        // The first ban goes out at once and the other four are held back. The notice after the
        // loop is of another kind and is not held up by them, so with the start there are three
        // requests.
        for (int i = 1; i <= 5; ++i)
            run.server->notify(NotificationEvent::RuleBan, QStringLiteral("Ban %1 by a rule.").arg(i));
        run.server->notify(NotificationEvent::UnexpectedEnd, QStringLiteral("Another kind."));
        QVERIFY(waitFor([&] { return hook.requests().size() == 3; }));
        // At 50 seconds the minute is not over, so nothing more may have gone out. The fourth
        // request has to come within the next 20 seconds, but not before second 60.
        run.clock.advanceBy(50s);
        QCOMPARE(hook.requests().size(), 3);
        QVERIFY(run.runUntil([&] { return hook.requests().size() == 4; }, 20s));
        QVERIFY(run.clock.secondsSinceOrigin() >= 60);
        const QList<TestHttpServer::Request> requests = hook.requests();
        QCOMPARE(jsonOf(requests.at(1)).value("text").toString(), "Ban 1 by a rule.");
        QCOMPARE(jsonOf(requests.at(2)).value("event").toString(), "unexpectedEnd");
        const QJsonObject held = jsonOf(requests.at(3));
        QCOMPARE(held.value("event").toString(), "ruleBan");
        // Of bans 2 to 5 the latest supplies the text, and the remaining three (2, 3 and 4) are
        // given as a number, both in the text and in a field of its own.
        QCOMPARE(held.value("text").toString(), "Ban 5 by a rule. (3 more of this kind held back)");
        QCOMPARE(held.value("heldBack").toInt(), 3);
    }

    void failingHookIsSaidOnceAndNeverNamed() {
        TestHttpServer hook;
        hook.setStandingReply(answer(500));
        Run run;
        QVERIFY(run.ready);
        const QByteArray address = hook.baseUrl() + "hooks/secret-token";
        // Only the last of the three lines is an address. The empty one and the one that is no
        // address must not keep it from being used.
        run.config.settings.notifyWebhooks = QString::fromLatin1("\nnot an address\n" + address);
        QVERIFY(run.start());
        run.server->notify(NotificationEvent::RuleBan, QStringLiteral("A ban."));
        // Two requests, the start and the ban: a failed answer does not stop later notices from
        // being tried.
        QVERIFY(waitFor([&] { return hook.requests().size() == 2; }));
        QVERIFY(waitFor([&] { return run.console.contains(Webhooks::failureLine(0)); }));
        QVERIFY(run.stop());
        QVERIFY(waitFor([&] { return hook.requests().size() == 3; }));
        // The hook was sent three notices and answers with status 500, yet the user reads about it
        // once. Neither the console nor the log file may contain the address, as whoever knows it
        // could post to the hook.
        QCOMPARE(run.console.count(QStringLiteral("could not be sent")), 1);
        QVERIFY(!run.console.contains(QStringLiteral("secret-token")));
        QVERIFY(!readFileBytes(run.server->logFilePath()).contains("secret-token"));
    }

    void sessionSendsTheLastNoticeOfARunThatIsGone() {
        TestHttpServer hook;
        TestHttpServer::Reply never;
        never.behaviour = TestHttpServer::Behaviour::NeverAnswer;
        // The start's notice is held until the test lets it go; the stop's waits behind it.
        hook.queueReply(never);
        // The queued reply serves the first request, and the standing one serves those after it.
        hook.setStandingReply(answer());
        QTemporaryDir folder;
        const QString game = folder.filePath(QStringLiteral("game"));
        QVERIFY(installSimulatedServer(game));
        VirtualClock clock;
        ServerSession session(clock);
        ServerSession::Plan plan;
        plan.gameFolder = game;
        plan.settings = quietSettings();
        plan.settings.selectedMapArray = {QStringLiteral("obj/obj_team2")};
        plan.settings.notifyWebhooks = QString::fromLatin1(hook.baseUrl());
        plan.serverProcessRuns = [] { return false; };
        // This test has no Run, so it needs its own way to move the clock with real pauses for the
        // child process.
        const auto advanceUntil = [&](const std::function<bool()>& done) {
            return clock.advanceUntil(done, 2min, [] {
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(1ms);
            });
        };
        session.launch(plan);
        // The session is asked for its run each time, because the second launch puts a new one in
        // its place and a kept pointer would be stale.
        QVERIFY(advanceUntil([&] { return session.run()->isRunning(); }));
        // The start's notice has to be on its way and held before the run is stopped, or the
        // stop's would have nothing to wait behind.
        QVERIFY(waitFor([&] { return hook.requests().size() == 1; }));
        session.run()->requestStop();
        QVERIFY(advanceUntil([&] { return session.run()->hasEnded(); }));
        // The next launch replaces the run that ended.
        session.launch(plan);
        hook.endSilence();
        QVERIFY(waitFor([&] { return hook.requests().size() >= 2; }));
        // The stop of the first run has to be second in line, ahead of the new run's own start.
        // The wait above allows more than two requests because that start may have arrived as
        // well.
        QCOMPARE(jsonOf(hook.requests().at(1)).value("event").toString(), "stop");
        QVERIFY(advanceUntil([&] { return session.run()->isRunning(); }));
        session.run()->requestStop();
        QVERIFY(advanceUntil([&] { return session.run()->hasEnded(); }));
    }

    void silentHookHoldsUpNeitherTheRunNorTheExit() {
        TestHttpServer silent;
        TestHttpServer::Reply never;
        never.behaviour = TestHttpServer::Behaviour::NeverAnswer;
        silent.setStandingReply(never);
        // Held by pointer so that the test can destroy it at a chosen moment, while the time is
        // being taken.
        auto run = std::make_unique<Run>();
        QVERIFY(run->ready);
        // The program's own limits: the silent hook would hold its request for ten seconds.
        run->config.http = HttpClient();
        run->config.settings.notifyWebhooks = QString::fromLatin1(silent.baseUrl());
        QVERIFY(run->start());
        // The request has to be open before the timer starts, otherwise the stop would be measured
        // with nothing in its way.
        QVERIFY(waitFor([&] { return silent.requests().size() == 1; }));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(run->stop());
        // Destroying the run is part of the measured time, for this is where an open request could
        // hold up the exit. Three seconds of real time leave room for a slow machine and stay well
        // below the ten that waiting for the hook would take.
        run.reset();
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestScheduleRun)
#include "test_schedule_run.moc"
