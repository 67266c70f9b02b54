#include "app/PrefsPanelState.h"

#include "ui/ColouredText.h"
#include "ui/PrefsPanel.h"

#include <QSignalBlocker>

PrefsPanelState::PrefsPanelState(QObject* parent) : QObject(parent) {}

PrefsPanelState::~PrefsPanelState() = default;

PrefsPanel& PrefsPanelState::panel() {
    if (builtPanel)
        return *builtPanel;
    builtPanel = std::make_unique<PrefsPanel>();
    Ui::PrefsPanel& ui = builtPanel->ui;
    ui.gameFolder->setText(folder);
    showFolderCaption();
    showHint();
    showServerPrograms();
    showEngineChoice();
    ui.autoUpdateCheck->setChecked(autoUpdateCheck);
    ui.restartCrashedServer->setChecked(restartCrashedServer);
    if (historyDays > 0)
        ui.historyDays->setValue(historyDays);
    emit built(*builtPanel);
    return *builtPanel;
}

void PrefsPanelState::setGameFolder(const QString& path) {
    folder = path;
    if (builtPanel)
        builtPanel->ui.gameFolder->setText(folder);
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
    if (builtPanel)
        builtPanel->ui.autoUpdateCheck->setChecked(on);
}

void PrefsPanelState::setRestartCrashedServer(bool on) {
    restartCrashedServer = on;
    if (builtPanel)
        builtPanel->ui.restartCrashedServer->setChecked(on);
}

void PrefsPanelState::setHistoryDays(int days) {
    historyDays = days;
    if (builtPanel) {
        // The program's own setting of the value is no change by the administrator.
        const QSignalBlocker block(builtPanel->ui.historyDays);
        builtPanel->ui.historyDays->setValue(days);
    }
}

void PrefsPanelState::showFolderCaption() {
    if (builtPanel)
        setColouredText(*builtPanel->ui.gameFolderText, caption, captionColour);
}

void PrefsPanelState::showHint() {
    if (!builtPanel)
        return;
    if (hintShown)
        builtPanel->showGameFolderHint(hint);
    else
        builtPanel->hideGameFolderHint();
}

void PrefsPanelState::showServerPrograms() {
    if (!builtPanel)
        return;
    QComboBox& list = *builtPanel->ui.serverProgram;
    const QSignalBlocker blockList(list);
    const QSignalBlocker blockEdit(list.lineEdit());
    list.clear();
    list.addItems(programs);
    list.setEditText(program);
}

void PrefsPanelState::showEngineChoice() {
    if (!builtPanel)
        return;
    QComboBox& engines = *builtPanel->ui.serverEngine;
    const QSignalBlocker block(engines);
    if (!automaticEngineTitle.isEmpty())
        engines.setItemText(0, automaticEngineTitle);
    engines.setCurrentIndex(engineIndex);
}
