#include "ui/ManagementWindow.h"

#include "settings/NumberFieldText.h"
#include "settings/ServerSettings.h"
#include "ui/KeyboardAccess.h"
#include "ui/NumberValidator.h"
#include "ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>

#include <utility>

ManagementWindow::ManagementWindow(QWidget* parent) : QMainWindow(parent) {
    ui.setupUi(this);
    ui.consoleOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    ui.consoleOutput->setReadOnly(true);
    // A window that grows gives the room to the console; the table's share is set when shown.
    ui.managementSplitter->setStretchFactor(0, 0);
    ui.managementSplitter->setStretchFactor(1, 1);
    ui.manSpinner->setHiddenWhenStopped(true);
    // Enter in the command field sends it, as the Send button does.
    connect(ui.consoleField, &QLineEdit::returnPressed, ui.consoleSendButton, &QPushButton::click);
    // The number of bots goes to the server and to every player's screen as typed: digits only,
    // and an emptied field means none.
    ui.manSetBotsLabel->setValidator(new NumberValidator(0, maximumBots, ui.manSetBotsLabel));
    connect(ui.manSetBotsLabel, &QLineEdit::editingFinished, ui.manSetBotsLabel, [this] {
        const QString text = ui.manSetBotsLabel->text();
        const QString tidy = text.isEmpty() ? QStringLiteral("0") : tidyNumberText(text, 0, maximumBots);
        if (tidy != text)
            ui.manSetBotsLabel->setText(tidy);
    });
    KeyboardAccess::giveCaptionsTheirFields(*this);
    // The menu bar's Server and Help.
    KeyboardAccess::assignMnemonics(*this, QStringLiteral("sh"));
}

void ManagementWindow::setVisible(bool visible) {
    // The window's fonts are chosen just before it first shows, before its layout: a start-up
    // that launches nothing never looks up the fixed-pitch font.
    if (visible && !std::exchange(fontsSet, true))
        setUpFonts();
    QMainWindow::setVisible(visible);
}

void ManagementWindow::setUpFonts() {
    // The console keeps the server's own columns: a fixed-pitch font and no wrapping.
    QFont console = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Where the platform names no fixed font of its own, ask for any monospace family.
    console.setStyleHint(QFont::Monospace);
    console.setFixedPitch(true);
    ui.consoleOutput->setFont(console);
    // Compact rows, so a full server's players fit without scrolling.
    ui.playerTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // On a short screen (a laptop at double scale has 384 points) the table and the console give
    // way, down to three lines each; the controls around them keep their size.
    for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(ui.playerTable),
                                      static_cast<QAbstractScrollArea*>(ui.consoleOutput)})
        view->setMinimumHeight(3 * view->fontMetrics().lineSpacing() + 2 * view->frameWidth());
}

int ManagementWindow::playerTableHeight(int rows) const {
    const QTableView& table = *ui.playerTable;
    const int frame = 2 * table.frameWidth();
    return table.horizontalHeader()->sizeHint().height() +
           rows * table.verticalHeader()->defaultSectionSize() + frame +
           table.horizontalScrollBar()->sizeHint().height();
}

int ManagementWindow::consoleHeight(int lines) const {
    const QPlainTextEdit& console = *ui.consoleOutput;
    // The lines, the document's margins, the frame and the scroll bar that long lines bring.
    return lines * console.fontMetrics().lineSpacing() + 2 * int(console.document()->documentMargin()) +
           2 * console.frameWidth() + console.horizontalScrollBar()->sizeHint().height();
}

void ManagementWindow::showEvent(QShowEvent* event) {
    if (splitterPlaced) {
        if (!event->spontaneous())
            keepPlaceWhenShownAgain(*this);
        QMainWindow::showEvent(event);
        return;
    }
    QMainWindow::showEvent(event);
    splitterPlaced = true;
    keepOnScreen(*this);
    layout()->activate();
    // A window too short for the console's lines grows, as far as the screen allows; the window
    // system may apply the new size later, so the table and the console are placed again then.
    if (const int missing = ui.playersPane->minimumSizeHint().height() + consoleHeight(leastConsoleLines) +
                            ui.managementSplitter->handleWidth() - ui.managementSplitter->height();
        missing > 0) {
        const QSize before = size();
        resize(width(), height() + missing);
        keepOnScreen(*this);
        placeAgainWhenResized = size() != before;
        layout()->activate();
    }
    placeSplitter();
}

void ManagementWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (std::exchange(placeAgainWhenResized, false)) {
        layout()->activate();
        placeSplitter();
    }
}

void ManagementWindow::placeSplitter() {
    // The console's lines first; then a full server's players in view at once, as far as the
    // window allows. On a short screen the table keeps its least and the console the rest.
    // The table's pane holds the Kick and Ban buttons beside it, which it cannot be shorter than.
    const int tableLeast = ui.playersPane->minimumSizeHint().height();
    const int total = ui.managementSplitter->height() - ui.managementSplitter->handleWidth();
    const int table = std::max(
        tableLeast, std::min(playerTableHeight(shownPlayerRows), total - consoleHeight(leastConsoleLines)));
    if (total > table)
        ui.managementSplitter->setSizes({table, total - table});
}

void ManagementWindow::useActions(const QList<QAction*>& serverActions, const QList<QAction*>& helpActions) {
    ui.menuBar->clear();
    delete serverMenuOfWindow;
    delete helpMenuOfWindow;
    serverMenuOfWindow = ui.menuBar->addMenu(tr("&Server"));
    serverMenuOfWindow->setObjectName(QStringLiteral("manServerMenu"));
    serverMenuOfWindow->addActions(serverActions);
    helpMenuOfWindow = ui.menuBar->addMenu(tr("&Help"));
    helpMenuOfWindow->setObjectName(QStringLiteral("manHelpMenu"));
    helpMenuOfWindow->addActions(helpActions);
}

void ManagementWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

void ManagementWindow::showServerState(const QString& state) {
    setWindowTitle(QStringLiteral("MORV Spearhead - ") + state);
}
