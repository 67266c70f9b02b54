#pragma once

#include <QList>
#include <QQueue>

#include <functional>
#include <utility>

#include "ui/Dialogs.h"

// Dialogs for tests: records every beep, alert and opened page, and answers panels and alerts
// from queued answers. An alert without a queued answer presses the default button; a panel
// without a queued answer is cancelled.
class TestDialogs : public Dialogs {
public:
    struct Alert {
        QString title;
        QString message;
        QStringList buttons;
        AlertKind kind = AlertKind::Warning;
    };

    void setNextAnswer(const QString& buttonTitle) { answers.enqueue(buttonTitle); }
    void setNextFileName(const QString& path) { fileNames.enqueue(path); }

    void beep() override { ++beeps; }
    int showAlert(const QString& title, const QString& message, const QStringList& buttons,
                  AlertKind kind) override {
        alerts.append({title, message, buttons, kind});
        // What happens while the alert is open, as a modal alert's own event loop would run it.
        if (whileOpen) {
            const std::function<void()> during = std::exchange(whileOpen, {});
            alertOpen = true;
            during();
            alertOpen = false;
            if (std::exchange(closedFromOutside, false)) {
                answers.clear();
                return -1;
            }
        }
        if (answers.isEmpty())
            return 0;
        const int index = static_cast<int>(buttons.indexOf(answers.dequeue()));
        return index < 0 ? 0 : index;
    }
    QString chooseFolder(const QString& startFolder) override {
        panelFolders.append(startFolder);
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString chooseFileToOpen(const QString& startFolder, const QString& suffix) override {
        panelFolders.append(startFolder);
        openSuffixes.append(suffix);
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString chooseFileToSave(const QString& startFolder, const QString& proposedName) override {
        panelFolders.append(startFolder);
        proposedNames.append(proposedName);
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    void openUrl(const QUrl& url) override { openedUrls.append(url); }
    // Answered from the queued reason answers; without one, the panel is accepted as it opened
    // (no reason, the preselected duration). A queued nothing cancels it.
    std::optional<ReasonAnswer> askReason(const ReasonQuestion& question) override {
        reasonQuestions.append(question);
        if (reasonAnswers.isEmpty())
            return ReasonAnswer{QString(), question.durations.isEmpty() ? -1 : question.duration};
        return reasonAnswers.dequeue();
    }
    void setNextReason(std::optional<ReasonAnswer> answer) { reasonAnswers.enqueue(std::move(answer)); }
    void closeOpenAlert() override {
        if (!alertOpen)
            return;
        closedFromOutside = true;
        ++closedAlerts;
    }
    // Run while the next alert is open, before it is answered.
    void runWhileNextAlertIsOpen(std::function<void()> during) { whileOpen = std::move(during); }

    QStringList alertTitles() const {
        QStringList titles;
        for (const Alert& a : alerts)
            titles.append(a.title);
        return titles;
    }
    void clear() {
        beeps = 0;
        alerts.clear();
        openedUrls.clear();
        panelFolders.clear();
        openSuffixes.clear();
        proposedNames.clear();
        answers.clear();
        fileNames.clear();
    }

    int beeps = 0;
    int closedAlerts = 0; // alerts closed unanswered by the program
    QList<Alert> alerts;
    QList<QUrl> openedUrls;
    QStringList panelFolders;  // the start folder of every panel, in order
    QStringList openSuffixes;  // the suffix asked of every open panel
    QStringList proposedNames; // the name proposed by every save panel
    QQueue<QString> answers;
    QQueue<QString> fileNames;
    QList<ReasonQuestion> reasonQuestions;
    QQueue<std::optional<ReasonAnswer>> reasonAnswers;

private:
    std::function<void()> whileOpen;
    bool alertOpen = false;
    bool closedFromOutside = false;
};
