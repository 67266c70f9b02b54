#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// What a server says of itself in answer to getinfo: its \key\value pairs.
struct GetInfo {
    QList<QPair<QString, QString>> pairs;

    static GetInfo parse(const QByteArray& infoText);
    QString value(const QString& key) const;
    // One line for the user: "<hostname> on <mapname>, <clients>/<sv_maxclients> players (<gamever>)".
    QString summary() const;
};
