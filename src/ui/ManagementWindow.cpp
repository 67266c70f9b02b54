#include "ui/ManagementWindow.h"

#include "settings/NumberFieldText.h"
#include "settings/ServerSettings.h"
#include "ui/NumberValidator.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMenu>

ManagementWindow::ManagementWindow(QWidget* parent) : QMainWindow(parent) {
    ui.setupUi(this);
    // The console keeps the server's own columns: a fixed-pitch font and no wrapping.
    QFont console = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Where the platform names no fixed font of its own, ask for any monospace family.
    console.setStyleHint(QFont::Monospace);
    console.setFixedPitch(true);
    ui.theText->setFont(console);
    ui.theText->setLineWrapMode(QPlainTextEdit::NoWrap);
    ui.theText->setReadOnly(true);
    // Compact rows, so a full server's players fit without scrolling.
    ui.playerTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    ui.managementSplitter->setStretchFactor(0, 1);
    ui.managementSplitter->setStretchFactor(1, 2);
    ui.manSpinner->setHiddenWhenStopped(true);
    // Enter in the command field sends it, as the Send button does.
    connect(ui.rconCommandText, &QLineEdit::returnPressed, ui.rconSendButton, &QPushButton::click);
    // The number of bots goes to the server and to every player's screen as typed: digits only,
    // and an emptied field means none.
    ui.manSetBotsLabel->setValidator(new NumberValidator(0, maximumBots, ui.manSetBotsLabel));
    connect(ui.manSetBotsLabel, &QLineEdit::editingFinished, ui.manSetBotsLabel, [this] {
        const QString text = ui.manSetBotsLabel->text();
        const QString tidy = text.isEmpty() ? QStringLiteral("0") : tidyNumberText(text, 0, maximumBots);
        if (tidy != text)
            ui.manSetBotsLabel->setText(tidy);
    });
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
