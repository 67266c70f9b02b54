#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QColor;

namespace Ui {
class PrefsPanel;
}

// The preferences panel: the game folder (set by the chooser only) with its server program and the
// program's engine, and the start-up update check.
class PrefsPanel : public QDialog {
    Q_OBJECT
public:
    explicit PrefsPanel(QWidget* parent = nullptr);
    ~PrefsPanel() override;

    // The line above the game folder that says what to choose, until a ready folder hides it.
    void showGameFolderHint(const QString& hint);
    // Brings the panel up with the folder chooser's button in focus.
    void askForGameFolder();
    void hideGameFolderHint();

    // The values the panel shows. None of them counts as the administrator's change: no signal
    // below comes of them.
    void showGameFolder(const QString& folder);
    void showGameFolderCaption(const QString& caption, const QColor& colour);
    // The server programs found in the game folder, and the one in use in the editable field.
    void showServerPrograms(const QStringList& programs, const QString& current);
    // The engine list's choice; a non-empty title renames its first item, the automatic one.
    void showEngineChoice(const QString& automaticTitle, int index);
    void showSwitches(bool autoUpdateCheck, bool restartCrashedServer);
    void showHistoryDays(int days);
    // The shared database's address; empty for this machine's own history.
    void showHistoryDatabase(const QString& address);

    // The server program's field as it stands, typed in or picked.
    QString serverProgramText() const;

signals:
    void gameFolderBrowseRequested();
    void autoUpdateCheckClicked(bool on);
    void restartCrashedServerClicked(bool on);
    // A program picked from the list, or a name typed in and confirmed (Return or leaving the field).
    void serverProgramChosen();
    void serverEngineChosen(int index);
    void historyDaysChanged(int days);
    // The database's field was confirmed (Return or leaving it) with another text.
    void historyDatabaseChanged(const QString& address);

private:
    // The form is the window's own: the controllers use the methods and signals above.
    std::unique_ptr<Ui::PrefsPanel> ui;
};
