#include "app/ServerProgramPrefs.h"

#include "app/PrefsPanelState.h"
#include "front/Preferences.h"
#include "ui/Dialogs.h"
#include "ui/PrefsPanel.h"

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

ServerProgramPrefs::ServerProgramPrefs(PrefsPanelState& panel, Preferences& preferences, Dialogs& dialogs,
                                       QObject* parent)
    : QObject(parent), panel(panel), preferences(preferences), dialogs(dialogs) {
    connect(&panel, &PrefsPanelState::built, this, &ServerProgramPrefs::connectPanel);
}

void ServerProgramPrefs::connectPanel(PrefsPanel& built) {
    connect(&built, &PrefsPanel::serverProgramChosen, this, [this] { programChosen(); });
    connect(&built, &PrefsPanel::serverEngineChosen, this, [this](int index) { engineChosen(index); });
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
    panel.setServerPrograms(serverProgramsIn(gameFolder), program.fileName);
    const ServerEngine named = engineOfProgram(gameFolder + u'/' + program.fileName);
    panel.setEngineChoice(QStringLiteral("Automatic (%1)").arg(engineTitle(named)),
                          engineItem(preferences.serverEngine()));
}

void ServerProgramPrefs::programChosen() {
    const QString name = panel.panel().serverProgramText().trimmed();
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
