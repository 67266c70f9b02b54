#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class PrefsPanel;

// The preferences panel's contents as values, and the panel itself, built when it is first
// needed: most starts never open it, and its buttons' icons alone cost a look through the icon
// theme before the first window could be painted. The program writes and reads the values; the
// panel, once built, shows each value as it is set.
class PrefsPanelState : public QObject {
    Q_OBJECT
public:
    explicit PrefsPanelState(QObject* parent = nullptr);
    ~PrefsPanelState() override;

    // The panel, built on the first call with every value put into it; built() is emitted then.
    PrefsPanel& panel();
    bool isBuilt() const { return builtPanel != nullptr; }

    const QString& gameFolder() const { return folder; }
    void setGameFolder(const QString& path);
    // The caption above the folder, in a status colour: what the folder check found.
    void setFolderCaption(const QString& text, const QColor& colour);
    // The line above the game folder that says what to choose, until a ready folder hides it.
    void showGameFolderHint(const QString& hint);
    void hideGameFolderHint();
    // The programs the game folder offers, and the one in use (shown in the list's field).
    void setServerPrograms(const QStringList& programs, const QString& current);
    // The engine list's first item names the engine that "automatic" finds; index chooses.
    void setEngineChoice(const QString& automaticTitle, int index);
    bool autoUpdateCheckOn() const { return autoUpdateCheck; }
    void setAutoUpdateCheck(bool on);
    void setRestartCrashedServer(bool on);
    void setHistoryDays(int days);

Q_SIGNALS:
    // The panel has just been built and shows the values; its controls can be connected now.
    void built(PrefsPanel& panel);

private:
    void showGameFolder();
    void showFolderCaption();
    void showHint();
    void showServerPrograms();
    void showEngineChoice();
    void showSwitches();
    void showHistoryDays();

    std::unique_ptr<PrefsPanel> builtPanel;
    QString folder;
    QString caption = QStringLiteral("Medal of Honor game folder:");
    QColor captionColour = Qt::black;
    QString hint;
    bool hintShown = false;
    QStringList programs;
    QString program;
    QString automaticEngineTitle;
    int engineIndex = 0;
    bool autoUpdateCheck = false;
    bool restartCrashedServer = false;
    // 0 until the start-up has read the preference: the panel's own default stands until then.
    int historyDays = 0;
};
