#pragma once

#include <QString>
#include <QStringList>

#include "admin/StatusText.h"
#include "server/ServerEngine.h"

// The console lines and status texts of the administrator's console text, map change and bots
// change, and the check of the bots against the maximum number of players.
namespace ConsoleCommands {

// The console text: text beginning with "/" is sent as a command without its slash, any other
// text as a say line. The result is always one line: each line break (or CR LF pair) in a pasted
// text becomes one space, so a paste can never send a second command.
QString consoleFieldLine(const QString& text);

// Whether a console text may be sent. A say text of any length is (it is said in several lines),
// but a command longer than the server reads in one line is refused: the engine would run its
// end as a command of its own. The window shows the alert, headless writes the complaint on
// standard error; either way nothing is sent.
struct ConsoleFieldCheck {
    bool refused = false;
    QString title;     // "Command too long"
    QString message;   // the alert's text
    QString complaint; // the same for standard error, after "morvane: "
};
ConsoleFieldCheck consoleFieldCheck(const QString& text);
// "A message was sent by the admin.", blue.
StatusText consoleFieldStatus();

// The say line "---- The admin is changing the current map..." then "map <name>". The name comes from the
// maps found on disk, so ";" and line breaks are removed from it before it enters the line.
QStringList mapChangeLines(const QString& mapName);
// "Changing the current map...", blue.
StatusText mapChangeStatus();
// Whether a map change can be asked for with this index selected in the list of maps (index 0 is
// the prompt "select a map...", -1 no selection).
bool mapChangeEnabled(int selectedIndex);
// The first item of the list of maps to change to: a prompt, not a map.
inline const QString mapListPrompt = QStringLiteral("select a map...");

// The number of bots a bots field's text asks for: its digits, after trimming, as a number of
// 0 to 64 (the most clients a server has). Any other text reads as 0, so a typing slip is never
// sent to the server or announced to the players.
int botsFromText(const QString& botsText);
// The say line "---- The admin has changed the number of bots to <bots>..." then the engine's
// setting: "set bot_minplayers <bots>" for the Spearhead server, "set sv_minPlayers <bots>" for
// OpenMoHAA (bots fill the teams up to this many players).
QStringList botsChangeLines(int bots, ServerEngine engine);
// The same for a bots text, read by botsFromText.
QStringList botsChangeLines(const QString& botsText, ServerEngine engine = ServerEngine::Spearhead);
// "Changed the amount of bots...", blue.
StatusText botsChangeStatus();

// The say line "---- The admin is quitting the server...", sent before the server is asked to quit.
QString quitAnnouncement();

// The decision of the bots check.
struct BotsCheck {
    QString botsText;   // the bots text to keep: "0" when it was empty, else unchanged
    bool alert = false; // beep and show the alert below
    int bots = 0;
    int players = 0;
    QString title; // "More bots than players"
    QString message;
    QStringList buttons; // "Zero bots" (default), "Never mind"
};
// Alerts only when bots >= players and players != 0. On "Zero bots" the caller sets the form's bots
// to "0", and the running server's bots text to the same.
BotsCheck botsCheckNeeded(const QString& botsText, int maxPlayers);

} // namespace ConsoleCommands
