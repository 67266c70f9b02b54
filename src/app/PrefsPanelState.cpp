#include "app/PrefsPanelState.h"

#include "ui/ColouredText.h"
#include "ui/PrefsPanel.h"

#include <QSignalBlocker>

PrefsPanelState::PrefsPanelState(QObject* parent) : QObject(parent) {}

PrefsPanelState::~PrefsPanelState() = default;

PrefsPanel& PrefsPanelState::panel() {
    if (built_)
        return *built_;
    built_ = std::make_unique<PrefsPanel>();
    Ui::PrefsPanel& ui = built_->ui;
    ui.gameFolder->setText(folder);
    showFolderCaption();
    showHint();
    showServerPrograms();
    showEngineChoice();
    ui.autoUpdateCheck->setChecked(autoUpdateCheck);
    ui.restartCrashedServer->setChecked(restartCrashedServer);
    if (historyDays > 0)
        ui.historyDays->setValue(historyDays);
    emit built(*built_);
    return *built_;
}

void PrefsPanelState::setGameFolder(const QString& path) {
    folder = path;
    if (built_)
        built_->ui.gameFolder->setText(folder);
}

void PrefsPanelState::setFolderCaption(const QString& text, const QColor& colour) {
    caption = text;
    captionColour = colour;
    showFolderCaption();
}

void PrefsPanelState::showGameFolderHint(const QString& text) {
    hint = text;
    hintShown = true;
    showHint();
}

void PrefsPanelState::hideGameFolderHint() {
    hintShown = false;
    showHint();
}

void PrefsPanelState::setServerPrograms(const QStringList& list, const QString& current) {
    programs = list;
    program = current;
    showServerPrograms();
}

void PrefsPanelState::setEngineChoice(const QString& automaticTitle, int index) {
    automaticEngineTitle = automaticTitle;
    engineIndex = index;
    showEngineChoice();
}

void PrefsPanelState::setAutoUpdateCheck(bool on) {
    autoUpdateCheck = on;
    if (built_)
        built_->ui.autoUpdateCheck->setChecked(on);
}

void PrefsPanelState::setRestartCrashedServer(bool on) {
    restartCrashedServer = on;
    if (built_)
        built_->ui.restartCrashedServer->setChecked(on);
}

void PrefsPanelState::setHistoryDays(int days) {
    historyDays = days;
    if (built_) {
        // The program's own setting of the value is no change by the administrator.
        const QSignalBlocker block(built_->ui.historyDays);
        built_->ui.historyDays->setValue(days);
    }
}

void PrefsPanelState::showFolderCaption() {
    if (built_)
        setColouredText(*built_->ui.gameFolderText, caption, captionColour);
}

void PrefsPanelState::showHint() {
    if (!built_)
        return;
    if (hintShown)
        built_->showGameFolderHint(hint);
    else
        built_->hideGameFolderHint();
}

void PrefsPanelState::showServerPrograms() {
    if (!built_)
        return;
    QComboBox& list = *built_->ui.serverProgram;
    const QSignalBlocker blockList(list);
    const QSignalBlocker blockEdit(list.lineEdit());
    list.clear();
    list.addItems(programs);
    list.setEditText(program);
}

void PrefsPanelState::showEngineChoice() {
    if (!built_)
        return;
    QComboBox& engines = *built_->ui.serverEngine;
    const QSignalBlocker block(engines);
    if (!automaticEngineTitle.isEmpty())
        engines.setItemText(0, automaticEngineTitle);
    engines.setCurrentIndex(engineIndex);
}
