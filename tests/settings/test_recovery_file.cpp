/*
 * Saves, finds and deletes the recovery file on a real disk, with XDG_DATA_HOME pointed at a
 * temporary folder. Qt Test runs the slots in the order they are declared and they share that
 * folder, so a slot has to leave it without a recovery file.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "settings/RecoveryFile.h"

#include <sys/stat.h>

class TestRecoveryFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Before anything asks for the data folder, so nothing of the user's is touched.
        QVERIFY(dataHome.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    }

    void livesInTheDataFolder() {
        QCOMPARE(recoveryFilePath(), dataHome.filePath(QStringLiteral("morvane/recovery.mrvsrv")));
    }

    void savesRestoresAndRemoves() {
        QVERIFY(!recoveryFileTime());
        // Removing a file that is not there counts as success.
        QVERIFY(removeRecoveryFile());

        // Two seconds of slack on both sides allow for a file time coarser than the clock, such as
        // one cut to whole seconds.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        QVERIFY(saveRecoveryFile("<plist>first</plist>"));
        QVERIFY(saveRecoveryFile("<plist>second</plist>"));
        const std::optional<QDateTime> saved = recoveryFileTime();
        QVERIFY(saved);
        QVERIFY(*saved >= before && *saved <= QDateTime::currentDateTime().addSecs(2));

        QFile file(recoveryFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("<plist>second</plist>"));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(recoveryFilePath()).constData(), &info), 0);
        // The mask drops the file type and keeps the set-id and sticky bits, so 0600 means owner
        // read and write and nothing else.
        QCOMPARE(int(info.st_mode & 07777), 0600);
        // Nothing but the file itself: no temporary left beside it.
        QCOMPARE(QDir(QFileInfo(recoveryFilePath()).path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("recovery.mrvsrv")});

        QVERIFY(removeRecoveryFile());
        QVERIFY(!QFileInfo::exists(recoveryFilePath()));
        QVERIFY(!recoveryFileTime());
    }

    void unwritableFolderKeepsNothingHalf() {
        // A file where the program's folder should be: the save fails, for root too.
        QTemporaryDir blocked;
        QFile blocker(blocked.filePath(QStringLiteral("morvane")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // This works because the folder is looked up again on each call.
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocked.path()));
        QVERIFY(!saveRecoveryFile("<plist/>"));
        QVERIFY(!recoveryFileTime());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    }

private:
    QTemporaryDir dataHome;
};

QTEST_GUILESS_MAIN(TestRecoveryFile)
#include "test_recovery_file.moc"
