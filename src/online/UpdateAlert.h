#pragma once

#include <QString>
#include <QStringList>

// One alert of the update check, as the controller is to show it. Buttons in the order default,
// alternate; pressing the default button (index 0) of an alert with opensDownloadPage set opens
// downloadPageUrl() in the web browser.
struct UpdateAlert {
    bool beepFirst = false;
    QString title;
    QString message;
    QStringList buttons;
    bool opensDownloadPage = false;
};
