#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Preferences;
class PrefsPanelState;
class MainWindow;
class QWidget;
struct ServerSettings;

// The housekeeping of the program's start and end that needs nothing of the open document:
// the stored preferences, the window frames, and what an earlier run may have left behind.
// Each reports to the system log, when there is one.
namespace StartUpChores {

using Log = std::function<void(const QString&)>;

// Puts the stored preferences into the panel and the settings window, storing the defaults of
// those never stored. Returns whether no game folder was stored: a first start.
bool readPreferences(Preferences& prefs, PrefsPanelState& panel, MainWindow& mainWindow);

// A run that ended abnormally (the program was killed) left its script, with the rcon password.
void removeLeftOverScript(const QString& gameFolder, const Log& log);
// The end of the program takes the start-up script with it.
void removeScriptAtExit(const QString& gameFolder, const Log& log);

// Saves killed midway leave temporary copies beside their files, and they may hold an rcon
// password: those beside the recent documents and the recovery file are removed.
void removeLeftOverTemporaryCopies(const QStringList& recentDocuments);

void restoreWindowFrames(Preferences& prefs, QWidget& mainWindow, QWidget& managementWindow);
void saveWindowFrames(Preferences& prefs, const QWidget& mainWindow, const QWidget& managementWindow);

// At an unattended end: the edited configuration goes to the recovery file, or the system log
// says why it could not.
void keepInRecoveryFile(const ServerSettings& settings, const QString& documentPath, const Log& log);

} // namespace StartUpChores
