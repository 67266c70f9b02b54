/*
 * Checks file saving and clean-up against a real file system, with each test working in its own
 * temporary folder that goes away when the test returns. Small helpers prepare files and read them
 * back by plain means, so the results are judged without the functions under test. Saves are tried
 * by path and relative to an open folder descriptor, with links, directories and odd names in the
 * way. The last two tests deal with copies that an interrupted save leaves beside its document:
 * one plants them by hand, the other kills a real save in a child process.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "settings/AtomicFileWrite.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A short write counts as failure too, because the number of bytes written must equal the
// content's size.
bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// A file that cannot be opened reads as empty, so a comparison proves something only when the
// expected content is not empty.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Uses lstat, so a link is reported itself and not its target. The mask keeps the permission bits
// with setuid, setgid and sticky; -1 stands for failure, as no masked mode can be negative.
int modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

class TestAtomicWrite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A link where the program writes in a folder others may write is replaced by the new file;
    // only a path the user chose follows the link to its target.
    void linkAtThePath_data() {
        // The enum travels through the data table as an int, a type QFETCH already knows, and is
        // cast back in the test.
        QTest::addColumn<int>("link");
        QTest::newRow("replaced") << int(LinkAtPath::Replace);
        QTest::newRow("followed") << int(LinkAtPath::Follow);
    }
    void linkAtThePath() {
        QFETCH(int, link);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("bashrc"));
        const QString path = dir.filePath(QStringLiteral("status.json"));
        QVERIFY(writeFile(target, "export PATH\n"));
        QVERIFY(QFile::link(target, path));
        QVERIFY(writeFileAtomically(path, "{}\n", 0644, ExistingFileMode::Keep, LinkAtPath(link)));
        if (LinkAtPath(link) == LinkAtPath::Replace) {
            QVERIFY(!QFileInfo(path).isSymLink());
            QCOMPARE(contents(path), QByteArray("{}\n"));
            QCOMPARE(contents(target), QByteArray("export PATH\n"));
            QCOMPARE(modeOf(path), 0644);
        } else {
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(contents(target), QByteArray("{}\n"));
        }
        // Nothing else is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 (QStringList{QStringLiteral("bashrc"), QStringLiteral("status.json")}));
    }

    // Inside a folder opened once: the write and the deletion never leave it, and a deletion
    // takes a regular file only.
    void writesAndDeletesInsideAnOpenFolder() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("main")));
        const FolderHandle folder(QFile::encodeName(dir.filePath(QStringLiteral("main"))),
                                  FolderHandle::Link::Refuse);
        QVERIFY(folder.isOpen());
        QVERIFY(
            writeFileAtomicallyAt(folder.fd(), "mrvsrv.cfg", "set a 1\n", 0600, ExistingFileMode::Replace));
        const QString script = dir.filePath(QStringLiteral("main/mrvsrv.cfg"));
        QCOMPARE(contents(script), QByteArray("set a 1\n"));
        QCOMPARE(modeOf(script), 0600);
        // The name would resolve to the parent of main, which exists and is writable, so the
        // refusal comes from the name and not from a failing file system.
        QVERIFY(!writeFileAtomicallyAt(folder.fd(), "../x", "", 0600, ExistingFileMode::Replace));

        QCOMPARE(removeRegularFileAt(folder.fd(), "mrvsrv.cfg"), 0);
        QVERIFY(!QFileInfo::exists(script));
        // The result is 0 or an errno value, and a missing file counts as success, so a deletion
        // can be repeated.
        QCOMPARE(removeRegularFileAt(folder.fd(), "mrvsrv.cfg"), 0); // already gone

        const QString target = dir.filePath(QStringLiteral("bashrc"));
        QVERIFY(writeFile(target, "export PATH\n"));
        QVERIFY(QFile::link(target, script));
        // A link also gives 0 although it stays in place, so 0 does not prove that the name is
        // free afterwards.
        QCOMPARE(removeRegularFileAt(folder.fd(), "mrvsrv.cfg"), 0);
        QVERIFY(QFileInfo(script).isSymLink());
        QCOMPARE(contents(target), QByteArray("export PATH\n"));

        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("main/sub")));
        QCOMPARE(removeRegularFileAt(folder.fd(), "sub"), EISDIR);
    }

    void folderThatIsALinkIsRefused() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("real")), dir.filePath(QStringLiteral("main"))));
        const QByteArray main = QFile::encodeName(dir.filePath(QStringLiteral("main")));
        const FolderHandle refused(main, FolderHandle::Link::Refuse);
        QVERIFY(!refused.isOpen());
        // Which of the two errors a link gives depends on how the system combines "directory only"
        // with "do not follow", so both are accepted.
        QVERIFY(refused.error() == ENOTDIR || refused.error() == ELOOP);
        // The same path opens once links are followed, which shows that the link alone caused the
        // refusal.
        QVERIFY(FolderHandle(main, FolderHandle::Link::Follow).isOpen());
    }

    // A save killed midway leaves its hidden copy; the next start removes it, but neither a
    // file of the user's that merely looks alike nor the copy of a save still under way.
    void leftOverCopiesAreRemoved() {
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("server.mrvsrv"));
        QVERIFY(writeFile(document, "document"));
        // Of these four names only the first two have the full form: a dot, this document's name,
        // the marker and six characters. The others differ in the marker or in the document.
        const QString leftOver = dir.filePath(QStringLiteral(".server.mrvsrv.morvane-a1B2c3"));
        const QString inUse = dir.filePath(QStringLiteral(".server.mrvsrv.morvane-Zz9Yy8"));
        const QString usersOwn = dir.filePath(QStringLiteral(".server.mrvsrv.backup"));
        const QString otherDocument = dir.filePath(QStringLiteral(".other.mrvsrv.morvane-a1B2c3"));
        for (const QString& path : {leftOver, inUse, usersOwn, otherDocument})
            QVERIFY(writeFile(path, "set rconPassword \"secret\"\n"));
        // A flock lock belongs to the open file description, so this descriptor conflicts with one
        // opened elsewhere even in the same process. That lets the test play the part of another
        // running save.
        const int held = ::open(QFile::encodeName(inUse).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);

        QCOMPARE(removeLeftOverTemporaryFiles(document), 1);
        QVERIFY(!QFileInfo::exists(leftOver));
        for (const QString& path : {document, inUse, usersOwn, otherDocument})
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        ::close(held);
        // Closing the only descriptor dropped the lock, so the copy skipped before is now the one
        // counted.
        QCOMPARE(removeLeftOverTemporaryFiles(document), 1);
        QVERIFY(!QFileInfo::exists(inUse));
    }

    // A save killed in the middle of its write (here by the file size limit's signal) leaves
    // its copy, with the password in it; the clean-up of the next start finds that very copy.
    void copyOfAKilledSaveIsRemoved() {
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("server.mrvsrv"));
        QVERIFY(writeFile(document, "earlier"));
        // The size limit and the signal's action are set in a child, so the test process survives
        // and keeps its own limits.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The 65536 bytes written below exceed this limit of 4096, so the save is cut off
            // partway. The default action is restored because an ignored SIGXFSZ would make the
            // write fail with an error instead of ending the process.
            const rlimit small{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &small);
            ::signal(SIGXFSZ, SIG_DFL);
            // Should the save return after all, _exit ends the child normally and the parent's
            // signal check fails. It also skips destructors, so the child does not delete the
            // temporary folder it shares with the parent.
            writeFileAtomically(document, QByteArray(65536, 'x'), 0600);
            ::_exit(0);
        }
        int status = 0;
        // Waiting first makes sure the child is gone, and its descriptors and locks with it,
        // before the clean-up looks at the copy.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
        const QStringList hidden{QStringLiteral(".server.mrvsrv.*")};
        // Proves that a copy was really left, so the clean-up below has something to find.
        QCOMPARE(QDir(dir.path()).entryList(hidden, QDir::Files | QDir::Hidden).size(), 1);

        QCOMPARE(removeLeftOverTemporaryFiles(document), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("server.mrvsrv")});
        // The document still has its earlier content, since the interrupted bytes went to the copy
        // and it was not yet moved into place.
        QCOMPARE(contents(document), QByteArray("earlier"));
    }
};

// Runs without a GUI, so no display is needed. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAtomicWrite)
#include "test_atomic_write.moc"
