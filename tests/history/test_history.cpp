/*
 * Tests the player history from a server poll down to the SQLite file and back. Player records go
 * in through a recorder or straight into a store, and come back as rows, notices or reader signals
 * that are compared with expected values. Time is never taken from the wall clock in these
 * comparisons: it is counted in minutes from one fixed start, and the recorder reads whatever
 * minute the test set last. Locks, foreign versions, garbage bytes and a full disk are produced
 * from outside, through further connections or plain writes to the same path. Those connections
 * have fixed names, so each must be closed and removed before its name is used again.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "TestFiles.h"
#include "history/HistoryReader.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "history/HistoryTableText.h"

namespace {

// The record is all text and ordered as ping, score, name, address after a constant first field,
// while the parameters start with the name. Swapping two strings here would still compile.
PlayerRecord player(const QString& name, int score, const QString& address, const QString& ping = "50") {
    return {QStringLiteral("  1"), ping, QString::number(score), name, address};
}

// Counts from 20:00 UTC, so at(30) is 20:30 and at(20 * 24 * 60) is the same hour twenty days
// later. Whole seconds in UTC let a time survive storage as epoch seconds and still compare equal.
QDateTime at(int minutes) {
    return QDateTime(QDate(2026, 12, 1), QTime(20, 0), Qt::UTC).addSecs(minutes * 60);
}

// Keeps the order of the rows, so comparing the result checks the sorting as well as the matches.
QStringList namesOf(const QList<HistoryRow>& rows) {
    QStringList names;
    for (const HistoryRow& row : rows)
        names.append(row.name);
    return names;
}

// How long a poll of the tests waits for a store another connection holds.
constexpr int shortBusyWait = 100;

// A recorder on a file of the test's folder (or of folder), whose wall clock the test sets.
struct Recording {
    // The recorder's clock is a lambda holding this object's address, so a Recording has to stay
    // where it was built. The folders data/morvane do not exist yet at this point.
    explicit Recording(int keptDays = 90, const QString& folder = {})
        : path((folder.isEmpty() ? dir.path() : folder) + QStringLiteral("/data/morvane/history.sqlite")),
          recorder({path, keptDays, [this] { return time; }, shortBusyWait}) {}
    // The time is set before the call because the recorder asks the lambda for it while recording.
    // The returned line is what the recorder has to say; an empty one means there is nothing to
    // report.
    QString poll(const QList<PlayerRecord>& records, int minutes) {
        time = at(minutes);
        return recorder.recordPoll(records);
    }
    // Reads through a connection of its own while the recorder may still have the file open, so
    // the rows returned are ones already committed, not ones merely waiting in the recorder.
    QList<HistoryRow> rows(const QString& text = {}) {
        HistoryStore store(path);
        store.open();
        return store.search(text);
    }
    qint64 count() {
        HistoryStore store(path);
        store.open();
        return store.rowCount();
    }
    // A search also matches parts of names and addresses, so the exact name is picked from its
    // result. With no match a blank row comes back, whose 0 sessions busyHistoryIsWaitedFor()
    // takes as "not recorded yet".
    HistoryRow row(const QString& name) {
        for (const HistoryRow& found : rows(name))
            if (found.name == name)
                return found;
        return {};
    }

    // Looks in the folder of the database for any file put aside as damaged; an empty list is the
    // proof that a lock or a full disk was not mistaken for damage.
    QStringList setAside() const {
        return QDir(QFileInfo(path).path()).entryList({QStringLiteral("history-damaged-*")}, QDir::Files);
    }

    // The order of these members matters: path is built from dir, and recorder from path.
    // Destruction runs backwards, so the recorder is gone before the temporary folder is deleted.
    QTemporaryDir dir;
    QString path;
    QDateTime time;
    HistoryRecorder recorder;
};

// A connection of another program to the file, closed when it goes.
class OtherProgram {
public:
    // The connection name is the same for each instance, so only one may live at a time. Tests
    // also fetch the connection by that name to run queries whose results they need.
    explicit OtherProgram(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        opened = db.open();
    }
    // The handle from database() is a temporary that dies with its statement, so none is left when
    // the connection is removed; Qt warns about a connection still in use otherwise. Closing also
    // lets go of any lock held on the file.
    ~OtherProgram() {
        QSqlDatabase::database(name).close();
        QSqlDatabase::removeDatabase(name);
    }
    // The query ends with the call but the transaction belongs to the connection, so BEGIN and
    // COMMIT can come in separate calls with polls between them.
    bool exec(const QString& statement) {
        QSqlQuery query(QSqlDatabase::database(name));
        return opened && query.exec(statement);
    }

private:
    const QString name = QStringLiteral("other-program");
    bool opened = false;
};

// Players never seen before, with names long enough that a poll of them needs many pages.
QList<PlayerRecord> newcomers(int count) {
    QList<PlayerRecord> records;
    for (int i = 0; i < count; ++i)
        records.append(player(QStringLiteral("Newcomer-%1-").arg(i) + QString(40, u'n'), i,
                              QStringLiteral("203.0.113.%1").arg(i % 250 + 1)));
    return records;
}

// A tmpfs of its own in a temporary folder, unmounted when it goes; isMounted() is false where
// mounting is not allowed.
class SmallDisk {
public:
    explicit SmallDisk(const QString& size) {
        // Mounting needs root. Without it mounted stays false and the test that wants the disk
        // skips itself.
        if (::geteuid() != 0)
            return;
        // execute() gives the exit code, or a negative number when the program could not be
        // started or crashed, so only 0 counts as mounted.
        mounted =
            QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=") + size, QStringLiteral("tmpfs"), dir.path()}) == 0;
    }
    // The body runs before the members are destroyed, so the mount is gone when dir deletes its
    // folder. Whatever has files open on the disk must be destroyed first, or the unmount is
    // refused as busy.
    ~SmallDisk() {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {dir.path()});
    }
    bool isMounted() const { return mounted; }
    QString path() const { return dir.path(); }
    // Takes up every free block with a file of its own; false when nothing could be written.
    bool fill() {
        QFile filler(dir.filePath(QStringLiteral("filler-%1").arg(fillers++)));
        // Unbuffered, so that each write reaches the file system at once and a full disk shows in
        // its result; a buffered write would report success and fail later.
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'f');
        // Stops at the first write that is short or fails, which is when no further whole block
        // fits.
        while (filler.write(block) == block.size()) {
        }
        // The counter was already raised above, so more than 1 means that an earlier filler is
        // taking up space as well.
        return filler.size() > 0 || fillers > 1;
    }
    void free() {
        // Setting the counter back to 0 afterwards makes the next fill() start again at filler-0.
        for (int i = 0; i < fillers; ++i)
            QFile::remove(dir.filePath(QStringLiteral("filler-%1").arg(i)));
        fillers = 0;
    }

private:
    QTemporaryDir dir;
    bool mounted = false;
    int fillers = 0;
};

// The first version's database as that program left it: one table, no version beyond 1.
void writeFirstVersion(const QString& path, const QList<HistoryRow>& rows) {
    {
        // The inner block ends the life of db and query before removeDatabase() below, which needs
        // the connection to have no handles left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("first"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TABLE players (name TEXT NOT NULL, address TEXT NOT NULL, first_seen INTEGER NOT NULL, "
            "last_seen INTEGER NOT NULL, sessions INTEGER NOT NULL, best_score INTEGER NOT NULL, PRIMARY KEY "
            "(name, address))")));
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = 1")));
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO players VALUES (?, ?, ?, ?, ?, ?)")));
        // exec() starts the positional binding over, so one prepared statement serves every row.
        // The values must follow the column order of the table, as the INSERT names no columns.
        for (const HistoryRow& row : rows) {
            query.addBindValue(row.name);
            query.addBindValue(row.address);
            // Times are stored as whole seconds since the epoch, which is what the migration has
            // to read back into equal QDateTime values.
            query.addBindValue(row.firstSeen.toSecsSinceEpoch());
            query.addBindValue(row.lastSeen.toSecsSinceEpoch());
            query.addBindValue(row.sessions);
            query.addBindValue(row.bestScore);
            QVERIFY(query.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("first"));
}

} // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data first supplies
// the rows for the slot it is named after. Tests build their folders and files as locals, so none
// depends on what another left behind.
class TestHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sightingsOfAPoll() {
        const QList<PlayerRecord> records{
            player(QStringLiteral("  Sniper        "), 12, QStringLiteral("192.0.2.10")),
            player(QStringLiteral("Bot_Alpha"), 5, QStringLiteral("IP Error"), QStringLiteral("bot")),
            player(QStringLiteral("Leaver"), 0, QStringLiteral("IP Error")),
            player(QStringLiteral("Uncut"), 0, QStringLiteral("0.0.0.0")),
            player(QStringLiteral(""), 0, QStringLiteral("192.0.2.99")),
            player(QStringLiteral("Rookie"), 3, QStringLiteral("198.51.100.4")),
            // The same name from the same address twice (two clients behind one router).
            player(QStringLiteral("Rookie"), 9, QStringLiteral("198.51.100.4")),
        };
        // The second argument lists the name and address pairs already present before this poll.
        // Rookie is among them and so goes on with a session, while Sniper begins one.
        const QList<HistorySighting> sightings =
            historySightings(records, {{QStringLiteral("Rookie"), QStringLiteral("198.51.100.4")}});
        QCOMPARE(sightings.size(), 2);
        // The blanks that pad the name in the record are gone, so a player is the same one
        // whatever the padding.
        QCOMPARE(sightings.at(0).name, QStringLiteral("Sniper"));
        QCOMPARE(sightings.at(0).address, QStringLiteral("192.0.2.10"));
        QCOMPARE(sightings.at(0).score, 12);
        QVERIFY(sightings.at(0).newSession);
        QCOMPARE(sightings.at(1).name, QStringLiteral("Rookie"));
        // Of the scores 3 and 9 for the same name and address, the sighting carries 9.
        QCOMPARE(sightings.at(1).score, 9);
        QVERIFY(!sightings.at(1).newSession);
    }

    void sessionsFollowThePolls() {
        Recording r;
        const PlayerRecord sniper = player(QStringLiteral("Sniper"), 4, QStringLiteral("192.0.2.10"));
        const PlayerRecord rookie = player(QStringLiteral("Rookie"), 7, QStringLiteral("198.51.100.4"));
        // Sniper is in all four polls with the scores 4, 11, 2 and 4: one session, best score 11,
        // last seen at minute 3. The later, lower scores must not replace the best one.
        QCOMPARE(r.poll({sniper, rookie}, 0), QString());
        QCOMPARE(r.poll({player(QStringLiteral("Sniper"), 11, QStringLiteral("192.0.2.10")), rookie}, 1),
                 QString());
        // Rookie is missing from a poll: the session ends, the next one is a second session.
        QCOMPARE(r.poll({player(QStringLiteral("Sniper"), 2, QStringLiteral("192.0.2.10"))}, 2), QString());
        QCOMPARE(r.poll({sniper, rookie}, 3), QString());
        const HistoryRow s = r.row(QStringLiteral("Sniper"));
        QCOMPARE(s.sessions, 1);
        QCOMPARE(s.bestScore, 11);
        QCOMPARE(s.firstSeen, at(0));
        QCOMPARE(s.lastSeen, at(3));
        const HistoryRow k = r.row(QStringLiteral("Rookie"));
        QCOMPARE(k.sessions, 2);
        QCOMPARE(k.lastSeen, at(3));
        // A new run begins new sessions.
        r.recorder.runEnding();
        // Sniper was in the poll just before this one too, so it is the end of the run and not an
        // absence that makes this his second session.
        r.poll({sniper}, 10);
        QCOMPARE(r.row(QStringLiteral("Sniper")).sessions, 2);
    }

    void searchFindsNamesAndAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("everyone, most recent first")
            << QString() << QStringList{"Rookie", "sniper_2", "Sniper", "Medic"};
        QTest::newRow("inside a name, any case") << "NIP" << QStringList{"sniper_2", "Sniper"};
        QTest::newRow("inside an address") << "51.100" << QStringList{"Rookie", "Medic"};
        QTest::newRow("one character begins a name") << "s" << QStringList{"sniper_2", "Sniper"};
        QTest::newRow("two characters begin an address")
            << "19" << QStringList{"Rookie", "sniper_2", "Sniper", "Medic"};
        QTest::newRow("two characters inside do not match") << "ni" << QStringList{};
        QTest::newRow("nothing") << "zzzz" << QStringList{};
        QTest::newRow("surrounding blanks") << "  Medic " << QStringList{"Medic"};
    }
    void searchFindsNamesAndAddresses() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        Recording r;
        // One player a minute gives each row its own last time seen, which fixes the expected
        // order: Rookie, sniper_2, Sniper, Medic.
        r.poll({player(QStringLiteral("Medic"), 1, QStringLiteral("198.51.100.77"))}, 0);
        r.poll({player(QStringLiteral("Sniper"), 1, QStringLiteral("192.0.2.10"))}, 1);
        r.poll({player(QStringLiteral("sniper_2"), 1, QStringLiteral("192.0.2.11"))}, 2);
        r.poll({player(QStringLiteral("Rookie"), 1, QStringLiteral("198.51.100.4"))}, 3);
        QCOMPARE(namesOf(r.rows(text)), names);
    }

    // Many matches take the other way to the rows; the answer is the same page.
    void commonTextsAnswerTheMostRecentPage() {
        QTemporaryDir dir;
        HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
        QCOMPARE(store.open(), QString());
        QList<HistorySighting> poll;
        for (int i = 0; i < 6000; ++i)
            poll.append({QStringLiteral("Player%1").arg(i),
                         QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250), i, true});
        QCOMPARE(store.record(poll, at(0)), QString());
        // Only the last ten players are seen again at minute 5. They must fill places 0 to 9 of
        // each answer, and place 10 is then the first row from minute 0.
        QCOMPARE(store.record(poll.mid(5990), at(5)), QString());
        // The three texts take in a long name part in another case, a two-character beginning and
        // a part of the address. Each matches all 6000 rows, so the limit has to cut the answer
        // after sorting, not before.
        for (const QString& text : {QStringLiteral("player"), QStringLiteral("pl"), QStringLiteral("10.0")}) {
            const QList<HistoryRow> rows = store.search(text);
            QCOMPARE(rows.size(), HistoryStore::searchLimit);
            QCOMPARE(rows.first().lastSeen, at(5));
            QCOMPARE(rows.at(10).lastSeen, at(0));
        }
        QCOMPARE(store.search(QStringLiteral("Player5995")).size(), 1);
        // Still 6000, because the second record() updated its ten rows instead of adding new ones.
        QCOMPARE(store.rowCount(), 6000);
    }

    void namesAreKeptAsPlainText_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("decoy");
        // Each name holds a character with a meaning in SQL or in search patterns, and its decoy
        // is what a careless reading would match or leave: as a LIKE pattern, "a_b" would also
        // find "aXb", and "100%" would find "1000".
        QTest::newRow("apostrophe") << "O'Brien"
                                    << "OBrien";
        QTest::newRow("double quotes") << "\"Quoted\" Man"
                                       << "Quoted Man";
        QTest::newRow("percent") << "100%"
                                 << "1000";
        QTest::newRow("underscore") << "a_b"
                                    << "aXb";
        QTest::newRow("backslash") << "C:\\x"
                                   << "C:x";
        QTest::newRow("SQL text") << "'; DROP TABLE sightings; --"
                                  << "DROP TABLE sightings";
        QTest::newRow("SQL in quotes") << "Robert\"); DELETE FROM sightings; --"
                                       << "Robert";
        QTest::newRow("trigram syntax") << "a OR b*"
                                        << "a b";
    }
    void namesAreKeptAsPlainText() {
        QFETCH(QString, name);
        QFETCH(QString, decoy);
        Recording r;
        r.poll(
            {player(name, 1, QStringLiteral("192.0.2.10")), player(decoy, 1, QStringLiteral("192.0.2.11"))},
            0);
        QCOMPARE(r.rows().size(), 2);
        // A name that was altered on its way into the file is not found by row(), and the blank
        // row then fails this comparison.
        QCOMPARE(r.row(name).name, name);
        // The whole name, and its first two characters, find it as written.
        QCOMPARE(namesOf(r.rows(name)), QStringList{name});
        HistoryStore store(r.path);
        store.open();
        // Only asks that the name is among the results, since a decoy may rightly share the
        // beginning: "10" starts both "100%" and "1000".
        QVERIFY(namesOf(store.search(name.left(2))).contains(name));
        QCOMPARE(store.addressesOfName(name), QStringList{QStringLiteral("192.0.2.10")});
    }

    void otherNamesAndOtherAddresses() {
        Recording r;
        r.poll({player(QStringLiteral("Sniper"), 1, QStringLiteral("192.0.2.10"))}, 0);
        r.poll({player(QStringLiteral("Sn1per"), 1, QStringLiteral("192.0.2.10"))}, 1);
        r.poll({player(QStringLiteral("Sniper"), 1, QStringLiteral("203.0.113.5"))}, 2);
        r.poll({player(QStringLiteral("Rookie"), 1, QStringLiteral("198.51.100.4"))}, 3);
        HistoryStore store(r.path);
        store.open();
        // Both lists start with the most recently seen: Sn1per used the address at minute 1 and
        // Sniper at minute 0, and Sniper's newer address is from minute 2.
        QCOMPARE(store.namesAtAddress(QStringLiteral("192.0.2.10")), (QStringList{"Sn1per", "Sniper"}));
        QCOMPARE(store.addressesOfName(QStringLiteral("Sniper")), (QStringList{"203.0.113.5", "192.0.2.10"}));

        // The window's reader answers the same, without its own own row, from its thread.
        HistoryReader reader(r.path);
        // The spy is set up before the request, so the answer cannot be missed. It arrives through
        // the event loop, which wait() keeps running.
        QSignalSpy related(&reader, &HistoryReader::relatedFound);
        reader.lookUpRelated(QStringLiteral("Sniper"), QStringLiteral("192.0.2.10"));
        QVERIFY(related.wait(5000));
        QCOMPARE(related.at(0).at(2).toStringList(), QStringList{"Sn1per"});
        QCOMPARE(related.at(0).at(3).toStringList(), QStringList{"203.0.113.5"});
    }

    void readerSkipsOvertakenSearches() {
        Recording r;
        r.poll({player(QStringLiteral("Sniper"), 1, QStringLiteral("192.0.2.10"))}, 0);
        HistoryReader reader(r.path);
        QSignalSpy searched(&reader, &HistoryReader::searched);
        // Three requests in a row, as when someone types. How many of them are answered depends on
        // how far the reader's thread gets in between; only the last one is certain.
        reader.search(QStringLiteral("S"));
        reader.search(QStringLiteral("Sn"));
        reader.search(QStringLiteral("Sni"));
        QVERIFY(QTest::qWaitFor([&] { return !searched.isEmpty() && searched.last().at(0) == "Sni"; }, 5000));
        // Leaves time for a late answer to an overtaken search, which would then be the last
        // signal and fail the next check.
        QTest::qWait(50);
        QCOMPARE(searched.last().at(0).toString(), QStringLiteral("Sni"));
        QCOMPARE(namesOf(searched.last().at(1).value<QList<HistoryRow>>()), QStringList{"Sniper"});
        QVERIFY(searched.size() <= 3);
    }

    void damagedDatabaseIsSetAside() {
        Recording r;
        // The folder has to be made here because the damaged file must be in place before the
        // recorder opens it for the first time.
        QVERIFY(QDir().mkpath(QFileInfo(r.path).path()));
        const QByteArray garbage(8192, 'x');
        QVERIFY(writeFileBytes(r.path, garbage));
        const QString line = r.poll({player(QStringLiteral("Sniper"), 1, QStringLiteral("192.0.2.10"))}, 0);
        QVERIFY2(line.contains(QStringLiteral("set aside as")) &&
                     line.contains(QStringLiteral("a new one started")),
                 qPrintable(line));
        // The notice has to stay on a single line, whatever text went into it.
        QVERIFY(!line.contains(u'\n'));
        const QStringList aside = QDir(QFileInfo(r.path).path())
                                      .entryList({QStringLiteral("history-damaged-*.sqlite")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QVERIFY(line.contains(aside.constFirst()));
        // The file is moved aside with its bytes unchanged, so nothing that might still be rescued
        // from it is lost.
        QCOMPARE(readFileBytes(QFileInfo(r.path).dir().filePath(aside.constFirst())), garbage);
        // The new one holds this poll and the ones after it, without another word.
        QCOMPARE(r.poll({player(QStringLiteral("Sniper"), 1, QStringLiteral("192.0.2.10"))}, 1), QString());
        QCOMPARE(namesOf(r.rows()), QStringList{"Sniper"});
        // Addresses are for the user alone.
        const QFile::Permissions others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QCOMPARE(QFile::permissions(r.path) & others, QFile::Permissions());
        QVERIFY(QFile::permissions(r.path) & QFile::ReadOwner);
    }

    void everyDamagedFileIsKept() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        for (int i = 0; i < 3; ++i) {
            // Replaces the fresh database of the previous round with new garbage. The three files
            // are put aside within moments of each other and still need three different names, or
            // a later one would overwrite an earlier one.
            QVERIFY(writeFileBytes(path, QByteArray(4096, char('a' + i))));
            HistoryStore store(path);
            QVERIFY(store.open().contains(QStringLiteral("set aside")));
            QVERIFY(store.isOpen());
        }
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("history-damaged-*")}, QDir::Files).size(), 3);
    }

    void historyThatCannotBeKeptIsSaidOnce() {
        QTemporaryDir dir;
        // The data folder is a file: nothing can be made in it.
        QVERIFY(writeFileBytes(dir.filePath(QStringLiteral("data")), "x"));
        // A plain file where a folder is needed stops even root, which folder permissions would
        // not, so the test works for any user.
        HistoryRecorder recorder({dir.filePath(QStringLiteral("data/morvane/history.sqlite")), 90, {}});
        const QList<PlayerRecord> poll{player(QStringLiteral("Sniper"), 1, QStringLiteral("192.0.2.10"))};
        QVERIFY(recorder.recordPoll(poll).contains(QStringLiteral("cannot be kept")));
        QCOMPARE(recorder.recordPoll(poll), QString());
    }

    // Another program holds the file: the poll waits a moment, is kept and said once, and is
    // recorded when the file is free; nothing is set aside.
    void busyHistoryIsWaitedFor_data() {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("locked before the run opens it") << true;
        QTest::newRow("locked during the run") << false;
    }
    void busyHistoryIsWaitedFor() {
        QFETCH(bool, atStart);
        Recording r;
        QCOMPARE(r.poll({player(QStringLiteral("Sniper"), 1, QStringLiteral("192.0.2.10"))}, 0), QString());
        // Ending the run before the lock is taken makes the next poll meet the lock while opening
        // the file; otherwise the poll meets it on a store that is already open.
        if (atStart)
            r.recorder.runEnding();
        {
            OtherProgram other(r.path);
            // Exclusive locking mode keeps even readers out, as a program that holds the file does.
            if (atStart)
                QVERIFY(other.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
            // In WAL mode an exclusive transaction shuts out writers but lets readers in, hence
            // the locking mode in the other case. That mode takes hold at the next access to the
            // file, so it has to be set before this statement.
            QVERIFY(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY(other.exec(QStringLiteral("SELECT count(*) FROM sightings")));
            const QString said =
                r.poll({player(QStringLiteral("Medic"), 2, QStringLiteral("192.0.2.20"))}, 1);
            QVERIFY2(said.contains(QStringLiteral("is busy")) && said.contains(QStringLiteral("kept")),
                     qPrintable(said));
            // The second poll during the lock is kept too, without repeating the notice.
            QCOMPARE(r.poll({player(QStringLiteral("Medic"), 5, QStringLiteral("192.0.2.20"))}, 2),
                     QString());
            // With exclusive locking mode the lock outlives the COMMIT and goes only when the
            // connection closes at the end of this block.
            QVERIFY(other.exec(QStringLiteral("COMMIT")));
        }
        // The run ends: an open store takes the kept polls at once, else the next run does.
        r.recorder.runEnding();
        // When the file was locked from the start, this run never had it open, so Medic is still
        // waiting and row() gives a blank row. With an open store, runEnding() has just written
        // him.
        QCOMPARE(r.row(QStringLiteral("Medic")).sessions, atStart ? 0 : 1);
        QCOMPARE(r.poll({player(QStringLiteral("Rookie"), 3, QStringLiteral("192.0.2.30"))}, 3), QString());
        QCOMPARE(r.setAside(), QStringList());
        QCOMPARE(namesOf(r.rows()), (QStringList{"Rookie", "Medic", "Sniper"}));
        // The kept polls are recorded with their own times, not the time of writing: first seen at
        // 1, last seen at 2. They form one session, and the better of the scores 2 and 5 stays.
        const HistoryRow medic = r.row(QStringLiteral("Medic"));
        QCOMPARE(medic.firstSeen, at(1));
        QCOMPARE(medic.lastSeen, at(2));
        QCOMPARE(medic.sessions, 1);
        QCOMPARE(medic.bestScore, 5);
    }

    // A full disk, during a run and when a run begins: said once, nothing set aside, and the polls
    // kept meanwhile are recorded once there is room again.
    void fullDiskIsSaidOnce() {
        // The disk comes before any Recording on it, so it is unmounted last, after the
        // connections to its files are closed.
        SmallDisk disk(QStringLiteral("2m"));
        if (!disk.isMounted())
            QSKIP("needs root to mount a small tmpfs for the full disk; not root or the mount failed");
        const QList<PlayerRecord> crowd = newcomers(300);
        {
            Recording r(90, disk.path());
            QCOMPARE(r.poll({player(QStringLiteral("Sniper"), 1, QStringLiteral("192.0.2.10"))}, 0),
                     QString());
            // Filled only after the first poll, so the database exists and is open when the space
            // runs out.
            QVERIFY(disk.fill());
            const QString said = r.poll(crowd, 1);
            QVERIFY2(said.contains(QStringLiteral("cannot be written")) &&
                         said.contains(QStringLiteral("without recording")),
                     qPrintable(said));
            QCOMPARE(r.poll(crowd, 2), QString());
            QCOMPARE(r.setAside(), QStringList());
            disk.free();
            // With room again, this poll also brings in the two that failed. The first time seen
            // of a newcomer is minute 1, which shows that the refused poll was kept and not just
            // replaced by this one.
            QCOMPARE(r.poll(crowd, 3), QString());
            // Sniper and the 300 newcomers, each counted once although three polls held them.
            QCOMPARE(r.count(), 301);
            QCOMPARE(r.row(QStringLiteral("Sniper")).lastSeen, at(0));
            QCOMPARE(r.row(crowd.at(7).name).firstSeen, at(1));
            r.recorder.runEnding();
        }
        {
            // A run that begins on the full disk.
            Recording r(90, disk.path());
            QVERIFY(disk.fill());
            const QString first = r.poll(newcomers(600), 10);
            // The first poll may go through without a word or be refused with the notice. In both
            // cases the second one has nothing new to say.
            QVERIFY2(first.isEmpty() || (first.contains(QStringLiteral("cannot be written")) &&
                                         first.contains(QStringLiteral("without recording"))),
                     qPrintable(first));
            QCOMPARE(r.poll(newcomers(600), 11), QString());
            QCOMPARE(r.setAside(), QStringList());
            disk.free();
            // A poll without players is enough to get the kept ones written.
            QCOMPARE(r.poll({}, 12), QString());
            // The first 300 of the 600 newcomers are those of the earlier run, so the total is 600
            // and Sniper.
            QCOMPARE(r.count(), 601);
            QCOMPARE(r.row(QStringLiteral("Sniper")).lastSeen, at(0));
        }
    }

    // The file's pages turn to garbage under a run: SQLite says so at the next poll, which sets the
    // file aside, says it once and writes the poll into a new one.
    void garbageDuringARunIsSetAside() {
        Recording r;
        for (int minute = 0; minute < 3; ++minute)
            QCOMPARE(r.poll({player(QStringLiteral("Sniper"), minute, QStringLiteral("192.0.2.10"))}, minute),
                     QString());
        {
            OtherProgram other(r.path);
            // Moves the pages from the write-ahead log into the main file and empties the log.
            // Otherwise the recorder could go on reading good pages from the log and not notice
            // the garbage.
            QVERIFY(other.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        }
        QFile file(r.path);
        // ReadWrite keeps the file and its length, so the garbage lands in the very file that the
        // recorder has open. Replacing the file would leave the recorder with the old one.
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray garbage(int(file.size()), '\x5a');
        QCOMPARE(file.write(garbage), garbage.size());
        file.close();
        const QString said = r.poll({player(QStringLiteral("Medic"), 2, QStringLiteral("192.0.2.20"))}, 3);
        QVERIFY2(said.contains(QStringLiteral("is damaged")) &&
                     said.contains(QStringLiteral("set aside as")) &&
                     said.contains(QStringLiteral("a new one started")),
                 qPrintable(said));
        QCOMPARE(r.poll({player(QStringLiteral("Medic"), 2, QStringLiteral("192.0.2.20"))}, 4), QString());
        QCOMPARE(r.setAside().size(), 1);
        QCOMPARE(readFileBytes(QFileInfo(r.path).dir().filePath(r.setAside().constFirst())), garbage);
        const HistoryRow medic = r.row(QStringLiteral("Medic"));
        // Minute 3 is the poll that came upon the damage, so that poll itself went into the new
        // file and was not given up.
        QCOMPARE(medic.firstSeen, at(3));
        QCOMPARE(medic.lastSeen, at(4));
    }

    // Read-only, as morvane --history opens it: whatever the file is, it is left as it is.
    void readOnlyLeavesTheFileAsItIs_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("said");
        // Kind 0 writes bytes that are no database, kind 1 the table of the first version, and
        // anything else an empty database with a higher version number.
        QTest::newRow("garbage") << 0 << QStringLiteral("is damaged");
        QTest::newRow("first version") << 1 << QStringLiteral("older version");
        QTest::newRow("newer version") << 9 << QStringLiteral("newer version");
    }
    void readOnlyLeavesTheFileAsItIs() {
        QFETCH(int, kind);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        if (kind == 0)
            QVERIFY(writeFileBytes(path, QByteArray(8192, 'x')));
        else if (kind == 1)
            writeFirstVersion(path,
                              {{QStringLiteral("Sniper"), QStringLiteral("192.0.2.10"), at(0), at(1), 1, 1}});
        else
            QVERIFY(OtherProgram(path).exec(QStringLiteral("PRAGMA user_version = 9")));
        // Taken before the store opens, to compare byte by byte afterwards. The connection that
        // made the file is closed by now and changes it no more.
        const QByteArray before = readFileBytes(path);
        HistoryStore store(path, HistoryStore::Access::ReadOnly);
        const QString notice = store.open();
        QVERIFY2(notice.contains(said), qPrintable(notice));
        QVERIFY(!store.isOpen());
        // Nothing may appear beside the file either: no journal or log and no copy set aside.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"history.sqlite"});
        QCOMPARE(readFileBytes(path), before);
    }

    // The removal of old rows walks the index of the last time seen, step by step.
    void oldRowsGoStepByStepAlongAnIndex() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        HistoryStore store(path);
        QCOMPARE(store.open(), QString());
        QList<HistorySighting> old;
        for (int i = 0; i < 4500; ++i)
            old.append({QStringLiteral("Old%1").arg(i), QStringLiteral("192.0.2.1"), 0, true});
        QCOMPARE(store.record(old, at(0)), QString());
        QCOMPARE(store.record({{QStringLiteral("Recent"), QStringLiteral("192.0.2.2"), 0, true}}, at(60)),
                 QString());
        // Old7 is seen again after the cutoff used below and must outlive the other old rows.
        QCOMPARE(store.record({{QStringLiteral("Old7"), QStringLiteral("192.0.2.1"), 0, false}}, at(61)),
                 QString());
        // Of the 4500 old rows all but Old7 go, so 4499. The number has to cover the whole
        // removal, not just its last step.
        QCOMPARE(store.removeSeenBefore(at(30)), 4499);
        QCOMPARE(namesOf(store.search(QString())), (QStringList{"Old7", "Recent"}));
        store.close();
        // Has to outlive the query below, which runs on this connection by name. Declared first,
        // it is destroyed last.
        OtherProgram other(path);
        QSqlQuery plan(QSqlDatabase::database(QStringLiteral("other-program")));
        // Only the plan is asked for, so the 100 and the 10 are there for the shape of the
        // statement and no row is read.
        QVERIFY(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM sightings WHERE last_seen < 100 "
                                         "ORDER BY last_seen LIMIT 10")));
        QString steps;
        // Column 3 of a query plan holds the readable description of a step, which names the index
        // it uses.
        while (plan.next())
            steps += plan.value(3).toString() + u'\n';
        QVERIFY2(steps.contains(QStringLiteral("sightings_last_seen")), qPrintable(steps));
    }

    void secondVersionGainsTheIndex() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        {
            HistoryStore store(path);
            QCOMPARE(store.open(), QString());
            QCOMPARE(store.record({{QStringLiteral("Sniper"), QStringLiteral("192.0.2.10"), 3, true}}, at(0)),
                     QString());
        }
        {
            OtherProgram other(path);
            // Makes a second-version file out of a current one by taking away the index and
            // setting the number back.
            QVERIFY(other.exec(QStringLiteral("DROP INDEX sightings_last_seen")));
            QVERIFY(other.exec(QStringLiteral("PRAGMA user_version = 2")));
        }
        {
            // Read-only, the second version is read as it is.
            HistoryStore store(path, HistoryStore::Access::ReadOnly);
            // Unlike the first version, which a read-only store refuses, the second one opens
            // without a notice.
            QCOMPARE(store.open(), QString());
            QCOMPARE(namesOf(store.search(QStringLiteral("Sni"))), QStringList{"Sniper"});
        }
        HistoryStore store(path);
        // Opened for writing, the same file is brought up to date without a notice, and its row
        // stays.
        QCOMPARE(store.open(), QString());
        QCOMPARE(namesOf(store.search(QString())), QStringList{"Sniper"});
        store.close();
        OtherProgram other(path);
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("other-program")));
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
        // Compared with the constant of the store, so the check follows when the schema gets a new
        // version.
        QCOMPARE(query.value(0).toInt(), HistoryStore::schemaVersion);
        QVERIFY(query.exec(QStringLiteral(
                    "SELECT count(*) FROM sqlite_master WHERE name = 'sightings_last_seen'")) &&
                query.next());
        QCOMPARE(query.value(0).toInt(), 1);
    }

    void firstVersionIsMigrated() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        const HistoryRow sniper{QStringLiteral("Sniper"), QStringLiteral("192.0.2.10"), at(0), at(30), 3, 17};
        const HistoryRow quoted{
            QStringLiteral("'; DROP TABLE players; --"), QStringLiteral("192.0.2.10"), at(5), at(6), 1, 2};
        writeFirstVersion(path, {sniper, quoted});
        HistoryStore store(path);
        QCOMPARE(store.open(), QString());
        // Whole rows are compared, so times, session count and best score must come through the
        // migration too. Sniper comes first, last seen at minute 30 against minute 6.
        QCOMPARE(store.search(QString()), (QList<HistoryRow>{sniper, quoted}));
        QCOMPARE(store.search(QStringLiteral("DROP")), QList<HistoryRow>{quoted});
        QCOMPARE(store.namesAtAddress(QStringLiteral("192.0.2.10")), (QStringList{sniper.name, quoted.name}));
        // Later polls go on from the migrated rows.
        QCOMPARE(store.record({{sniper.name, sniper.address, 20, true}}, at(40)), QString());
        QCOMPARE(store.search(QStringLiteral("Sniper")).constFirst().sessions, 4);
        QCOMPARE(store.search(QStringLiteral("Sniper")).constFirst().bestScore, 20);
        store.close();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
        QCOMPARE(query.value(0).toInt(), HistoryStore::schemaVersion);
        // The WAL mode is stored in the file, so a fresh connection reports what the store has
        // set.
        QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("wal"));
        // The query has to fail: the old table must be gone once its rows have been moved.
        QVERIFY(!query.exec(QStringLiteral("SELECT count(*) FROM players")));
        // Query and connection are replaced with empty ones because both handles live to the end
        // of the function, and removeDatabase() needs them to have let go of the connection first.
        query = QSqlQuery();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

    void newerSchemaIsLeftAlone() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        {
            HistoryStore store(path);
            QCOMPARE(store.open(), QString());
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // The number must stay above HistoryStore::schemaVersion, or the store would not see
            // the file as a newer one.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = 9")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("newer"));
        HistoryStore store(path);
        QVERIFY(store.open().contains(QStringLiteral("newer version")));
        QVERIFY(!store.isOpen());
    }

    void oldRowsAreRemoved() {
        // Keeps 30 days. Old is from day 0, so he is still there at the poll of day 20 and 31 days
        // old at the poll of day 31. Recent is seen again in that poll and stays.
        Recording r(30);
        r.poll({player(QStringLiteral("Old"), 1, QStringLiteral("192.0.2.1"))}, 0);
        r.poll({player(QStringLiteral("Recent"), 1, QStringLiteral("192.0.2.2"))}, 20 * 24 * 60);
        QCOMPARE(r.rows().size(), 2);
        // A day after the last removal, rows older than 30 days go.
        r.poll({player(QStringLiteral("Recent"), 1, QStringLiteral("192.0.2.2"))}, 31 * 24 * 60);
        QCOMPARE(namesOf(r.rows()), QStringList{"Recent"});

        // The start-up pass of the window does the same in the background.
        r.poll({player(QStringLiteral("Recent"), 1, QStringLiteral("192.0.2.2"))}, 32 * 24 * 60);
        HistoryReader reader(r.path);
        QSignalSpy removed(&reader, &HistoryReader::removed);
        // The cutoff is exactly the last time Recent was seen and removes nothing, since only rows
        // seen before it go. One minute later, below, the row is removed.
        reader.removeSeenBefore(at(32 * 24 * 60));
        QVERIFY(removed.wait(5000));
        QCOMPARE(removed.at(0).at(0).toInt(), 0);
        reader.removeSeenBefore(at(32 * 24 * 60 + 1));
        QVERIFY(removed.wait(5000));
        QCOMPARE(removed.at(1).at(0).toInt(), 1);
    }

    void tableForTheTerminal() {
        // The second row has a line break in its name, which must turn into a blank: the table
        // then has three lines, the heading and one for each row.
        const QString text = historyTableText(
            {{QStringLiteral("Sniper"), QStringLiteral("192.0.2.10"), at(0), at(30), 3, 17},
             {QStringLiteral("Two\nLines"), QStringLiteral("10.0.0.1"), at(0), at(1), 12, -4}});
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        // Columns are as wide as their longest entry and two blanks: "Two Lines" makes the name
        // column 9 wide, so "Name" is followed by 7 blanks and "Sniper" by 5.
        QVERIFY(lines.at(0).startsWith(QStringLiteral("Name       Address     First seen")));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("Sniper     192.0.2.10  ") + historyTimeText(at(0))));
        QVERIFY(lines.at(1).endsWith(QStringLiteral("       3          17")));
        QVERIFY(lines.at(2).startsWith(QStringLiteral("Two Lines  10.0.0.1")));
        // Numbers are aligned to the right, and a negative score keeps its sign.
        QVERIFY(lines.at(2).endsWith(QStringLiteral("      12          -4")));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed while the reader's signals still
// get an event loop. The moc file has to be included after it because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
