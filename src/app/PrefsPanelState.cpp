/*
 * Keeps each value as a member and copies it into the panel once there is one. A setter stores
 * first and then calls its show function, which does nothing while builtPanel is empty, so values
 * can be set in any order before the panel exists. The first call of panel() builds it and runs
 * the show functions to catch up on what was set earlier.
 */
#include "app/PrefsPanelState.h"

#include "ui/PrefsPanel.h"

PrefsPanelState::PrefsPanelState(QObject* parent) : QObject(parent) {}

// Defined here because deleting through the unique_ptr needs PrefsPanel as a complete type, which
// the header only declares.
PrefsPanelState::~PrefsPanelState() = default;

PrefsPanel& PrefsPanelState::panel() {
    if (builtPanel)
        return *builtPanel;
    // Must be assigned before the show calls, since each of them tests builtPanel and would
    // otherwise leave the new panel unfilled.
    builtPanel = std::make_unique<PrefsPanel>();
    showGameFolder();
    showFolderCaption();
    showHint();
    showServerPrograms();
    showEngineChoice();
    showSwitches();
    if (historyDays > 0)
        showHistoryDays();
    // Comes last, so a receiver finds the values in place, and a receiver that calls panel() gets
    // this same panel instead of building another.
    emit built(*builtPanel);
    return *builtPanel;
}

void PrefsPanelState::setGameFolder(const QString& path) {
    folder = path;
    showGameFolder();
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
    showSwitches();
}

void PrefsPanelState::setRestartCrashedServer(bool on) {
    restartCrashedServer = on;
    showSwitches();
}

void PrefsPanelState::setHistoryDays(int days) {
    historyDays = days;
    showHistoryDays();
}

// Each show function puts its value into the panel, once there is one. None of them counts as a
// change by the administrator: the panel's controls say that by their signals of a click, an
// activation or an edit, which these settings do not give.

void PrefsPanelState::showGameFolder() {
    if (builtPanel)
        builtPanel->showGameFolder(folder);
}

void PrefsPanelState::showFolderCaption() {
    if (builtPanel)
        builtPanel->showGameFolderCaption(caption, captionColour);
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
    builtPanel->showServerPrograms(programs, program);
}

void PrefsPanelState::showEngineChoice() {
    if (!builtPanel)
        return;
    builtPanel->showEngineChoice(automaticEngineTitle, engineIndex);
}

void PrefsPanelState::showSwitches() {
    if (!builtPanel)
        return;
    // Both switches go over together, so setting one also puts the other back to its stored value.
    builtPanel->showSwitches(autoUpdateCheck, restartCrashedServer);
}

void PrefsPanelState::showHistoryDays() {
    if (!builtPanel)
        return;
    builtPanel->showHistoryDays(historyDays);
}
