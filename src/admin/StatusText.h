#pragma once

#include <QColor>
#include <QString>

// A status text of a run with its colour: black when all is well, red for
// a problem, blue for the administrator's own actions on the running server.
struct StatusText {
    QString text;
    QColor colour;

    static StatusText running() { return {QStringLiteral("The server is running."), QColor(Qt::black)}; }
    static StatusText notRunning() { return {QStringLiteral("The server is not running."), QColor(Qt::red)}; }
    static StatusText action(const QString& text) { return {text, QColor(Qt::blue)}; }

    bool operator==(const StatusText& other) const = default;
};
