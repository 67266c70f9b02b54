/*
 * Turns what the user does on the preferences form into the panel's own signals and writes values
 * back into the widgets, deciding and storing nothing itself. The constructor builds the form and
 * wires the controls; the show methods carry data the other way. To keep the two directions apart,
 * the connections use signals Qt sends for user actions, such as clicked and activated, where
 * there is one, and elsewhere the show methods block the signal or reset the field's modified
 * flag.
 */
#include "ui/PrefsPanel.h"
#include "ui_prefspanel.h"

#include "ui/ColouredText.h"
#include "ui/KeyboardAccess.h"
#include "ui/WindowPlacement.h"

#include <QSignalBlocker>

PrefsPanel::PrefsPanel(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::PrefsPanel>()) {
    ui->setupUi(this);
    connect(ui->prefsButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui->prefsButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    KeyboardAccess::giveCaptionsTheirFields(*this);
    KeyboardAccess::assignMnemonics(*this, QString());
    connect(ui->browseButton, &QPushButton::clicked, this, &PrefsPanel::gameFolderBrowseRequested);
    connect(ui->autoUpdateCheck, &QCheckBox::clicked, this, &PrefsPanel::autoUpdateCheckClicked);
    connect(ui->restartCrashedServer, &QCheckBox::clicked, this, &PrefsPanel::restartCrashedServerClicked);
    connect(ui->serverProgram, &QComboBox::activated, this, &PrefsPanel::serverProgramChosen);
    // lineEdit() is null for a combo box that is not editable, so the form must keep serverProgram
    // editable.
    connect(ui->serverProgram->lineEdit(), &QLineEdit::editingFinished, this,
            &PrefsPanel::serverProgramChosen);
    connect(ui->serverEngine, &QComboBox::activated, this, &PrefsPanel::serverEngineChosen);
    connect(ui->historyDays, &QSpinBox::valueChanged, this, &PrefsPanel::historyDaysChanged);
    connect(ui->historyDatabase, &QLineEdit::editingFinished, this, [this] {
        // Return ends an edit even when nothing was typed; the modified flag tells a real change.
        // It is cleared before the signal goes out, so a handler that takes the focus away does
        // not cause a second report.
        if (ui->historyDatabase->isModified()) {
            ui->historyDatabase->setModified(false);
            emit historyDatabaseChanged(ui->historyDatabase->text().trimmed());
        }
    });
}

// Defined here because the unique_ptr needs the complete form class, which the header only
// declares.
PrefsPanel::~PrefsPanel() = default;

void PrefsPanel::showGameFolder(const QString& folder) {
    ui->gameFolder->setText(folder);
}

void PrefsPanel::showGameFolderCaption(const QString& caption, const QColor& colour) {
    setColouredText(*ui->gameFolderText, caption, colour);
}

void PrefsPanel::showServerPrograms(const QStringList& programs, const QString& current) {
    QComboBox& list = *ui->serverProgram;
    const QSignalBlocker blockList(list);
    const QSignalBlocker blockEdit(list.lineEdit());
    list.clear();
    list.addItems(programs);
    // Comes last, since clearing the list and adding its first item both change the field's text.
    // The current program need not be in the list.
    list.setEditText(current);
}

void PrefsPanel::showEngineChoice(const QString& automaticTitle, int index) {
    QComboBox& engines = *ui->serverEngine;
    const QSignalBlocker block(engines);
    if (!automaticTitle.isEmpty())
        engines.setItemText(0, automaticTitle);
    engines.setCurrentIndex(index);
}

void PrefsPanel::showSwitches(bool autoUpdateCheck, bool restartCrashedServer) {
    ui->autoUpdateCheck->setChecked(autoUpdateCheck);
    ui->restartCrashedServer->setChecked(restartCrashedServer);
}

void PrefsPanel::showHistoryDays(int days) {
    // The spin box has no signal of the administrator's own edit alone.
    const QSignalBlocker block(ui->historyDays);
    ui->historyDays->setValue(days);
}

void PrefsPanel::showHistoryDatabase(const QString& address) {
    ui->historyDatabase->setText(address);
    ui->historyDatabase->setModified(false);
}

QString PrefsPanel::serverProgramText() const {
    return ui->serverProgram->currentText();
}

void PrefsPanel::showGameFolderHint(const QString& hint) {
    ui->gameFolderHint->setText(hint);
    ui->gameFolderHint->show();
}

void PrefsPanel::askForGameFolder() {
    showCentred(*this);
    ui->browseButton->setFocus();
}

void PrefsPanel::hideGameFolderHint() {
    ui->gameFolderHint->hide();
}
