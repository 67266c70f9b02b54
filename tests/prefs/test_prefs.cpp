/*
 * Runs the whole Application against a temporary game folder and checks how the choice of server
 * program and engine shows in the panel, the preferences file, the DocController and the alerts.
 * An Installation prepares folder and preferences and constructs the program, but leaves start()
 * to the test, which can queue dialog answers first. Tests then act through the widgets as a user
 * would, and read stored values back from the file instead of asking the running program. The
 * launch test goes furthest: it presses the button and reads the arguments that the simulated
 * server wrote down.
 */
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "FormChild.h"
#include "TestApplication.h"
#include "TestDialogs.h"
#include "TestFiles.h"
#include "VirtualClock.h"
#include "app/Application.h"
#include "app/DocController.h"
#include "app/LaunchController.h"
#include "app/ServerProgramPrefs.h"
#include "front/Preferences.h"
#include "ui/MainWindow.h"
#include "ui/PrefsPanel.h"

namespace {

// A missing file gives the same empty list as an empty one, so a caller can poll until the lines
// are there. Blank lines are dropped, so indexes count non-empty lines.
QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Strips the file type and keeps the permission bits. A file that cannot be examined gives 0,
// which fails a comparison with 0755.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Keeps the order of the list, so comparing the result also checks the order in which entries are
// offered.
QStringList itemsOf(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// One installation: a game folder holding the simulated server under the given names (each
// "name" with mode 0755, or "name:644"), its preferences file, and the program built on them.
struct Installation {
    // Without storedProgram the key stays out of the file entirely, which is how "no program
    // chosen" looks to the application. The preferences have to be written before the Application
    // is built on them.
    explicit Installation(const QStringList& programs, const std::optional<QString>& storedProgram = {}) {
        game = dir.filePath(QStringLiteral("game"));
        QDir().mkpath(game + QStringLiteral("/main"));
        for (const QString& program : programs) {
            // "omohaaded" gives one part and mode 0755; "omohaaded:644" gives two parts and mode
            // 0644. The digits themselves are not parsed: the presence of a second part decides.
            const QStringList parts = program.split(u':');
            installSimulatedServer(game,
                                   {.program = parts.at(0), .mode = mode_t(parts.size() > 1 ? 0644 : 0755)});
        }
        prefsFile = dir.filePath(QStringLiteral("Morvane.conf"));
        Preferences prefs(prefsFile);
        prefs.setValue(QStringLiteral("gameAppPath"), game);
        prefs.setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("0"));
        prefs.setValue(QStringLiteral("serverID"), QString());
        if (storedProgram)
            prefs.setServerProgram(*storedProgram);
        Application::Options options = quietApplicationOptions(dialogs, clock, prefsFile);
        app = std::make_unique<Application>(options);
    }
    // A run still going is ended while both the application and the clock that moves it exist;
    // after that the application goes, ahead of the members it was built on.
    ~Installation() {
        endRunInProgress(*app, clock);
        app.reset();
    }

    bool runUntilIdle() {
        return advanceWithServer(clock, [this] { return !app->launchController().runInProgress(); });
    }

    PrefsPanel& panel() { return app->prefsPanel(); }
    // Opens the file anew at each call, so it sees what was really written. An absent key gives
    // nullopt, which is distinct from a stored empty string.
    std::optional<QString> stored(const char* key) const {
        return Preferences(prefsFile).value(QString::fromLatin1(key));
    }
    // The administrator types a name into the program field and confirms it with Return.
    void typeProgram(const QString& name) {
        // Selecting the old text first makes the typed characters replace it instead of being
        // added to it.
        QLineEdit* field = child<QComboBox>(panel(), "serverProgram")->lineEdit();
        field->selectAll();
        QTest::keyClicks(field, name);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Members are destroyed in reverse order: app has to stay last, and dir first, since its
    // destructor removes the folder that the others work in.
    QTemporaryDir dir;
    QString game;
    QString prefsFile;
    TestDialogs dialogs;
    VirtualClock clock;
    std::unique_ptr<Application> app;
};

const QString ready = QStringLiteral("The server is ready for launch.");

} // namespace

// Qt Test calls initTestCase() first, and runs a slot that has a _data partner once for each row.
// Each run builds an Installation of its own, so no preference or file carries over.
class TestPrefs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Nothing listens there: no test leaves the machine.
        qputenv("MORVANE_UPDATE_URL", "http://127.0.0.1:9/version.plist");
        qputenv("MORVANE_SERVER_LIST_URL", "http://127.0.0.1:9/");
    }

    // With no program chosen, a folder that holds an OpenMoHAA server but no mohaas_server gets it.
    void programFromTheFolder_data() {
        QTest::addColumn<QStringList>("programs");
        // As in storedAfter, "-" means that the key is absent.
        QTest::addColumn<QString>("storedBefore");
        QTest::addColumn<QString>("storedAfter"); // "-": nothing stored
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("automatic");
        // Nothing was chosen, yet start() leaves omohaaded in the preferences.
        QTest::newRow("only OpenMoHAA") << QStringList{"omohaaded"} << "-"
                                        << "omohaaded" << QStringList{"omohaaded"} << "Automatic (OpenMoHAA)";
        // With both servers there, mohaas_server is in effect without being stored, and is offered
        // first although it was installed second.
        QTest::newRow("the game's server as well")
            << QStringList{"omohaaded", "mohaas_server"} << "-"
            << "-" << QStringList{"mohaas_server", "omohaaded"} << "Automatic (Spearhead server)";
        // The label in brackets follows the program in effect, not the folder: mohaas_server is
        // present here too.
        QTest::newRow("a choice is kept")
            << QStringList{"omohaaded", "mohaas_server"} << "omohaaded"
            << "omohaaded" << QStringList{"mohaas_server", "omohaaded"} << "Automatic (OpenMoHAA)";
    }
    void programFromTheFolder() {
        QFETCH(QStringList, programs);
        QFETCH(QString, storedBefore);
        QFETCH(QString, storedAfter);
        QFETCH(QStringList, offered);
        QFETCH(QString, automatic);
        Installation i(programs, storedBefore == QLatin1String("-") ? std::nullopt
                                                                    : std::optional<QString>(storedBefore));
        i.app->start();
        QCOMPARE(i.stored(Preferences::serverProgramKey),
                 storedAfter == QLatin1String("-") ? std::nullopt : std::optional<QString>(storedAfter));
        // The program expected in effect follows from what is stored: "-" in the second row leads
        // to mohaas_server, "omohaaded" in the others to itself.
        const QString program =
            storedAfter == QLatin1String("-") ? QStringLiteral("mohaas_server") : storedAfter;
        QCOMPARE(itemsOf(*child<QComboBox>(i.panel(), "serverProgram")), offered);
        QCOMPARE(child<QComboBox>(i.panel(), "serverProgram")->currentText(), program);
        QCOMPARE(child<QComboBox>(i.panel(), "serverEngine")->currentText(), automatic);
        QCOMPARE(i.app->docController().serverProgram().fileName, program);
        QVERIFY(i.dialogs.alerts.isEmpty());
        QCOMPARE(child<QLabel>(i.app->mainWindow(), "statusMessage")->text(), ready);
    }

    // The folder check, its alerts and the repair apply to the chosen program.
    void alertsNameTheProgram_data() {
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("label");
        // Titles and messages are parallel lists in the order in which the alerts appear.
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("missing")
            << QStringList{"mohaas_server"}
            << "omohaaded is not here:" << QStringList{"Dedicated server executable missing"}
            << QStringList{
                   "The dedicated server executable \"omohaaded\" is not in the selected game folder."};
        // Two alerts are due: the question, which the test answers with Yes, and the report of the
        // repair.
        QTest::newRow("not executable, repaired")
            << QStringList{"mohaas_server", "omohaaded:644"}
            << "Medal of Honor game folder:" << QStringList{"omohaaded is not executable", "The fix worked"}
            << QStringList{"Would you like MORV to try and fix this?", "Your omohaaded is now executable."};
    }
    void alertsNameTheProgram() {
        QFETCH(QStringList, programs);
        QFETCH(QString, label);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, messages);
        Installation i(programs, QStringLiteral("omohaaded"));
        // Queued before start(), because the folder check asks its question during that call.
        i.dialogs.setNextAnswer(QStringLiteral("Yes"));
        i.app->start();
        // Comparing the titles first also fixes the number of alerts; a mismatch leaves the
        // function here, so the loop below stays within the list.
        QCOMPARE(i.dialogs.alertTitles(), titles);
        for (qsizetype n = 0; n < titles.size(); ++n)
            QCOMPARE(i.dialogs.alerts.at(n).message, messages.at(n));
        QCOMPARE(child<QLabel>(i.panel(), "gameFolderText")->text(), label);
        // The game's own server was never looked at.
        QCOMPARE(modeOf(i.game + QStringLiteral("/mohaas_server")), mode_t(0755));
        // Two titles mark the repair row, where omohaaded began with mode 0644.
        if (titles.size() == 2)
            QCOMPARE(modeOf(i.game + QStringLiteral("/omohaaded")), mode_t(0755));
    }

    // A name typed in is refused when it would leave the game folder; any other is taken and
    // checked at once.
    void typedProgram_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("status");
        const QStringList refused{QString::fromLatin1(ServerProgramPrefs::refusedTitle)};
        // This path would stay below the game folder and is refused all the same; the field
        // returns to the program in effect before.
        QTest::newRow("a path") << "bin/omohaaded"
                                << "mohaas_server" << refused << ready;
        QTest::newRow("leading out") << "../mohaas_server"
                                     << "mohaas_server" << refused << ready;
        QTest::newRow("another program of the folder") << "omohaaded"
                                                       << "omohaaded" << QStringList{} << ready;
        // A plain name is stored even when no such file exists. The check that follows raises the
        // alert and changes the status line.
        QTest::newRow("a program not there")
            << "my_server"
            << "my_server" << QStringList{"Dedicated server executable missing"}
            << "No valid game folder in preferences.";
    }
    void typedProgram() {
        QFETCH(QString, typed);
        QFETCH(QString, program);
        QFETCH(QStringList, titles);
        QFETCH(QString, status);
        Installation i({QStringLiteral("mohaas_server"), QStringLiteral("omohaaded")});
        i.app->start();
        i.typeProgram(typed);
        // The list also holds what start() raised, so an empty expectation shows that neither
        // start() nor the typing caused an alert.
        QCOMPARE(i.dialogs.alertTitles(), titles);
        QCOMPARE(child<QComboBox>(i.panel(), "serverProgram")->currentText(), program);
        QCOMPARE(i.app->docController().serverProgram().fileName, program);
        // The refusal title alone decides: "../mohaas_server" leaves the key absent, while
        // "my_server" is stored despite its own alert.
        QCOMPARE(i.stored(Preferences::serverProgramKey),
                 titles == QStringList{QString::fromLatin1(ServerProgramPrefs::refusedTitle)}
                     ? std::nullopt
                     : std::optional<QString>(program));
        QCOMPARE(child<QLabel>(i.app->mainWindow(), "statusMessage")->text(), status);
    }

    // The engine list overrides what the program's name tells, and "Automatic" forgets it.
    void engineChoice() {
        Installation i({QStringLiteral("mohaas_server")});
        i.app->start();
        QComboBox* engines = child<QComboBox>(i.panel(), "serverEngine");
        QCOMPARE(engines->currentText(), QStringLiteral("Automatic (Spearhead server)"));
        QCOMPARE(i.app->docController().serverProgram().engine, ServerEngine::Spearhead);
        // The first step down reaches the Spearhead entry, the second OpenMoHAA.
        QTest::keyClick(engines, Qt::Key_Down);
        QTest::keyClick(engines, Qt::Key_Down);
        QCOMPARE(engines->currentText(), QStringLiteral("OpenMoHAA"));
        QCOMPARE(i.stored(Preferences::serverEngineKey), std::optional<QString>(QStringLiteral("openmohaa")));
        QCOMPARE(i.app->docController().serverProgram().engine, ServerEngine::OpenMoHAA);
        // The engine is now the one that Automatic had found, but as an explicit choice, so it is
        // stored.
        QTest::keyClick(engines, Qt::Key_Up);
        QCOMPARE(i.stored(Preferences::serverEngineKey), std::optional<QString>(QStringLiteral("spearhead")));
        QCOMPARE(i.app->docController().serverProgram().engine, ServerEngine::Spearhead);
        QTest::keyClick(engines, Qt::Key_Up);
        // Back on Automatic the key is removed, and the engine is again derived from the name
        // mohaas_server.
        QCOMPARE(i.stored(Preferences::serverEngineKey), std::nullopt);
        QCOMPARE(i.app->docController().serverProgram().engine, ServerEngine::Spearhead);
        QVERIFY(i.dialogs.alerts.isEmpty());
    }

    // The whole program launches the chosen program with its engine's command line.
    void launchStartsTheChosenProgram() {
        Installation i({QStringLiteral("omohaaded")});
        i.app->start();
        child<QPushButton>(i.app->mainWindow(), "launchButton")->click();
        const QString args = i.game + QStringLiteral("/simserver-args.txt");
        // The minute is virtual time, while the server writes its file in real time; the 5 ms wait
        // in each step gives it the chance to do so.
        QVERIFY(i.clock.advanceUntil([&] { return QFile::exists(args); }, std::chrono::minutes(1),
                                     [] {
                                         QCoreApplication::processEvents();
                                         QTest::qWait(5);
                                     }));
        // The file can exist before it is completely written, so its length is polled before the
        // first arguments are compared.
        QTRY_VERIFY(readLines(args).size() >= 8);
        QCOMPARE(readLines(args).mid(0, 3), (QStringList{"+set", "com_target_game", "1"}));
        QVERIFY(i.dialogs.alerts.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the code moc generates for it has to be
// included after it.
QTEST_MAIN(TestPrefs)
#include "test_prefs.moc"
