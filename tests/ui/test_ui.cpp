/*
 * Drives the program's windows, dialogs and desktop integration the way a user or the desktop
 * would, with controls looked up by object name. The four main windows are built once before the
 * first test and shared by the tests until the last one has run, so a test that changes one of
 * them can affect those after it. Modal dialogs are answered by a timer that has to be set up
 * before the blocking call. The tests of the bus, the installed files and the manual start other
 * programs, and some skip where such a program is missing. The entry point hides the session bus
 * before the application object exists.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

#include "FormChild.h"
#include "TestDialogs.h"
#include "settings/ServerSettings.h"
#include "ui/AboutBox.h"
#include "ui/ApplicationIcon.h"
#include "ui/ColouredText.h"
#include "ui/ElidedLabel.h"
#include "ui/KeyboardAccess.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/OnFirstShow.h"
#include "ui/PageScrollArea.h"
#include "ui/PrefsPanel.h"
#include "ui/QtDialogs.h"
#include "ui/Spinner.h"
#include "ui/WindowPlacement.h"

namespace {

// Runs answer on the first modal widget of type Panel once the event loop shows it; the caller
// then enters the modal call. Waiting goes through the event loop, never a sleep.
template <typename Panel> void whenModal(std::function<void(Panel*)> answer) {
    // On the heap and without a parent, since this function returns before the timer first fires;
    // the timer removes itself once it has answered. If no panel of the type ever appears, it goes
    // on polling.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The callback is copied into the lambda because the parameter is gone by the time it runs.
    // What the callback itself captures by reference must live until then, which holds when the
    // modal call follows in the same function.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        // The cast gives null both when nothing modal is open and when the modal widget is of
        // another type; either way the next tick looks again.
        if (auto* panel = qobject_cast<Panel*>(QApplication::activeModalWidget())) {
            // Stopped before the answer runs: an answer may itself process events, and another
            // tick would then answer the same panel twice. The deletion is deferred because the
            // timer is still emitting its own signal here.
            timer->stop();
            timer->deleteLater();
            answer(panel);
        }
    });
    timer->start();
}

// Compares the whole text as it stands, so an ampersand marking a mnemonic would count as a
// character. Gives null when no button matches.
QPushButton* buttonTitled(QMessageBox* box, const QString& title) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == title)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// Object names in menu order. Separators are left out, so an expected list names the commands
// alone.
QStringList actionNames(const QList<QAction*>& actions) {
    QStringList names;
    for (const QAction* action : actions)
        if (!action->isSeparator())
            names.append(action->objectName());
    return names;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and fills the table of a test from
// the slot of the same name ending in "_data". A new test has to be declared among the slots to be
// run at all.
class TestUi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void controlsHaveTheirNames_data();
    void controlsHaveTheirNames();
    void slidersHaveTheirRanges_data();
    void slidersHaveTheirRanges();
    void gameTypesInOrder();
    void mainWindowTitle();
    void menuShortcuts_data();
    void menuShortcuts();
    void tablesSelectWholeRowsWithoutEditing_data();
    void tablesSelectWholeRowsWithoutEditing();
    void consoleIsReadOnlyWithoutWrapping();
    void passwordShownOnRequest();
    void recentDocumentsHaveTheirSubmenu();
    void managementMenusShareTheMainWindowsActions();

    void managementWindowStaysOpenWhenTheUserClosesIt();
    void serverTextLabelsArePlainText_data();
    void serverTextLabelsArePlainText();
    void botsFieldTakesDigitsOnly_data();
    void botsFieldTakesDigitsOnly();

    void spinnerStartsAndStops();
    void spinnerShownWhenStoppedOnRequest();

    void testDialogsAnswerFromTheQueue();
    void testDialogsRecordPanels();
    void alertWithHelpOpensTheHelpPage();

    void alertKeepsTheButtonOrder_data();
    void alertKeepsTheButtonOrder();
    void alertIconFollowsItsKind_data();
    void alertIconFollowsItsKind();
    void folderPanelChoosesFolders();
    void panelWithoutAFolderOpensAtHome();
    void openPanelShowsDocumentsOnly();
    void savePanelAddsTheExtension();
    void cancelledPanelGivesNothing();

    void applicationIconIsSet();
    void launcherCountSkippedWithoutBus();
    void launcherCountReachesTheBus_data();
    void launcherCountReachesTheBus();

    void windowsDrawTheirForms();
    void statusColoursFollowThePalette();
    void keyboardReachesEveryControl_data();
    void keyboardReachesEveryControl();
    void desktopGetsTheIcons();
    void helpIsInstalledForOfflineUse();
    void windowFramedOffTheScreenIsFittedAgain();
    void gameFolderLabelCaptionsItsField();
    void windowsAreKeptOnTheScreen_data();
    void windowsAreKeptOnTheScreen();
    void setUpWaitsForTheFirstShow();

private:
    // Shared by the tests for the whole run. The management window's menus show actions that
    // belong to the main window, which is why the main window is made first and destroyed last.
    std::unique_ptr<MainWindow> main;
    std::unique_ptr<ManagementWindow> management;
    std::unique_ptr<PrefsPanel> prefs;
    std::unique_ptr<AboutBox> about;
    // Declared outside the slots, so Qt Test does not take it for a test.
    QWidget* window(const QString& name) const;
};

// Qt Test calls this once, before the first test.
void TestUi::initTestCase() {
    main = std::make_unique<MainWindow>();
    management = std::make_unique<ManagementWindow>();
    prefs = std::make_unique<PrefsPanel>();
    about = std::make_unique<AboutBox>();
    // Needs both windows: the actions are children of the main window and are only handed over for
    // display.
    management->useActions(main->serverActions(), main->helpActions());
}

// Takes the windows down in the reverse order of their making, so the management window lets go of
// the shared actions while their owner still exists.
void TestUi::cleanupTestCase() {
    about.reset();
    prefs.reset();
    management.reset();
    main.reset();
}

// Finds one of the four shared windows by its object name, or gives null; the callers check for
// that, so a wrong name in a data table fails its row.
QWidget* TestUi::window(const QString& name) const {
    for (QWidget* w : std::initializer_list<QWidget*>{main.get(), management.get(), prefs.get(), about.get()})
        if (w->objectName() == name)
            return w;
    return nullptr;
}

// One row for each control, so that a missing or renamed control is reported by name while the
// other rows still run.
void TestUi::controlsHaveTheirNames_data() {
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("className");
    // Makes a row for each name in the list, tagged with window and control, for example
    // "mainWindow/netPortSlider".
    const auto add = [](const char* windowName, const char* className, const QStringList& names) {
        for (const QString& name : names)
            QTest::addRow("%s/%s", windowName, qPrintable(name))
                << QString::fromLatin1(windowName) << name << QString::fromLatin1(className);
    };
    const QStringList sliders{"netPortSlider",      "maxPlayersSlider",   "minPingSlider",
                              "maxPingSlider",      "maxReconnectSlider", "joinTimeSlider",
                              "respawnTimeSlider",  "spectateTimeSlider", "kickTimeSlider",
                              "muteMessagesSlider", "unmuteTimeSlider",   "fragLimitSlider",
                              "timeLimitSlider",    "roundLimitSlider",   "captureLimitSlider"};
    add("mainWindow", "QSlider", sliders);
    // Names ending in "Label" here belong to text fields, not to labels. The first fifteen are the
    // fields that go with the fifteen sliders above, in the same order.
    add("mainWindow", "QLineEdit",
        {"netPortLabel",    "maxPlayersLabel",  "minPingLabel",      "maxPingLabel",    "maxReconnectLabel",
         "joinTimeLabel",   "respawnTimeLabel", "spectateTimeLabel", "kickTimeLabel",   "muteMessagesLabel",
         "unmuteTimeLabel", "fragLimitLabel",   "timeLimitLabel",    "roundLimitLabel", "captureLimitLabel",
         "setRconPass",     "onlineServer1",    "onlineServer2",     "onlineServer3",   "gravityLabel",
         "botsLabel",       "teamKillWarn",     "teamKillKick",      "serverName",      "serverLocation",
         "serverHours",     "adminName",        "adminEmail",        "servMessTime",    "servMessWait",
         "ipAddress1",      "ipAddress2",       "ipAddress3",        "ipAddress4"});
    add("mainWindow", "QPlainTextEdit", {"servMessText"});
    add("mainWindow", "QCheckBox",
        {"isOnlineServer", "setGameSpy", "showInMRVServerList", "setDiffMapVersion", "enableAutoKick",
         "setAllowVoting", "setForceBalance", "setFriendlyFire", "setSpectateOwn", "setAllowCheating",
         "dropHealthPack", "enableRealism", "enableServMess", "leadMessEnabled"});
    add("mainWindow", "QComboBox", {"gameType"});
    add("mainWindow", "QTableView", {"availableMaps", "selectedMaps", "bannedList"});
    add("mainWindow", "QPushButton",
        {"addButton", "removeButton", "upButton", "downButton", "defaultButton", "refreshButton",
         "addIPButton", "removeIPButton", "launchButton", "networkDefaultsButton", "serverDefaultsButton",
         "gameDefaultsButton"});
    add("mainWindow", "QLabel", {"statusMessage", "serverNameLabel"});
    // The class is compared by its meta-object name, so the program's own widgets can stand here
    // beside Qt's as long as they carry that name.
    add("mainWindow", "Spinner", {"spinner"});
    add("mainWindow", "QAction",
        {"fileNewMenuItem", "fileOpenMenuItem", "fileRecentMenuItem", "fileSaveMenuItem",
         "fileSaveAsMenuItem", "prefsMenuItem", "quitMenuItem", "launchMenuItem", "stopMenuItem",
         "mapMenuItem", "talkMenuItem", "kickMenuItem", "banMenuItem", "checkUpdateMenuItem", "aboutMenuItem",
         "helpMenuItem", "websiteMenuItem", "donateMenuItem"});

    add("managementWindow", "QLabel",
        {"manServerName", "manServerStatus", "noOfPlayers", "manCurrentMap", "currentServMess"});
    add("managementWindow", "Spinner", {"manSpinner"});
    add("managementWindow", "QPushButton",
        {"manQuitButton", "mapSelectorButton", "manSetBotsButton", "manKickButton", "manBanButton",
         "consoleSendButton"});
    add("managementWindow", "QComboBox", {"mapSelector"});
    add("managementWindow", "QLineEdit", {"manSetBotsLabel", "consoleField"});
    add("managementWindow", "QTableView", {"playerTable"});
    add("managementWindow", "QPlainTextEdit", {"consoleOutput"});

    add("prefsPanel", "QLineEdit", {"gameFolder"});
    add("prefsPanel", "QLabel", {"gameFolderText"});
    add("prefsPanel", "QPushButton", {"browseButton"});
    add("prefsPanel", "QCheckBox", {"autoUpdateCheck"});

    add("aboutBox", "QLabel", {"appTitle", "versionString", "disclaimString", "iconLabel"});
    add("aboutBox", "QPushButton", {"websiteButton", "donateButton", "closeButton"});
}

void TestUi::controlsHaveTheirNames() {
    QFETCH(QString, windowName);
    QFETCH(QString, control);
    QFETCH(QString, className);
    QWidget* w = window(windowName);
    QVERIFY(w);
    // Searches for plain objects rather than widgets, because the menu actions in the table are no
    // widgets.
    const QList<QObject*> found = w->findChildren<QObject*>(control);
    // Exactly one: with two of the same name, a lookup by name would pick one of them and the
    // other would go unnoticed.
    QCOMPARE(found.size(), 1);
    // A subclass passes too, so a label may be a specialised one. On failure the message gives the
    // class that was found.
    QVERIFY2(found.first()->inherits(className.toLatin1().constData()),
             found.first()->metaObject()->className());
}

// The ranges are written out here, while the last column comes from a fresh settings object. A
// default changed in the settings is thereby tested against its slider without touching this
// table.
void TestUi::slidersHaveTheirRanges_data() {
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("defaultValue");
    const ServerSettings d;
    QTest::newRow("port") << "netPortSlider" << 1024 << 65535 << d.netPort;
    QTest::newRow("players") << "maxPlayersSlider" << 1 << 64 << d.maxPlayers;
    QTest::newRow("min ping") << "minPingSlider" << 0 << 999 << d.minPing;
    QTest::newRow("max ping") << "maxPingSlider" << 0 << 999 << d.maxPing;
    QTest::newRow("reconnect") << "maxReconnectSlider" << 0 << 99 << d.maxReconnect;
    QTest::newRow("join") << "joinTimeSlider" << 0 << 300 << d.joinTime;
    QTest::newRow("respawn") << "respawnTimeSlider" << 0 << 300 << d.respawnTime;
    QTest::newRow("spectate") << "spectateTimeSlider" << 0 << 3600 << d.spectateTime;
    QTest::newRow("kick") << "kickTimeSlider" << 0 << 3600 << d.kickTime;
    QTest::newRow("mute") << "muteMessagesSlider" << 0 << 20 << d.muteMessages;
    QTest::newRow("unmute") << "unmuteTimeSlider" << 0 << 300 << d.unmuteTime;
    QTest::newRow("frag") << "fragLimitSlider" << 0 << 500 << d.fragLimit;
    QTest::newRow("time") << "timeLimitSlider" << 0 << 300 << d.timeLimit;
    QTest::newRow("round") << "roundLimitSlider" << 0 << 100 << d.roundLimit;
    QTest::newRow("capture") << "captureLimitSlider" << 0 << 100 << d.captureLimit;
}

// Uses the shared main window and leaves each slider at its default value.
void TestUi::slidersHaveTheirRanges() {
    QFETCH(QString, slider);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, defaultValue);
    auto* s = main->findChild<QSlider*>(slider);
    QVERIFY(s);
    QCOMPARE(s->minimum(), minimum);
    QCOMPARE(s->maximum(), maximum);
    // A new configuration's value must fit, or showing it would clamp it silently.
    s->setValue(defaultValue);
    QCOMPARE(s->value(), defaultValue);
}

// Compares the complete list, so an added, missing or moved entry fails as well as a changed
// title.
void TestUi::gameTypesInOrder() {
    QComboBox* types = child<QComboBox>(*main, "gameType");
    QStringList titles;
    for (int i = 0; i < types->count(); ++i)
        titles.append(types->itemText(i));
    QCOMPARE(titles, (QStringList{"Free-For-All", "Team Match", "Round-Based Match", "Objective",
                                  "Tug of War", "Liberation"}));
}

void TestUi::mainWindowTitle() {
    QCOMPARE(main->windowTitle(), QStringLiteral("MORV Spearhead"));
}

void TestUi::menuShortcuts_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("shortcut");
    // The shortcuts are given as key combinations, not as Qt's standard keys, whose bindings
    // differ between platforms.
    QTest::newRow("new") << "fileNewMenuItem" << QKeySequence(Qt::CTRL | Qt::Key_N);
    QTest::newRow("open") << "fileOpenMenuItem" << QKeySequence(Qt::CTRL | Qt::Key_O);
    QTest::newRow("save") << "fileSaveMenuItem" << QKeySequence(Qt::CTRL | Qt::Key_S);
    QTest::newRow("save as") << "fileSaveAsMenuItem" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    QTest::newRow("quit") << "quitMenuItem" << QKeySequence(Qt::CTRL | Qt::Key_Q);
    // Save As has Ctrl+Shift+S; stopping takes the stop key of Linux development tools.
    QTest::newRow("stop") << "stopMenuItem" << QKeySequence(Qt::CTRL | Qt::Key_F2);
    QTest::newRow("preferences") << "prefsMenuItem" << QKeySequence(Qt::CTRL | Qt::Key_Comma);
}

void TestUi::menuShortcuts() {
    QFETCH(QString, action);
    QFETCH(QKeySequence, shortcut);
    auto* a = main->findChild<QAction*>(action);
    QVERIFY(a);
    QCOMPARE(a->shortcut(), shortcut);
}

void TestUi::tablesSelectWholeRowsWithoutEditing_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("available") << "availableMaps";
    QTest::newRow("selected") << "selectedMaps";
    QTest::newRow("banned") << "bannedList";
    QTest::newRow("players") << "playerTable";
}

void TestUi::tablesSelectWholeRowsWithoutEditing() {
    QFETCH(QString, table);
    // The table names no window: the main window is searched first, then the management window,
    // where the player table is.
    QTableView* view = main->findChild<QTableView*>(table);
    if (!view)
        view = management->findChild<QTableView*>(table);
    QVERIFY(view);
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    // With no edit trigger set, neither a double click nor typing opens an editor in a cell.
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestUi::consoleIsReadOnlyWithoutWrapping() {
    // The window chooses its fonts as it first shows.
    ManagementWindow shown;
    // This test has a window of its own to show, so the shared one keeps its state.
    shown.show();
    QPlainTextEdit* console = child<QPlainTextEdit>(shown, "consoleOutput");
    QVERIFY(console->isReadOnly());
    QCOMPARE(console->lineWrapMode(), QPlainTextEdit::NoWrap);
    // For Qt, 0 means no limit, so the console does not drop its oldest lines.
    QCOMPARE(console->maximumBlockCount(), 0);
    // Both are checked: the pitch as set on the font, and the style hint, which steers the choice
    // of a substitute when the named family is not installed.
    QVERIFY(console->font().fixedPitch());
    QCOMPARE(console->font().styleHint(), QFont::Monospace);
}

// Goes through both directions of the check box, which also leaves the shared window with the
// password hidden, as the test found it.
void TestUi::passwordShownOnRequest() {
    QLineEdit* password = child<QLineEdit>(*main, "setRconPass");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    child<QCheckBox>(*main, "showRconPass")->setChecked(true);
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    child<QCheckBox>(*main, "showRconPass")->setChecked(false);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
}

void TestUi::recentDocumentsHaveTheirSubmenu() {
    QAction* recent = child<QAction>(*main, "fileRecentMenuItem");
    QVERIFY(recent->menu());
    // The accessor and the action have to name the same menu object, since entries added through
    // one must show under the other.
    QCOMPARE(main->recentMenu(), recent->menu());
    QVERIFY(child<QMenu>(*main, "fileMenu")->actions().contains(recent));
}

void TestUi::managementMenusShareTheMainWindowsActions() {
    // The lists hold pointers, so equality means that both windows use the very same action
    // objects in the same order, not copies with equal texts.
    QCOMPARE(management->serverMenu()->actions(), main->serverActions());
    QCOMPARE(management->helpMenu()->actions(), main->helpActions());
    QCOMPARE(actionNames(main->serverActions()),
             (QStringList{"launchMenuItem", "stopMenuItem", "connectMenuItem", "mapMenuItem", "talkMenuItem",
                          "kickMenuItem", "banMenuItem", "historyMenuItem"}));
    QVERIFY(actionNames(main->helpActions()).contains("checkUpdateMenuItem"));
    // Disabling through the main window's object disables the management window's entry.
    child<QAction>(*main, "kickMenuItem")->setEnabled(false);
    // Both menus list the same actions in the same order, so the index found in the main window's
    // list also fits the management window's menu.
    QAction* shown = management->serverMenu()->actions().at(
        main->serverActions().indexOf(child<QAction>(*main, "kickMenuItem")));
    QVERIFY(!shown->isEnabled());
    // The action is shared with the other tests, so it is enabled again.
    child<QAction>(*main, "kickMenuItem")->setEnabled(true);
    // Building the menu bar again does not add a second set of menus.
    management->useActions(main->serverActions(), main->helpActions());
    // The set-up has already called useActions once. After this second call there still have to be
    // two menus, the server menu and the help menu, not four.
    QCOMPARE(child<QMenuBar>(*management, "menuBar")->actions().size(), 2);
}

void TestUi::managementWindowStaysOpenWhenTheUserClosesIt() {
    ManagementWindow window;
    int requests = 0;
    // Counts how often the window passes on the wish to close; what follows from it is up to the
    // receiver.
    connect(&window, &ManagementWindow::closeRequested, this, [&requests] { ++requests; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Closes through the native window, the way a window manager's close button does. The line
    // after it goes through the widget, whose close returns false when the request was refused.
    // Each way must raise the signal once, giving 2.
    window.windowHandle()->close();
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QCOMPARE(requests, 2);
    // Hiding from code is not a request to close, so it still works; that is how the program
    // itself puts the window away.
    window.hide();
    QVERIFY(!window.isVisible());
}

// Labels that show what the server or its players wrote (a player's name in a message, the map,
// the server's name) show it as it is: a name like "<b>x</b>" is no markup.
void TestUi::serverTextLabelsArePlainText_data() {
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("label");
    for (const char* label : {"serverNameLabel", "statusMessage"})
        QTest::addRow("%s", label) << "mainWindow" << label;
    for (const char* label :
         {"manServerName", "manServerStatus", "noOfPlayers", "manCurrentMap", "currentServMess"})
        QTest::addRow("%s", label) << "managementWindow" << label;
}

void TestUi::serverTextLabelsArePlainText() {
    QFETCH(QString, windowName);
    QFETCH(QString, label);
    QWidget* w = window(windowName);
    QVERIFY(w);
    auto* shown = w->findChild<QLabel*>(label);
    QVERIFY(shown);
    QCOMPARE(shown->textFormat(), Qt::PlainText);
    // Drawn on one line, the name takes the room of all its characters, tags included.
    const QString name = QStringLiteral("<b>x</b><img src=\"x.png\">");
    // The label belongs to a shared window: its text and its wrapping are noted here and put back
    // at the end.
    const QString before = shown->text();
    const bool wraps = shown->wordWrap();
    // A wrapping label may ask for less width than its text takes on one line, which would spoil
    // the comparison of widths below.
    shown->setWordWrap(false);
    shown->setText(name);
    if (auto* heading = qobject_cast<ElidedLabel*>(shown)) {
        // A heading is cut to its width, never asking for more; with room it shows every character.
        heading->resize(heading->fontMetrics().horizontalAdvance(name) + 40, heading->height());
        QCOMPARE(heading->shownText(), name);
    } else {
        // Read as markup, the name would draw little more than one "x" and a picture and ask for
        // far less width than its characters need. A size hint at least as wide as the full text
        // shows that the tags are drawn as characters.
        QVERIFY(shown->sizeHint().width() >= shown->fontMetrics().horizontalAdvance(name));
    }
    shown->setText(before);
    shown->setWordWrap(wraps);
}

// Keys are refused one at a time, not the text as a whole. In "abc99999999" the letters are
// refused, the first 9 is taken, and a second would make 99, which is above the most allowed, so
// "9" remains. Of "-3" only the sign is refused. "64" still goes in, and a field left empty ends
// as "0".
void TestUi::botsFieldTakesDigitsOnly_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letters") << "abc"
                             << "0";
    QTest::newRow("letters, then more than the game takes") << "abc99999999"
                                                            << "9";
    QTest::newRow("minus sign") << "-3"
                                << "3";
    QTest::newRow("in range") << "12"
                              << "12";
    QTest::newRow("the most") << "64"
                              << "64";
}

void TestUi::botsFieldTakesDigitsOnly() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QLineEdit* bots = child<QLineEdit>(*management, "manSetBotsLabel");
    bots->setText(QStringLiteral("2"));
    // Select and delete with a real key, so each row types into an empty field, whatever the row
    // before it left there.
    bots->selectAll();
    QTest::keyClick(bots, Qt::Key_Backspace);
    QTest::keyClicks(bots, typed);
    // Sent by hand, because no Return is pressed and the focus does not leave the field.
    // Afterwards the row with letters only, which typed nothing into the field, must read "0".
    Q_EMIT bots->editingFinished();
    QCOMPARE(bots->text(), shown);
}

void TestUi::spinnerStartsAndStops() {
    Spinner spinner;
    QVERIFY(!spinner.isSpinning());
    QVERIFY(spinner.isHidden());
    spinner.start();
    QVERIFY(spinner.isSpinning());
    QVERIFY(!spinner.isHidden());
    // A second start while spinning changes nothing, and starts are not counted: the single stop
    // below ends the spinning after two starts.
    spinner.start();
    QVERIFY(spinner.isSpinning());
    spinner.stop();
    QVERIFY(!spinner.isSpinning());
    QVERIFY(spinner.isHidden());
    // A hidden spinner keeps its place, so the status text beside it does not move.
    QVERIFY(spinner.sizePolicy().retainSizeWhenHidden());
}

void TestUi::spinnerShownWhenStoppedOnRequest() {
    Spinner spinner;
    // Takes effect at once on a spinner that is standing still, and the switch back at the end
    // hides it again just as directly.
    spinner.setHiddenWhenStopped(false);
    QVERIFY(!spinner.isHidden());
    spinner.start();
    spinner.stop();
    QVERIFY(!spinner.isSpinning());
    QVERIFY(!spinner.isHidden());
    spinner.setHiddenWhenStopped(true);
    QVERIFY(spinner.isHidden());
}

// Each alert takes one queued answer and gives that button's index: "Don't save" is number 2. An
// answer that matches no button gives 0, and so does an empty queue, as the third alert shows.
void TestUi::testDialogsAnswerFromTheQueue() {
    TestDialogs dialogs;
    const QStringList buttons{"Save", "Cancel", "Don't save"};
    dialogs.setNextAnswer("Don't save");
    dialogs.setNextAnswer("No such button");
    QCOMPARE(dialogs.alert("T1", "M1", buttons), 2);
    QCOMPARE(dialogs.alert("T2", "M2", buttons), 0);
    QCOMPARE(dialogs.alert("T3", "M3", buttons), 0);
    // Each alert is recorded, including those answered by default, so a test can check what the
    // user would have seen.
    QCOMPARE(dialogs.alertTitles(), (QStringList{"T1", "T2", "T3"}));
    QCOMPARE(dialogs.alerts.at(1).message, QStringLiteral("M2"));
    QCOMPARE(dialogs.alerts.at(2).buttons, buttons);
    QCOMPARE(dialogs.beeps, 0);
    dialogs.clear();
    QVERIFY(dialogs.alerts.isEmpty());
}

void TestUi::testDialogsRecordPanels() {
    TestDialogs dialogs;
    // One name is queued for three panels. The first takes it, and the other two return an empty
    // string, which stands for a cancelled panel.
    dialogs.setNextFileName("/games/moh");
    QCOMPARE(dialogs.chooseFolder("/start"), QStringLiteral("/games/moh"));
    QCOMPARE(dialogs.chooseFileToOpen("/docs", "mrvsrv"), QString());
    QCOMPARE(dialogs.chooseFileToSave("/docs", "Untitled.mrvsrv"), QString());
    // The starting folders of all three kinds of panel go into one list in the order of the calls;
    // suffixes and proposed names have lists of their own.
    QCOMPARE(dialogs.panelFolders, (QStringList{"/start", "/docs", "/docs"}));
    QCOMPARE(dialogs.openSuffixes, QStringList{"mrvsrv"});
    QCOMPARE(dialogs.proposedNames, QStringList{"Untitled.mrvsrv"});
    dialogs.clear();
    QVERIFY(dialogs.panelFolders.isEmpty() && dialogs.openSuffixes.isEmpty() &&
            dialogs.proposedNames.isEmpty());
}

void TestUi::alertWithHelpOpensTheHelpPage() {
    TestDialogs dialogs;
    dialogs.setNextAnswer("Online help");
    // Choosing the help button, index 1, also opens the topic's page. The double records the
    // address instead of starting a browser.
    QCOMPARE(dialogs.alertWithHelp("T", "M", {"OK", "Online help"}, HelpTopic::General), 1);
    QCOMPARE(dialogs.beeps, 1);
    QCOMPARE(dialogs.openedUrls, QList<QUrl>{helpPageUrl(HelpTopic::General)});
    // The queue is empty now, so this alert ends on button 0, and the number of opened pages has
    // to stay at 1.
    QCOMPARE(dialogs.alertWithHelp("T", "M", {"OK", "Online help"}, HelpTopic::General), 0);
    QCOMPARE(dialogs.openedUrls.size(), 1);
}

// The index is the button's place in the list, which must not change however the box was ended.
// The entries in angle brackets are no titles: they tell the test to press a key or close the box.
void TestUi::alertKeepsTheButtonOrder_data() {
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("index");
    QTest::newRow("one button") << QStringList{"OK"} << "OK" << 0;
    QTest::newRow("default") << QStringList{"Save", "Cancel", "Don't save"} << "Save" << 0;
    QTest::newRow("alternate") << QStringList{"Save", "Cancel", "Don't save"} << "Cancel" << 1;
    QTest::newRow("other") << QStringList{"Save", "Cancel", "Don't save"} << "Don't save" << 2;
    // Escape and closing count as "Cancel" wherever it stands: index 1 of two buttons here, index
    // 2 of three in the rows below.
    QTest::newRow("escape is cancel") << QStringList{"Quit", "Cancel"} << "<escape>" << 1;
    QTest::newRow("escape is the save question's cancel")
        << QStringList{"Yes", "No", "Cancel"} << "<escape>" << 2;
    QTest::newRow("closing is cancel") << QStringList{"Yes", "No", "Cancel"} << "<close>" << 2;
    // Return presses the first button, also when that is "Cancel"; the help button is not reached
    // this way.
    QTest::newRow("enter is the default") << QStringList{"Launch", "Online help"} << "<enter>" << 0;
    QTest::newRow("enter is not the help") << QStringList{"Cancel", "Online help"} << "<enter>" << 0;
    QTest::newRow("enter answers yes") << QStringList{"Yes", "No", "Online help"} << "<enter>" << 0;
}

// The two enumerations travel through the table as plain numbers and are turned back where they
// are used.
void TestUi::alertIconFollowsItsKind_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("windowTitle");
    QTest::newRow("a problem") << int(AlertKind::Warning) << int(QMessageBox::Warning) << "Morvane: Problem";
    QTest::newRow("a success") << int(AlertKind::Information) << int(QMessageBox::Information) << "Morvane";
    QTest::newRow("a question") << int(AlertKind::Question) << int(QMessageBox::Question)
                                << "Morvane: Question";
}

// The icon and the short window title follow the kind; the headline and the message are the
// alert's own, in the box, not in its title bar.
void TestUi::alertIconFollowsItsKind() {
    QFETCH(int, kind);
    QFETCH(int, icon);
    QFETCH(QString, windowTitle);
    // No icon has this value, so a box that was never answered cannot pass the comparison.
    int shown = -1;
    QStringList texts;
    // Set up before the call to alert, which blocks until this answer ends the box. The local
    // variables captured by reference are therefore still there when it runs.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        shown = int(box->icon());
        // Read while the box is open, since it is gone once alert has returned. The three texts
        // are the title bar, the headline and the message, in that order.
        texts = QStringList{box->windowTitle(), box->text(), box->informativeText()};
        box->defaultButton()->click();
    });
    QtDialogs dialogs;
    const QString headline =
        QStringLiteral("The dedicated server could not be started: the file is not a program");
    dialogs.alert(headline, "Your mohaas_server is now executable.", {"OK"}, AlertKind(kind));
    QCOMPARE(shown, icon);
    QCOMPARE(texts, (QStringList{windowTitle, headline, "Your mohaas_server is now executable."}));
    // Asking is a question unless said otherwise.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        shown = int(box->icon());
        box->defaultButton()->click();
    });
    // The default button is the first one, so clicking it must come back as the first answer.
    QCOMPARE(
        dialogs.ask("Server configuration changed", "Would you like to save your changes?", {"Yes", "No"}),
        Answer::First);
    QCOMPARE(shown, int(QMessageBox::Question));
}

void TestUi::alertKeepsTheButtonOrder() {
    QFETCH(QStringList, buttons);
    QFETCH(QString, press);
    QFETCH(int, index);
    QStringList shownOrder;
    QString shownTitle;
    QString shownMessage;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        // The headline stands in the box; the title bar has a short title of its own.
        shownTitle = box->text();
        shownMessage = box->informativeText();
        // The buttons as laid out on screen, left to right.
        QList<QAbstractButton*> laidOut = box->buttons();
        // The list the box returns need not be in the order shown, as a button box may arrange
        // buttons by their roles. Sorting by the position on screen gives the order the user sees.
        std::sort(laidOut.begin(), laidOut.end(), [](QAbstractButton* a, QAbstractButton* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (QAbstractButton* b : laidOut)
            shownOrder.append(b->text());
        // The first title given to the alert is the default button, whatever it says.
        QCOMPARE(box->defaultButton(), buttonTitled(box, buttons.first()));
        if (press == "<escape>")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (press == "<close>")
            box->close();
        else if (press == "<enter>")
            // Where a real key goes: the widget with the focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, Qt::Key_Return);
        else
            buttonTitled(box, press)->click();
    });
    QtDialogs dialogs;
    // The answer set up above runs inside this call, so the three values compared afterwards are
    // filled when it returns.
    QCOMPARE(dialogs.alert("Server already running", "Stop it first.", buttons), index);
    QCOMPARE(shownTitle, QStringLiteral("Server already running"));
    QCOMPARE(shownMessage, QStringLiteral("Stop it first."));
    QCOMPARE(shownOrder, buttons);
}

void TestUi::folderPanelChoosesFolders() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The folder has to exist, because a panel in directory mode does not accept a name that is
    // not there.
    QVERIFY(QDir(home.path()).mkpath("MOHAA"));
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QString openedAt;
    whenModal<QFileDialog>([&](QFileDialog* panel) {
        mode = panel->fileMode();
        openedAt = panel->directory().absolutePath();
        panel->selectFile(home.filePath("MOHAA"));
        // The file dialog declares accept as protected while its base class has it public. The
        // call is virtual, so it still runs the file dialog's own version with its checks.
        static_cast<QDialog*>(panel)->accept();
    });
    QtDialogs dialogs;
    const QString chosen = dialogs.chooseFolder(home.path());
    QCOMPARE(mode, QFileDialog::Directory);
    QCOMPARE(openedAt, QDir(home.path()).absolutePath());
    // Both paths pass through QDir, so a trailing slash or a similar difference in writing does
    // not matter.
    QCOMPARE(QDir(chosen).absolutePath(), QDir(home.filePath("MOHAA")).absolutePath());
}

void TestUi::panelWithoutAFolderOpensAtHome() {
    QString openedAt;
    whenModal<QFileDialog>([&](QFileDialog* panel) {
        openedAt = panel->directory().absolutePath();
        panel->reject();
    });
    QtDialogs dialogs;
    // An empty starting folder must open the panel at the user's home. Rejecting it gives an empty
    // path, the sign for "nothing chosen".
    QVERIFY(dialogs.chooseFileToOpen(QString(), "mrvsrv").isEmpty());
    QCOMPARE(openedAt, QDir::home().absolutePath());
}

void TestUi::openPanelShowsDocumentsOnly() {
    QTemporaryDir home;
    // An empty file is enough, but it must exist: the panel asks for an existing file and refuses
    // other names.
    QFile document(home.filePath("clan.mrvsrv"));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.close();
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    whenModal<QFileDialog>([&](QFileDialog* panel) {
        filters = panel->nameFilters();
        mode = panel->fileMode();
        panel->selectFile(home.filePath("clan.mrvsrv"));
        static_cast<QDialog*>(panel)->accept();
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.chooseFileToOpen(home.path(), "mrvsrv"), home.filePath("clan.mrvsrv"));
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QCOMPARE(filters.size(), 1);
    // Only the pattern at the end is compared; the words before it may change freely.
    QVERIFY2(filters.first().endsWith("(*.mrvsrv)"), qPrintable(filters.first()));
}

void TestUi::savePanelAddsTheExtension() {
    QTemporaryDir home;
    QString proposed;
    // Starts at the opposite of what is expected, so the comparison fails if the panel was never
    // looked at.
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    whenModal<QFileDialog>([&](QFileDialog* panel) {
        acceptMode = panel->acceptMode();
        // Before anything is typed, the panel's selection is the proposed name inside the starting
        // folder.
        proposed = panel->selectedFiles().value(0);
        // Typed without an extension; the returned path must end in ".mrvsrv" all the same.
        panel->selectFile(home.filePath("weekend"));
        static_cast<QDialog*>(panel)->accept();
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.chooseFileToSave(home.path(), "Untitled.mrvsrv"), home.filePath("weekend.mrvsrv"));
    QCOMPARE(acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(proposed, home.filePath("Untitled.mrvsrv"));
}

void TestUi::cancelledPanelGivesNothing() {
    QTemporaryDir home;
    whenModal<QFileDialog>([](QFileDialog* panel) { panel->reject(); });
    QtDialogs dialogs;
    QCOMPARE(dialogs.chooseFileToSave(home.path(), "Untitled.mrvsrv"), QString());
}

void TestUi::applicationIconIsSet() {
    // One plain colour, so the pixel in the middle is enough to tell this image from another icon.
    QImage image(128, 128, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ApplicationIcon::setApplicationIcon(image);
    const QImage shown = QGuiApplication::windowIcon().pixmap(128, 128).toImage();
    QCOMPARE(shown.size(), QSize(128, 128));
    QCOMPARE(shown.pixelColor(64, 64), QColor(Qt::red));
}

void TestUi::launcherCountSkippedWithoutBus() {
    // main() removed every way to reach a session bus before the application was made.
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
    // There is no result to compare. The test is that both calls, with a count and with none,
    // return normally when there is no bus.
    ApplicationIcon::sendLauncherCount(3);
    ApplicationIcon::sendLauncherCount(0);
}

// A count of 0 is still sent, but with the badge marked as not visible. The second column is text
// because it is searched for in the monitor's printed output.
void TestUi::launcherCountReachesTheBus_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("visible");
    QTest::newRow("players") << 7 << "true";
    QTest::newRow("nobody") << 0 << "false";
}

void TestUi::launcherCountReachesTheBus() {
    QFETCH(int, count);
    QFETCH(QString, visible);
    QTemporaryDir home;
    QProcess daemon;
    // A bus for this test alone, as main() took the session bus away. The daemon prints its
    // address on standard output.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!daemon.waitForStarted(5000))
        QSKIP("dbus-daemon is not installed");
    // Ends early if the daemon dies; the address read next is then empty, and the check of its
    // prefix reports that.
    QTRY_VERIFY_WITH_TIMEOUT(daemon.canReadLine() || daemon.state() != QProcess::Running, 5000);
    const QString address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
    QVERIFY2(address.startsWith("unix:"), qPrintable(address));

    QProcess monitor;
    // The filter lets only the launcher interface's signals through, so other traffic on the bus
    // does not get into the output searched below.
    monitor.start("dbus-monitor",
                  {"--address", address, "type='signal',interface='com.canonical.Unity.LauncherEntry'"});
    QVERIFY(monitor.waitForStarted(5000));
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, "launcherTest");
        QVERIFY(bus.isConnected());
        // The monitor subscribes asynchronously: send until it has seen one signal.
        QByteArray seen;
        // The macro evaluates the whole comma expression at each try: send the signal, collect
        // what the monitor has printed so far, look for the signal's name. The signal may
        // therefore be sent several times, which does no harm as each carries the same count.
        QTRY_VERIFY_WITH_TIMEOUT((ApplicationIcon::sendLauncherCountOn(bus, count),
                                  seen += monitor.readAllStandardOutput(), seen.contains("member=Update")),
                                 10000);
        // The monitor's output arrives in pieces, so the header line can be there before the
        // properties. This waits for the rest without sending again.
        QTRY_VERIFY_WITH_TIMEOUT((seen += monitor.readAllStandardOutput(), seen.contains("count-visible")),
                                 5000);
        const QString text = QString::fromUtf8(seen);
        QVERIFY2(text.contains(QStringLiteral("path=/com/canonical/unity/launcherentry/")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("string \"application://morvane.desktop\"")), qPrintable(text));
        // Follows the layout in which the monitor prints a property: the name on one line and the
        // value with its type on the next. For the row with seven players the second line must end
        // in "int64 7", so the count has to be sent as a 64-bit number.
        QVERIFY2(text.contains(
                     QStringLiteral("string \"count\"\n         variant             int64 %1").arg(count)),
                 qPrintable(text));
        QVERIFY2(
            text.contains(QStringLiteral("string \"count-visible\"\n         variant             boolean %1")
                              .arg(visible)),
            qPrintable(text));
    }
    // Closed only after the block above has ended and its connection handle is gone.
    QDBusConnection::disconnectFromBus("launcherTest");
    monitor.kill();
    monitor.waitForFinished();
    daemon.kill();
    daemon.waitForFinished();
}

void TestUi::windowsDrawTheirForms() {
    // Each window renders at a usable size; with MORVANE_UI_SHOTS set the pictures are kept for
    // a look at the layout.
    const QString shots = qEnvironmentVariable("MORVANE_UI_SHOTS");
    for (QWidget* w :
         std::initializer_list<QWidget*>{main.get(), management.get(), prefs.get(), about.get()}) {
        w->show();
        // Waits until the window is on screen, because the layout has its final sizes only then.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QPixmap picture = w->grab();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() >= w->minimumSizeHint().width());
        if (!shots.isEmpty())
            QVERIFY(picture.save(QDir(shots).filePath(w->objectName() + ".png")));
        // The picture taken above shows the first tab, so this loop starts at tab 1 and adds a
        // numbered picture for each further one.
        if (w == main.get() && !shots.isEmpty()) {
            for (int tab = 1; tab < child<QTabWidget>(*main, "settingsTabs")->count(); ++tab) {
                child<QTabWidget>(*main, "settingsTabs")->setCurrentIndex(tab);
                QVERIFY(
                    main->grab().save(QDir(shots).filePath(QStringLiteral("mainWindow-%1.png").arg(tab))));
            }
            // The main window is shared, so it goes back to its first tab, and it is hidden again
            // below like the others.
            child<QTabWidget>(*main, "settingsTabs")->setCurrentIndex(0);
        }
        w->hide();
    }
}

void TestUi::gameFolderLabelCaptionsItsField() {
    // The label reports the folder check, so it reads as the field's caption: above it, and
    // its buddy.
    prefs->show();
    QVERIFY(QTest::qWaitForWindowExposed(prefs.get()));
    QLabel* label = child<QLabel>(*prefs, "gameFolderText");
    QLineEdit* field = child<QLineEdit>(*prefs, "gameFolder");
    // A fixed text, so the label's size does not depend on what the last folder check wrote into
    // it.
    label->setText(QStringLiteral("Medal of Honor game folder:"));
    QCOMPARE(label->buddy(), field);
    // Both edges are mapped into the panel's coordinates, since label and field may sit in
    // different containers. The caption's lower edge must lie above the field's upper edge.
    QVERIFY(label->mapTo(prefs.get(), label->rect().bottomLeft()).y() <
            field->mapTo(prefs.get(), field->rect().topLeft()).y());
    prefs->hide();
}

// The second column holds the letters the menu bar uses, in lower case because the free letters
// are looked up that way. A menu with a new mnemonic needs its letter added here; a window without
// menus has none.
void TestUi::keyboardReachesEveryControl_data() {
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("menuLetters");
    QTest::newRow("settings window") << "mainWindow"
                                     << "fsh";
    QTest::newRow("management window") << "managementWindow"
                                       << "sh";
    QTest::newRow("preferences") << "prefsPanel"
                                 << "";
}

void TestUi::keyboardReachesEveryControl() {
    QFETCH(QString, windowName);
    QFETCH(QString, menuLetters);
    QWidget* w = window(windowName);
    QVERIFY(w);
    // Every field's caption names its field, sliders included through their text fields. A
    // caption is named after its control: "xCaption" for the field or the slider "xSlider".
    const auto captioned = [w](const QLabel& label) -> QWidget* {
        // Removes the seven letters of "Caption". The loop below tests the name's ending first,
        // and the lambda is reached only when that holds.
        const QString base = label.objectName().chopped(7);
        QWidget* control = w->findChild<QWidget*>(base);
        return control ? control : w->findChild<QSlider*>(base + QLatin1String("Slider"));
    };
    for (QLabel* label : w->findChildren<QLabel*>())
        if (label->objectName().endsWith(QLatin1String("Caption")) && label->text().endsWith(u':') &&
            captioned(*label) && !qobject_cast<QLabel*>(captioned(*label)))
            QVERIFY2(label->buddy(), qPrintable(label->objectName()));
    // A slider that took the Tab key would add a second stop for a value that its text field
    // already gives the keyboard.
    for (QSlider* slider : w->findChildren<QSlider*>())
        QVERIFY2(!(slider->focusPolicy() & Qt::TabFocus), qPrintable(slider->objectName()));
    // A tab page's scrolling is no stop of its own between two fields.
    for (PageScrollArea* page : w->findChildren<PageScrollArea*>())
        QVERIFY2(!(page->focusPolicy() & Qt::TabFocus), qPrintable(page->objectName()));
    // The controls shown together have a mnemonic each, no two alike, none of the menu bar's.
    const auto lettersOf = [](const QList<QWidget*>& controls, QSet<QChar>& used, QStringList& problems) {
        // Pairs each control with the text that carries its mnemonic. Labels count only when they
        // have a buddy, since otherwise the letter would lead nowhere. Buttons without text and
        // Qt's own inner buttons, named "qt_...", are left out.
        QList<QPair<QWidget*, QString>> texts;
        for (QWidget* control : controls) {
            // The game folder's caption reports the folder check in the program's own words.
            if (control->objectName() == QLatin1String("gameFolderText"))
                continue;
            if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy())
                texts.append({control, label->text()});
            else if (auto* button = qobject_cast<QAbstractButton*>(control);
                     button && !button->text().isEmpty() &&
                     !button->objectName().startsWith(QLatin1String("qt_")))
                texts.append({control, button->text()});
        }
        // This pass has to finish before the next one starts: whether a control still had a free
        // letter can be told only when the letters of all its neighbours are known. The set
        // belongs to the caller and keeps what is added here.
        for (const auto& [control, text] : texts) {
            const QChar letter = KeyboardAccess::mnemonicOf(text);
            if (!letter.isNull() && used.contains(letter))
                problems.append(control->objectName() + QStringLiteral(": ") + letter +
                                QStringLiteral(" again"));
            used.insert(letter);
        }
        // A check box goes without only where every letter of it is taken already.
        for (const auto& [control, text] : texts) {
            // Looks for a letter in the control's text that nobody has taken yet. Only ASCII
            // letters count, so an accented letter is not held to be a free one.
            const bool lettersLeft = std::any_of(text.begin(), text.end(), [&used](QChar c) {
                return c.isLetter() && c.unicode() < 128 && !used.contains(c.toLower());
            });
            // Anything but a check box must have a mnemonic in any case. A check box is reported
            // only if one of its letters was still free.
            if (KeyboardAccess::mnemonicOf(text).isNull() &&
                (!qobject_cast<QCheckBox*>(control) || lettersLeft))
                problems.append(control->objectName() + QStringLiteral(": none"));
        }
    };
    // Starts with the menu bar's letters and then gathers those of the controls outside the tabs
    // and of the tab titles, all of which can be reached whichever page is open.
    QSet<QChar> windowLetters;
    for (const QChar letter : menuLetters)
        windowLetters.insert(letter);
    QStringList problems;
    QList<QWidget*> windowControls;
    auto* tabs = w->findChild<QTabWidget*>();
    for (QWidget* control : w->findChildren<QWidget*>()) {
        // True for a control that lies on any of the tab pages. In a window without tabs the loop
        // does not run, so every control counts as belonging to the window itself.
        bool onPage = false;
        for (int page = 0; tabs && page < tabs->count(); ++page)
            onPage = onPage || tabs->widget(page)->isAncestorOf(control);
        if (!onPage)
            windowControls.append(control);
    }
    lettersOf(windowControls, windowLetters, problems);
    // All tab titles are gone through before any page is checked, because a page's letters must
    // differ from every tab's, not just from its own.
    for (int page = 0; tabs && page < tabs->count(); ++page) {
        const QChar letter = KeyboardAccess::mnemonicOf(tabs->tabText(page));
        QVERIFY2(!letter.isNull() && !windowLetters.contains(letter), qPrintable(tabs->tabText(page)));
        windowLetters.insert(letter);
    }
    for (int page = 0; tabs && page < tabs->count(); ++page) {
        // A fresh copy for each page. Only one page shows at a time, so two pages may use the same
        // letter, but none may repeat one of the window's.
        QSet<QChar> pageLetters = windowLetters;
        lettersOf(tabs->widget(page)->findChildren<QWidget*>(), pageLetters, problems);
    }
    // The clashes and gaps were collected on the way, so one failure lists all of them.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void TestUi::statusColoursFollowThePalette() {
    // The palette belongs to the whole application, so it is saved here and put back after the
    // loop for the tests that follow.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    QWidget window;
    auto* label = new QLabel(&window);
    // Reads both palettes anew at each call, so the same expression serves before and after the
    // change to dark.
    const auto contrast = [&] {
        return contrastRatio(label->palette().color(QPalette::WindowText),
                             window.palette().color(QPalette::Window));
    };
    for (const QColor& named : {QColor(Qt::black), QColor(Qt::red), QColor(Qt::blue)}) {
        // Each colour starts from the original palette, since the round before it ended in the
        // dark one.
        QApplication::setPalette(before);
        setColouredText(*label, QStringLiteral("The server is not running."), named);
        QVERIFY(contrast() >= minimumStatusContrast);
        // The desktop turns dark while the text is shown.
        QApplication::setPalette(dark);
        // Lets the widgets handle the palette change before the contrast is measured again.
        QCoreApplication::processEvents();
        QVERIFY2(contrast() >= minimumStatusContrast, qPrintable(named.name()));
        // Black stands for ordinary text here: under the dark palette it must become the palette's
        // own text colour, not merely some lighter shade.
        if (named == QColor(Qt::black))
            QCOMPARE(label->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
        // The label remembers the colour it was asked to show, not the shade derived for the
        // present background, so a later palette can start from the original again.
        QCOMPARE(label->property("statusColour").value<QColor>(), named);
    }
    QApplication::setPalette(before);
    // Pure red and blue already readable on white stay as they are; on black both get lighter.
    QCOMPARE(readableColour(Qt::blue, Qt::white), QColor(Qt::blue));
    // On white, red has to come out darker than pure red, while blue is returned unchanged.
    QVERIFY(readableColour(Qt::red, Qt::white).lightness() < QColor(Qt::red).lightness());
    QVERIFY(readableColour(Qt::blue, Qt::black).lightness() > QColor(Qt::blue).lightness());
    QVERIFY(contrastRatio(readableColour(Qt::blue, Qt::black), Qt::black) >= minimumStatusContrast);
    // The largest ratio there is under the usual contrast formula: (1 + 0.05) / (0 + 0.05) = 21.
    QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
}

void TestUi::desktopGetsTheIcons() {
    QTemporaryDir prefix;
    QProcess install;
    // Runs CMake's own install step on the finished build tree, limited to one component and aimed
    // at a temporary folder. What is checked is thus what a package would contain, and the
    // system's folders stay untouched. The two macros have to come from the build.
    install.start(QStringLiteral(MORVANE_CMAKE),
                  {QStringLiteral("--install"), QStringLiteral(MORVANE_BUILD_DIR), QStringLiteral("--prefix"),
                   prefix.path(), QStringLiteral("--component"), QStringLiteral("desktop")});
    QVERIFY(install.waitForFinished(60000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    const QDir share(prefix.filePath(QStringLiteral("share")));
    // The launcher entry's icon and the document type's, one picture for each size.
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        // Both places take the same number, so 16 gives "icons/hicolor/16x16/".
        const QString folder = QStringLiteral("icons/hicolor/%1x%1/").arg(size);
        for (const QString& name :
             {QStringLiteral("apps/morvane.png"), QStringLiteral("mimetypes/application-x-mrvsrv.png")}) {
            const QImage picture(share.filePath(folder + name));
            // A missing or unreadable file gives a null image of size 0 by 0, so this check
            // catches that as well as a wrong size, and names the file.
            QVERIFY2(picture.size() == QSize(size, size), qPrintable(folder + name));
            QVERIFY(picture.hasAlphaChannel());
        }
    }
    QFile desktop(share.filePath(QStringLiteral("applications/morvane.desktop")));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    // The line breaks on both sides make the whole line match, so a longer icon name or another
    // key ending in "Icon" does not pass.
    QVERIFY(desktop.readAll().contains("\nIcon=morvane\n"));
    QFile mime(share.filePath(QStringLiteral("mime/packages/morvane.xml")));
    QVERIFY(mime.open(QIODevice::ReadOnly));
    const QByteArray type = mime.readAll();
    QVERIFY(type.contains("<glob pattern=\"*.mrvsrv\"/>"));
    // This name must equal that of the pictures checked above under "mimetypes", or the desktop
    // would not find them for the document type.
    QVERIFY(type.contains("<icon name=\"application-x-mrvsrv\"/>"));
}

// The manual page, the HTML manual where the program looks for it beside its own folder, and the
// software centres' description, which AppStream's own check accepts.
void TestUi::helpIsInstalledForOfflineUse() {
    // Both components go into the same temporary folder, as they would on a real system.
    QTemporaryDir prefix;
    for (const char* component : {"help", "desktop"}) {
        QProcess install;
        install.start(QStringLiteral(MORVANE_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(MORVANE_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix.path(), QStringLiteral("--component"),
                       QString::fromLatin1(component)});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    }
    const QDir share(prefix.filePath(QStringLiteral("share")));
    QFile manual(share.filePath(QStringLiteral("morvane/help/morvane.html")));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    // Looks for one anchor inside the manual, which shows that the page has its content and that
    // links to this section have a target.
    QVERIFY(manual.readAll().contains("id=\"ban-list\""));
    // The desktop program's page and the server program's, each with its own first option.
    for (const char* name : {"morvane.1", "morvane-server.1"}) {
        QFile page(share.filePath(QStringLiteral("man/man1/") + QString::fromLatin1(name)));
        QVERIFY2(page.open(QIODevice::ReadOnly), name);
        // The escaped string is the three characters that open a comment line in a manual page's
        // source.
        QVERIFY(page.readAll().startsWith(".\\\""));

        const QString man = QStandardPaths::findExecutable(QStringLiteral("man"));
        // Without the man program only the rendering is left out; the files of both pages are
        // still checked.
        if (man.isEmpty())
            continue;
        QProcess render;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A fixed width, so that line breaks in the output do not depend on the terminal the test
        // runs in.
        environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        render.setProcessEnvironment(environment);
        render.start(man, {QStringLiteral("--warnings"), QStringLiteral("-l"), page.fileName()});
        QVERIFY(render.waitForFinished(60000));
        // With warnings switched on, man writes formatting problems to its error output, often
        // while still ending with 0. Any output there therefore counts as a failure.
        const QByteArray complaints = render.readAllStandardError();
        QVERIFY2(render.exitCode() == 0 && complaints.isEmpty(), complaints.constData());
        const QByteArray shown = render.readAllStandardOutput();
        // The option that must appear differs between the two programs; the other words in the
        // list below are expected in both pages.
        const char* const run = qstrcmp(name, "morvane.1") == 0 ? "--headless" : "--game-folder";
        for (const char* section : {"SYNOPSIS", run, "--status-file", "--history", "EXIT STATUS"})
            QVERIFY2(shown.contains(section), section);
    }

    const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    // Comes last in this test, so the manual and both pages have been checked by the time it can
    // be skipped.
    if (appstream.isEmpty())
        QSKIP("appstreamcli is not installed");
    QProcess validate;
    // Joins both output channels, so the failure message contains whatever the validator printed
    // on either. It runs without the network, so the links in the description are not fetched.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(appstream,
                   {QStringLiteral("validate"), QStringLiteral("--no-net"),
                    share.filePath(QStringLiteral("metainfo/example.morvane.Morvane.metainfo.xml"))});
    QVERIFY(validate.waitForFinished(60000));
    // A process that crashed has no meaningful exit code, so the way it ended is checked as well.
    QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0,
             validate.readAll().constData());
}

void TestUi::windowsAreKeptOnTheScreen_data() {
    QTest::addColumn<QRect>("before");
    QTest::addColumn<QSize>("least");
    QTest::addColumn<QRect>("after");
    // The room inside the available area that leaves space for the decorations a window manager
    // has not yet drawn: a title bar above, thin borders around.
    const QWidget unframed;
    const QMargins decorations = decorationReserve(unframed);
    QVERIFY(decorations.top() >= QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry().marginsRemoved(decorations);
    // All the rectangles below are relative to this corner, so the rows hold for any screen size
    // and for a panel on any edge.
    const QPoint o = screen.topLeft();
    QTest::newRow("fits: stays") << QRect(o + QPoint(50, 40), QSize(300, 200)) << QSize(100, 100)
                                 << QRect(o + QPoint(50, 40), QSize(300, 200));
    // Only the position changes. With a usable area of 1000 by 800, the window at (900, 750) with
    // size 300 by 200 goes to (700, 600), where its right and lower edges just touch the area's.
    QTest::newRow("hangs over the corner: moved back")
        << QRect(o + QPoint(screen.width() - 100, screen.height() - 50), QSize(300, 200)) << QSize(100, 100)
        << QRect(o + QPoint(screen.width() - 300, screen.height() - 200), QSize(300, 200));
    QTest::newRow("title bar above the screen: moved down")
        << QRect(o - QPoint(0, decorations.top()), QSize(300, 200)) << QSize(100, 100)
        << QRect(o, QSize(300, 200));
    QTest::newRow("larger than the screen: shrunk onto it")
        << QRect(o + QPoint(20, 20), screen.size() + QSize(400, 300)) << QSize(100, 100) << screen;
    // The minimum height wins over the screen: asked for 300 too many, the window shrinks only to
    // the 100 too many it needs. Its top stays at the corner, so what hangs over does so at the
    // bottom and the title bar can be reached.
    QTest::newRow("needs more than the screen: no smaller than it must be")
        << QRect(o, screen.size() + QSize(0, 300)) << QSize(100, screen.height() + 100)
        << QRect(o, QSize(screen.width(), screen.height() + 100));
}

void TestUi::windowsAreKeptOnTheScreen() {
    QFETCH(QRect, before);
    QFETCH(QSize, least);
    QFETCH(QRect, after);
    QWidget window;
    // Set before the geometry, because a widget's size is held to its minimum and the last row
    // depends on that limit.
    window.setMinimumSize(least);
    // Setting a geometry marks the widget as placed by the program; the resize further down does
    // not, and that is the difference the second half tests.
    window.setGeometry(before);
    keepOnScreen(window);
    QCOMPARE(window.geometry(), after);

    // A window the program has not placed is left where the window manager puts it; only its
    // size is kept within the screen.
    QWidget unplaced;
    unplaced.setMinimumSize(least);
    unplaced.resize(before.size());
    keepOnScreen(unplaced);
    QVERIFY(!unplaced.testAttribute(Qt::WA_Moved));
    QCOMPARE(unplaced.size(), after.size());
}

// Placed before its decorations were known, a window is looked at again once it is framed: framed
// with its title bar above the screen, it is brought back whole, once.
void TestUi::windowFramedOffTheScreenIsFittedAgain() {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.resize(300, 200);
    // Called before the window is shown, when the platform cannot yet tell the size of the frame.
    keepOnScreen(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Some platforms, the offscreen one among them, draw no frame, and then there is nothing to
    // fit again.
    if (window.windowHandle()->frameMargins().isNull())
        QSKIP("the platform frames no window");
    window.move(available.topLeft() - QPoint(0, 40));
    // The window system reports moves and frames later, through events, so the check is repeated
    // until the whole frame is inside.
    QTRY_VERIFY(available.contains(window.frameGeometry()));
    QCOMPARE(window.frameGeometry().top(), available.top());
    // Once only: a later place of the user's own is left alone.
    window.move(available.topLeft() - QPoint(0, 40));
    QCoreApplication::processEvents();
    QVERIFY(window.frameGeometry().top() < available.top());
}

int main(int argc, char** argv) {
    // No session bus may be found, so the launcher count has nothing to reach.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The session bus can also be found through the X display, so this goes as well. Both have to
    // be gone before the application is made. Without a display variable Qt's X11 plugin cannot
    // start, so the run needs another platform plugin.
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    // Made after the application object and so destroyed before it, as widgets must not outlive
    // the application.
    TestUi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_ui.moc"

// Goes through the four ways the set-up work can be started; in each the counter must end at
// exactly 1.
void TestUi::setUpWaitsForTheFirstShow() {
    // Hidden: the work waits for the first show, and runs once, however often the widget shows.
    {
        QWidget widget;
        int runs = 0;
        OnFirstShow setUp(widget, [&runs] { ++runs; });
        // Running the event loop shows that creating the object has not queued the work for later.
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
        widget.show();
        // Checked without processing events in between: the work has to be done by the time show
        // returns.
        QCOMPARE(runs, 1);
        widget.hide();
        widget.show();
        QCOMPARE(runs, 1);
    }
    // Asked for before the widget shows: at once, and not again when it shows.
    {
        QWidget widget;
        int runs = 0;
        OnFirstShow setUp(widget, [&runs] { ++runs; });
        // The second call finds the work done and does nothing, and neither does the show that
        // follows.
        setUp.runNow();
        setUp.runNow();
        QCOMPARE(runs, 1);
        widget.show();
        QCOMPARE(runs, 1);
    }
    // A widget that shows already has its work done at once.
    {
        QWidget widget;
        widget.show();
        int runs = 0;
        // The widget's first show is already over, so waiting for one would mean waiting for ever;
        // the constructor itself has to run the work.
        OnFirstShow setUp(widget, [&runs] { ++runs; });
        QCOMPARE(runs, 1);
    }
    // Work that shows the widget itself runs once.
    {
        QWidget widget;
        int runs = 0;
        // The work triggers the very event it is tied to. It must count as done before it starts,
        // since a mark set only afterwards would let the show inside it run it a second time.
        OnFirstShow setUp(widget, [&] {
            ++runs;
            widget.show();
        });
        setUp.runNow();
        QCOMPARE(runs, 1);
        QVERIFY(widget.isVisible());
    }
}
