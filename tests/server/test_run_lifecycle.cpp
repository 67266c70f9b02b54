/*
 * Tests what surrounds a game server's run: how its end is worded and judged, when it is
 * restarted, how a stop grows harsher, and how its console text is logged. The timing tests never
 * sleep: they hand made-up time points to RestartGuard and StopEscalation and compare the answers
 * with a table. The log tests work in temporary folders and look at the real files, modes and
 * contents left behind. The last test joins the parts, starting a simulated server through
 * ChildProcess and feeding its output to both ConsoleBuffer and ConsoleLog.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "server/ChildExit.h"
#include "server/ChildProcess.h"
#include "server/ConsoleBuffer.h"
#include "server/ConsoleLog.h"
#include "server/RestartGuard.h"
#include "server/StopEscalation.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Times as offsets from an arbitrary point: both classes only look at differences.
Clock::TimePoint at(Clock::Duration offset) {
    // The base of 1000 hours keeps offset 0 well away from the clock's epoch, so looking ten
    // minutes back from the first event still gives a positive time.
    return Clock::TimePoint(std::chrono::hours(1000)) + offset;
}

ChildExit exited(int status) {
    return {ChildExit::Kind::Exited, status};
}

// The second field holds a signal number here but an exit status in exited(), so a code means
// nothing without its kind: 11 could be either.
ChildExit signalled(int signal) {
    return {ChildExit::Kind::Signalled, signal};
}

// The mask drops the file type and keeps the permission bits with set-id and sticky, so a private
// file compares equal to plain 0600. A path that cannot be examined gives -1, which equals no mode
// and so fails the comparison.
int modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Sets an environment variable for the length of a scope, or unsets it for a null value.
class ScopedEnvironment {
public:
    // The old value is read in the initialisers, before the body changes the variable. Null and
    // empty differ: QByteArray() unsets the variable, while an empty but non-null value sets it to
    // nothing.
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name(name), previous(qgetenv(name)), wasSet(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (wasSet)
            qputenv(name, previous);
        else
            qunsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name;
    QByteArray previous;
    // Tells a variable that was set to an empty value from one that did not exist, so the
    // destructor can bring back either state.
    bool wasSet;
};

// One minute apart, the starts give each run its own file name, and the names sort in the order of
// the runs. QTime wraps at midnight without moving the date, so the minute has to stay below 240.
QDateTime runStart(int minute) {
    return QDateTime(QDate(2026, 12, 18), QTime(20, 0).addSecs(minute * 60));
}

} // namespace

// Qt Test calls each private slot as a test, once per row if a slot of the same name with _data
// exists. A failed QCOMPARE or QVERIFY returns from the slot at once, so clean-up has to sit in
// destructors.
class TestRunLifecycle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- how the server ended

    void unexpectedEndLine_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("line");
        QTest::newRow("status 1") << int(ChildExit::Kind::Exited) << 1
                                  << "The server ended unexpectedly (exit status 1)";
        QTest::newRow("status 255") << int(ChildExit::Kind::Exited) << 255
                                    << "The server ended unexpectedly (exit status 255)";
        QTest::newRow("segmentation fault") << int(ChildExit::Kind::Signalled) << SIGSEGV
                                            << "The server ended unexpectedly (killed by signal SIGSEGV)";
        QTest::newRow("abort") << int(ChildExit::Kind::Signalled) << SIGABRT
                               << "The server ended unexpectedly (killed by signal SIGABRT)";
        // SIGRTMIN may be a run-time value, so the expected text is built from it. Real-time
        // signals have no name to print, and the line falls back to the number.
        QTest::newRow("no name")
            << int(ChildExit::Kind::Signalled) << SIGRTMIN + 6
            << QStringLiteral("The server ended unexpectedly (killed by signal %1)").arg(SIGRTMIN + 6);
    }
    void unexpectedEndLine() {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QString, line);
        // The leading :: is needed: inside the class the plain name finds this slot, which hides
        // the free function under test.
        QCOMPARE(::unexpectedEndLine(ChildExit{ChildExit::Kind(kind), code}), line);
    }

    // ---- the boot-loop guard

    void endVerdict_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("stopAsked");
        QTest::addColumn<bool>("restartOn");
        QTest::addColumn<int>("verdict");
        const int exit = int(ChildExit::Kind::Exited);
        const int killed = int(ChildExit::Kind::Signalled);
        QTest::newRow("stopped") << exit << 0 << true << true << int(EndVerdict::Stopped);
        // A requested stop may end in SIGKILL when the server does not listen, and that must still
        // count as stopped, not as a crash to restart from.
        QTest::newRow("killed by the stop") << killed << SIGKILL << true << true << int(EndVerdict::Stopped);
        QTest::newRow("quit by itself") << exit << 0 << false << true << int(EndVerdict::QuitByItself);
        QTest::newRow("error exit") << exit << 1 << false << true << int(EndVerdict::Restart);
        QTest::newRow("crash") << killed << SIGSEGV << false << true << int(EndVerdict::Restart);
        QTest::newRow("crash, restart off")
            << killed << SIGSEGV << false << false << int(EndVerdict::Crashed);
    }
    void endVerdict() {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(bool, stopAsked);
        QFETCH(bool, restartOn);
        QFETCH(int, verdict);
        // A new guard for each row has no earlier ends to count, so the verdict rests on this one
        // end and the two flags alone.
        RestartGuard guard;
        QCOMPARE(int(guard.judgeEnd(ChildExit{ChildExit::Kind(kind), code}, stopAsked, restartOn, at(0s))),
                 verdict);
    }

    // Events "SECONDS crash" or "SECONDS clean"; the verdicts of the crashes in order.
    void bootLoop_data() {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QList<int>>("verdicts");
        const int restart = int(EndVerdict::Restart);
        const int tooOften = int(EndVerdict::CrashedTooOften);
        const int quit = int(EndVerdict::QuitByItself);
        QTest::newRow("three restarts within ten minutes, then no more")
            << QStringList{"0 crash", "60 crash", "120 crash", "180 crash"}
            << QList<int>{restart, restart, restart, tooOften};
        // The window includes its edge: at 600 the crash at 0 is exactly ten minutes old and still
        // counts, making four. In the next row the crashes are 601 seconds apart, so each has left
        // the window when the next one comes.
        QTest::newRow("the window's edge counts")
            << QStringList{"0 crash", "200 crash", "400 crash", "600 crash"}
            << QList<int>{restart, restart, restart, tooOften};
        QTest::newRow("spread out") << QStringList{"0 crash", "601 crash", "1202 crash", "1803 crash"}
                                    << QList<int>{restart, restart, restart, restart};
        // At 700 the window reaches back to 100, which leaves 500, 550 and 700: three, so restart.
        // At 800 it reaches back to 200 and holds 500, 550, 700 and 800: four, so too often.
        QTest::newRow("an old end drops out")
            << QStringList{"0 crash", "500 crash", "550 crash", "700 crash", "800 crash"}
            << QList<int>{restart, restart, restart, restart, tooOften};
        // If the clean ends at 10 and 20 counted, the crash at 30 would already be the fourth end.
        // Only the crashes at 0, 30, 40 and 50 count, so the limit is met at 50.
        QTest::newRow("clean exits do not count")
            << QStringList{"0 crash", "10 clean", "20 clean", "30 crash", "40 crash", "50 crash"}
            << QList<int>{restart, quit, quit, restart, restart, tooOften};
    }
    void bootLoop() {
        QFETCH(QStringList, events);
        QFETCH(QList<int>, verdicts);
        // One guard sees all events of the row, because its verdict depends on the ends it
        // remembers; the events must come in rising time.
        RestartGuard guard;
        QList<int> got;
        for (const QString& event : events) {
            const QStringList parts = event.split(u' ');
            // Any word other than "crash" is taken as a clean exit with status 0, so a misspelt
            // event would not be reported.
            const ChildExit exit = parts.at(1) == QLatin1String("crash") ? signalled(SIGSEGV) : exited(0);
            got << int(guard.judgeEnd(exit, false, true, at(std::chrono::seconds(parts.at(0).toInt()))));
        }
        QCOMPARE(got, verdicts);
        QCOMPARE(RestartGuard::gaveUpLine(),
                 QStringLiteral(
                     "The server ended unexpectedly 4 times within 10 minutes: it is not started again."));
    }

    // ---- stopping a server that does not listen

    // Ticks every `tick` milliseconds for 20 seconds; the steps other than Wait with their times.
    void stopEscalation_data() {
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<QString>("steps");
        QList<int> everySecond;
        QList<int> everyQuarter;
        for (int ms = 0; ms <= 20000; ms += 1000)
            everySecond << ms;
        // Four ticks a second must still give one quit a second, so the ticks at 250, 500 and 750
        // have to answer Wait. The same steps are expected as with one tick a second.
        for (int ms = 0; ms <= 20000; ms += 250)
            everyQuarter << ms;
        const QString quits = "quit@0 quit@1000 quit@2000 quit@3000 quit@4000 quit@5000 quit@6000 "
                              "quit@7000 quit@8000 quit@9000";
        QTest::newRow("every second") << everySecond << quits + " term@10000 kill@15000";
        QTest::newRow("every quarter second") << everyQuarter << quits + " term@10000 kill@15000";
        // A late tick does not shorten the grace after SIGTERM.
        QTest::newRow("late ticks") << QList<int>{0, 12500, 14000, 17400, 17500, 30000}
                                    << "quit@0 term@12500 kill@17500";
    }
    void stopEscalation() {
        QFETCH(QList<int>, ticks);
        QFETCH(QString, steps);
        StopEscalation escalation(at(0s));
        QStringList got;
        // In the late row, 12500 is the first tick past ten seconds and brings SIGTERM. The five
        // seconds run from there: 17400 is only 4900 ms later and waits, 17500 kills. Counted from
        // the start, the kill would have come at 17400. The tick at 30000 shows that nothing
        // follows the kill.
        for (int ms : ticks) {
            const StopEscalation::Step step = escalation.next(at(std::chrono::milliseconds(ms)));
            if (step == StopEscalation::Step::Quit)
                got << QStringLiteral("quit@%1").arg(ms);
            else if (step == StopEscalation::Step::Terminate)
                got << QStringLiteral("term@%1").arg(ms);
            else if (step == StopEscalation::Step::Kill)
                got << QStringLiteral("kill@%1").arg(ms);
        }
        QCOMPARE(got.join(u' '), steps);
    }

    void stopEscalationLines() {
        QCOMPARE(StopEscalation::lineFor(StopEscalation::Step::Terminate),
                 QStringLiteral("The server did not quit within 10 seconds: sending SIGTERM."));
        QCOMPARE(StopEscalation::lineFor(StopEscalation::Step::Kill),
                 QStringLiteral("The server did not end within 5 seconds of SIGTERM: sending SIGKILL."));
        QCOMPARE(StopEscalation::lineFor(StopEscalation::Step::Quit), QString());
    }

    // ---- the console log of each run

    void consoleLogFolder_data() {
        QTest::addColumn<QByteArray>("stateHome");
        QTest::addColumn<QString>("folder");
        QTest::newRow("state home set") << QByteArray("/srv/state") << "/srv/state/morvane/logs";
        // HOME stands for the temporary home folder, whose path is known only when the test runs;
        // the test puts it in before comparing.
        QTest::newRow("unset") << QByteArray() << "HOME/.local/state/morvane/logs";
        QTest::newRow("relative is ignored") << QByteArray("state") << "HOME/.local/state/morvane/logs";
    }
    void consoleLogFolder() {
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, folder);
        QTemporaryDir home;
        const ScopedEnvironment homeVariable("HOME", QFile::encodeName(home.path()));
        // A null stateHome removes the variable, so a value from the tester's own session cannot
        // leak into the "unset" row.
        const ScopedEnvironment stateVariable("XDG_STATE_HOME", stateHome);
        QCOMPARE(ConsoleLog::folderPath(), QString(folder).replace(QLatin1String("HOME"), home.path()));
    }

    void consoleLogName() {
        QCOMPARE(ConsoleLog::fileName(QDateTime(QDate(2026, 12, 18), QTime(20, 41, 5)), 12203),
                 QStringLiteral("2026-12-18_20-41-05_port12203.log"));
    }

    void consoleLogKeepsTheLastRuns() {
        QTemporaryDir state;
        const QString folder = state.filePath(QStringLiteral("morvane/logs"));
        QVERIFY(QDir().mkpath(folder));
        // A file that is not a log, to show that removing old logs leaves it alone and does not
        // count it among the kept ones.
        QFile notes(folder + QStringLiteral("/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();

        for (int run = 0; run < 60; ++run) {
            ConsoleLog log;
            QCOMPARE(log.open(runStart(run), 12203, folder), QString());
            QCOMPARE(log.write(QByteArray::number(run)), QString());
            QCOMPARE(modeOf(log.filePath()), 0600);
        }
        QStringList expected;
        // Of 60 runs the last 50 stay, 10 to 59. The list must be in name order to match
        // entryList, and notes.txt comes last because digits sort before letters.
        for (int run = 10; run < 60; ++run)
            expected << ConsoleLog::fileName(runStart(run), 12203);
        expected << QStringLiteral("notes.txt");
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
        QFile last(QDir(folder).filePath(ConsoleLog::fileName(runStart(59), 12203)));
        QVERIFY(last.open(QIODevice::ReadOnly));
        QCOMPARE(last.readAll(), QByteArray("59"));
    }

    void consoleLogMakesAPrivateFolder() {
        QTemporaryDir state;
        const QString folder = state.filePath(QStringLiteral("new/morvane/logs"));
        ConsoleLog first;
        ConsoleLog second;
        QCOMPARE(first.open(runStart(0), 12203, folder), QString());
        QCOMPARE(modeOf(folder), 0700);
        // The parent folders made on the way must be private too, not just the last one.
        QCOMPARE(modeOf(state.filePath(QStringLiteral("new"))), 0700);
        // A restart within the same second on the same port gets a file of its own.
        QCOMPARE(second.open(runStart(0), 12203, folder), QString());
        QCOMPARE(QFileInfo(second.filePath()).fileName(),
                 QStringLiteral("2026-12-18_20-00-00_port12203_2.log"));
        QVERIFY(first.filePath() != second.filePath());
    }

    void unwritableLogFolderIsToldOnce() {
        QTemporaryDir state;
        // A file where a folder should be stops everyone, root too.
        QFile blocker(state.filePath(QStringLiteral("morvane")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString folder = state.filePath(QStringLiteral("morvane/logs"));
        ConsoleLog log;
        const QString error = log.open(runStart(0), 12203, folder);
        QVERIFY2(error.startsWith(
                     QStringLiteral("The server's console cannot be logged to \u201c%1\u201d: ").arg(folder)),
                 qPrintable(error));
        QCOMPARE(log.filePath(), QString());
        // The log stays usable after a failed open: writing does nothing and reports nothing, and
        // a second failed open is silent as well. A caller can therefore show every non-empty
        // answer without repeating itself.
        QCOMPARE(log.write("console text"), QString());
        QCOMPARE(log.open(runStart(0), 12203, folder), QString());
    }

    void failedWriteIsToldOnce() {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full to write to");
        QTemporaryDir state;
        ConsoleLog log;
        QCOMPARE(log.open(runStart(0), 12203, state.path()), QString());
        // The log's own descriptor now points at a full disk.
        const int full = ::open("/dev/full", O_WRONLY);
        QVERIFY(full >= 0);
        // Taken before the write fails, since the log forgets its path afterwards.
        const QString path = log.filePath();
        QVERIFY(!path.isEmpty());
        int own = -1;
        // The descriptor is private to the log, so it is found by looking for the /proc link that
        // names the log file. The search starts at 3, after the standard streams.
        for (int fd = 3; fd < 1024 && own < 0; ++fd) {
            char target[4096];
            // readlink adds no terminating zero, so the length it returns marks the end of the
            // path.
            const ssize_t length = ::readlink(
                QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), target, sizeof target - 1);
            if (length > 0 && QFile::decodeName(QByteArray(target, length)) == path)
                own = fd;
        }
        QVERIFY(own >= 0);
        // dup2 closes the file behind the log's descriptor number and makes that number refer to
        // /dev/full, without the log noticing. It stays open when the first descriptor is closed.
        QCOMPARE(::dup2(full, own), own);
        ::close(full);
        // The error must come back from this very call, so the text has to reach the descriptor
        // before write returns.
        QVERIFY(log.write("console text").contains(QStringLiteral("No space left on device")));
        QCOMPARE(log.write("more"), QString());
        QCOMPARE(log.filePath(), QString());
    }

    void floodIsLoggedWhole() {
        QTemporaryDir game;
        QVERIFY(installSimulatedServer(game.path(), {.mode = 0500, .mainFolder = false}));
        const QString server = game.filePath(QStringLiteral("mohaas_server"));
        QFile mode(game.filePath(QStringLiteral("simserver-mode.txt")));
        QVERIFY(mode.open(QIODevice::WriteOnly));
        mode.write("flood 6\n");
        // Closing flushes the file, so the simulated server finds the whole line when it starts.
        mode.close();

        ConsoleLog log;
        QCOMPARE(log.open(runStart(0), 12203, game.filePath(QStringLiteral("logs"))), QString());
        ConsoleBuffer console;
        ChildProcess child(server, {}, game.path());
        QCOMPARE(child.start(), QString());
        const qint64 flood = 6 * 1024 * 1024;
        QByteArray received;
        bool quitSent = false;
        for (;;) {
            // End of output wakes poll as well, so the wait times out only if the server is silent
            // for ten seconds while still holding the pipe.
            pollfd output{child.outputFd(), POLLIN, 0};
            QVERIFY2(::poll(&output, 1, 10000) > 0, "the server stopped talking");
            char buffer[65536];
            const ssize_t got = ::read(child.outputFd(), buffer, sizeof buffer);
            if (got == 0)
                break;
            // Nothing to read after all, as the pipe is non-blocking, or the call was interrupted:
            // poll again.
            if (got < 0)
                continue;
            const QByteArray chunk(buffer, got);
            received += chunk;
            console.gotData(chunk);
            QCOMPARE(log.write(chunk), QString());
            // The quit is sent once, and only after more than 6 MiB has arrived. Reading then goes
            // on until the pipe closes, so text printed while quitting is compared too.
            if (!quitSent && received.size() > flood) {
                QVERIFY(child.writeAll("quit\n"));
                quitSent = true;
            }
        }
        QVERIFY(received.size() > flood);
        // The console keeps only a small part of the flood: for 6 MiB received, its length must
        // stay below about 62,900.
        QVERIFY(console.length() < received.size() / 100);
        // The log is still open here, so the contents match only if every write has already
        // reached the file.
        QFile file(log.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray logged = file.readAll();
        // Sizes come first, so lost text shows up as two numbers rather than as a bare mismatch.
        QCOMPARE(logged.size(), received.size());
        QVERIFY(logged == received);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRunLifecycle)
#include "test_run_lifecycle.moc"
