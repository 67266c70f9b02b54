#pragma once

#include <QString>

// The colours the program names its status texts by; the window draws each in a shade that is
// readable on its palette (ui/ColouredText).
enum class StatusColour { Black, Red, Blue };

// A status text of a run with its colour: black when all is well, red for
// a problem, blue for the administrator's own actions on the running server.
struct StatusText {
    QString text;
    StatusColour colour = StatusColour::Black;

    static StatusText running() { return {QStringLiteral("The server is running."), StatusColour::Black}; }
    static StatusText notRunning() {
        return {QStringLiteral("The server is not running."), StatusColour::Red};
    }
    static StatusText action(const QString& text) { return {text, StatusColour::Blue}; }

    bool operator==(const StatusText& other) const = default;
};
