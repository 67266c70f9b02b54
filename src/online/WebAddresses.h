#pragma once

#include <QString>
#include <QUrl>

// The makers' web addresses, all in one place. Each base address has a build-time default and
// can be overridden by an environment variable of the same name (tests point them at 127.0.0.1):
//   MORVANE_SERVER_LIST_URL  scheme and host of the server-list service
//   MORVANE_UPDATE_URL       the update document
//   MORVANE_WEBSITE_URL      the makers' web site, under which the other pages live

// The sections of the help manual that the program opens: the whole manual, and one for each alert
// with an "Online help" button.
enum class HelpTopic {
    General,            // the manual's beginning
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
// The anchor of topic's section in the HTML manual, such as "ban-list".
QString helpAnchor(HelpTopic topic);
// The HTML manual that ships with the program: where the installation put it, in
// <prefix>/share/morvane/help beside the program's <prefix>/bin, else the source tree's copy for a
// program run from its build; empty when neither is there.
QString helpManualPath();
// The manual's section on topic, a local file so that help works offline; the makers' help page
// only when no manual is found.
QUrl helpPageUrl(HelpTopic topic);

// What an alert says when the desktop found nothing to open url with: for the manual, where it is
// and that the manual page holds the same; for a web page, its address. Title first.
struct UnopenedPageText {
    QString title;
    QString message;
};
UnopenedPageText unopenedPageText(const QUrl& url);
