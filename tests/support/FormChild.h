#pragma once

#include <QObject>
#include <QString>
#include <QtWidgets>

#include "ui/ElidedLabel.h"
#include "ui/Spinner.h"

// A control of a window, found by its object name as a user finds it by its place: the windows
// keep their forms to themselves. A control that is not there ends the test run with its name.
template <class W> W* child(const QObject& root, const char* objectName) {
    W* found = root.findChild<W*>(QString::fromLatin1(objectName));
    if (!found)
        qFatal("No %s named %s in %s", W::staticMetaObject.className(), objectName,
               root.metaObject()->className());
    return found;
}
