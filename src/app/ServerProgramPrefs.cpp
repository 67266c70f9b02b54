#include "app/ServerProgramPrefs.h"

#include "app/Preferences.h"
#include "ui/Dialogs.h"
#include "ui/PrefsPanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// The items of the engine list, in the order of the panel.
enum EngineItem { AutomaticItem, SpearheadItem, OpenMohaaItem };

QString engineTitle(ServerEngine engine) {
    return engine == ServerEngine::OpenMoHAA ? QStringLiteral("OpenMoHAA")
                                             : QStringLiteral("Spearhead server");
}

EngineItem engineItem(std::optional<ServerEngine> chosen) {
    if (!chosen)
        return AutomaticItem;
    return *chosen == ServerEngine::OpenMoHAA ? OpenMohaaItem : SpearheadItem;
}

} // namespace

ServerProgramPrefs::ServerProgramPrefs(Ui::PrefsPanel& panel, Preferences& preferences, Dialogs& dialogs,
                                       QObject* parent)
    : QObject(parent), panel(panel), preferences(preferences), dialogs(dialogs) {
    // A program picked from the list, or a name typed in and confirmed (Return or leaving the field).
    connect(panel.serverProgram, &QComboBox::activated, this, [this] { programChosen(); });
    connect(panel.serverProgram->lineEdit(), &QLineEdit::editingFinished, this, [this] { programChosen(); });
    connect(panel.serverEngine, &QComboBox::activated, this, [this](int index) { engineChosen(index); });
}

ServerProgram ServerProgramPrefs::refresh(const QString& folder) {
    gameFolder = folder;
    std::optional<QString> chosen = preferences.serverProgram();
    if (!chosen) {
        const QString found = defaultServerProgramFor(folder);
        // Only a choice that differs from the default is stored, so a later folder that holds
        // only an OpenMoHAA server is still recognised.
        if (found != ServerProgram::defaultFileName()) {
            preferences.setServerProgram(found);
            chosen = found;
        }
    }
    program = resolveServerProgram(folder, chosen, preferences.serverEngine());
    showProgram();
    return program;
}

void ServerProgramPrefs::showProgram() {
    QComboBox& programs = *panel.serverProgram;
    const QSignalBlocker blockPrograms(programs);
    const QSignalBlocker blockEdit(programs.lineEdit());
    programs.clear();
    programs.addItems(serverProgramsIn(gameFolder));
    programs.setEditText(program.fileName);

    QComboBox& engines = *panel.serverEngine;
    const QSignalBlocker blockEngines(engines);
    const ServerEngine named = engineOfProgram(gameFolder + u'/' + program.fileName);
    engines.setItemText(AutomaticItem, QStringLiteral("Automatic (%1)").arg(engineTitle(named)));
    engines.setCurrentIndex(engineItem(preferences.serverEngine()));
}

void ServerProgramPrefs::programChosen() {
    const QString name = panel.serverProgram->currentText().trimmed();
    if (name == program.fileName)
        return;
    if (name.isEmpty()) {
        showProgram();
        return;
    }
    if (!isServerProgramName(name)) {
        // The field goes back to the program in use before the alert takes the focus, so
        // leaving the field for the alert does not ask again.
        showProgram();
        dialogs.beep();
        dialogs.alert(QString::fromLatin1(refusedTitle), QString::fromLatin1(refusedMessage),
                      {QStringLiteral("OK")});
        return;
    }
    preferences.setServerProgram(name);
    emit changed();
}

void ServerProgramPrefs::engineChosen(int index) {
    switch (index) {
    case SpearheadItem:
        preferences.setServerEngine(ServerEngine::Spearhead);
        break;
    case OpenMohaaItem:
        preferences.setServerEngine(ServerEngine::OpenMoHAA);
        break;
    default:
        preferences.setServerEngine(std::nullopt);
        break;
    }
    emit changed();
}
