#pragma once

#include <QUrl>

// The makers' web addresses, all in one place. Each base address has a build-time default and
// can be overridden by an environment variable of the same name (tests point them at 127.0.0.1):
//   MORVANE_SERVER_LIST_URL  scheme and host of the server-list service
//   MORVANE_UPDATE_URL       the update document
//   MORVANE_WEBSITE_URL      the makers' web site, under which the other pages live

enum class HelpTopic {
    General,            // the index of the help articles
    ServerExecutable,   // the dedicated server executable in the game folder
    ServerDoesNotStart, // a server that does not start
    OpenWhileRunning,   // opening a file while the server runs
    DamagedFiles,       // damaged configuration files
    OlderVersions,      // files saved by another version
    RconPassword,       // the rcon password
    BanList,            // adding addresses to the ban list
    QuitServerProcess,  // quitting a server process that already runs
    SavingFiles,        // saving files
};

QUrl serverListBaseUrl();
QUrl updateDocumentUrl();
QUrl websiteUrl();
QUrl downloadPageUrl();
QUrl donationPageUrl();
QUrl helpPageUrl(HelpTopic topic);
