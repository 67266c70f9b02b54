#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

#include "online/WebAddresses.h"

// An alert's answer: the button pressed, by its place among the buttons given (the first is the
// default), or None when the alert was closed unanswered.
enum class Answer { First, Second, Third, None };

// What an alert is about, which decides its icon: a problem, a report that something worked, or a
// question to the administrator.
enum class AlertKind { Warning, Information, Question };

// A question for a reason (a kick's, a ban's) and, for a ban, how long it lasts: a text of at most
// maximumLength characters and one of the durations, durations[duration] preselected. Without
// durations only the reason is asked.
struct ReasonQuestion {
    QString title;
    QString message;
    QStringList durations;
    int duration = -1;
    int maximumLength = 127;
};
struct ReasonAnswer {
    QString reason;
    int duration = -1; // the index in the question's durations; -1 when none were asked
};

// Everything the program asks of the desktop through a modal panel, the beep or the web browser.
// Controllers talk only to this interface, so tests can answer the panels and read every alert.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual void beep() = 0;

    // A modal alert; buttons in the order default, alternate, other. Returns the index of the
    // button pressed (0 for the default). The caller sounds the beep itself where it is due.
    virtual int showAlert(const QString& title, const QString& message, const QStringList& buttons,
                          AlertKind kind) = 0;

    int alert(const QString& title, const QString& message, const QStringList& buttons,
              AlertKind kind = AlertKind::Warning) {
        return showAlert(title, message, buttons, kind);
    }

    // An alert that asks, its answer as a value rather than an index.
    Answer ask(const QString& title, const QString& message, const QStringList& buttons,
               AlertKind kind = AlertKind::Question) {
        switch (alert(title, message, buttons, kind)) {
        case 0:
            return Answer::First;
        case 1:
            return Answer::Second;
        case 2:
            return Answer::Third;
        default:
            return Answer::None;
        }
    }

    // A folder-only chooser opening at startFolder; the empty string when cancelled.
    virtual QString chooseFolder(const QString& startFolder) = 0;
    // An open panel for one file with the given suffix (without the dot); empty when cancelled.
    virtual QString chooseFileToOpen(const QString& startFolder, const QString& suffix) = 0;
    // A save panel proposing proposedName in startFolder; empty when cancelled.
    virtual QString chooseFileToSave(const QString& startFolder, const QString& proposedName) = 0;

    virtual void openUrl(const QUrl& url) = 0;

    // A modal panel that asks for a reason; nothing when it was cancelled.
    virtual std::optional<ReasonAnswer> askReason(const ReasonQuestion& question) = 0;

    // The program is ending without anyone to answer (a signal, a logout): the open panel or
    // alert closes unanswered, and every later one is answered at once the same way, an alert
    // with -1 and a panel with nothing chosen.
    virtual void dismissAll() {}

    // Closes the alert now open, unanswered (its caller gets None, or -1), when what it asks
    // about is no longer there to act on; nothing when no alert is open.
    virtual void closeOpenAlert() {}

    // The usual alert with an "Online help" button: beeps, shows it, and opens the help page
    // on topic when that button is pressed. Returns the index of the button pressed.
    int alertWithHelp(const QString& title, const QString& message, const QStringList& buttons,
                      HelpTopic topic) {
        beep();
        const int pressed = alert(title, message, buttons);
        if (pressed >= 0 && pressed < buttons.size() && buttons.at(pressed) == QStringLiteral("Online help"))
            openUrl(helpPageUrl(topic));
        return pressed;
    }
};
