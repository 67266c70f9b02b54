#pragma once

#include "ui/Dialogs.h"

class QDialog;
class QWidget;

// The title bar of an alert: the program and the kind of alert, short enough for any title bar.
// The alert's own headline is the first line in the box, where it is never cut short.
QString alertWindowTitle(AlertKind kind);

// Dialogs on the desktop: message boxes, file and folder panels, the system beep and the web
// browser. Every panel is modal and belongs to the window the user is working in.
class QtDialogs : public Dialogs {
public:
    void beep() override;
    int showAlert(const QString& title, const QString& message, const QStringList& buttons,
                  AlertKind kind) override;
    QString chooseFolder(const QString& startFolder) override;
    QString chooseFileToOpen(const QString& startFolder, const QString& suffix) override;
    QString chooseFileToSave(const QString& startFolder, const QString& proposedName) override;
    void openUrl(const QUrl& url) override;
    std::optional<ReasonAnswer> askReason(const ReasonQuestion& question) override;
    void dismissAll() override;
    void closeOpenAlert() override;

private:
    static QWidget* panelParent();

    bool dismissed = false;
    // The alert under way (alerts can open inside another's event loop), and whether it was
    // closed from outside.
    QDialog* openAlert = nullptr;
    bool closedFromOutside = false;
};
