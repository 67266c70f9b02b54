#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

#include "maps/RotationEditing.h"

class QComboBox;
class QPushButton;
class QTableView;
class Dialogs;
class OnFirstShow;
class TitledListModel;

// The map rotation editor of the settings window: the table of available maps for the selected
// game type, the table of maps in the rotation, and the buttons and game-type pop-up that edit
// them. It connects the controls' actions itself and publishes both lists as space-separated
// strings for the launch.
class RotationEditor : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QTableView* availableMaps = nullptr;
        QTableView* selectedMaps = nullptr;
        QPushButton* addButton = nullptr;
        QPushButton* removeButton = nullptr;
        QPushButton* upButton = nullptr;
        QPushButton* downButton = nullptr;
        QPushButton* defaultButton = nullptr;
        QPushButton* refreshButton = nullptr;
        QComboBox* gameType = nullptr;
    };

    RotationEditor(const Widgets& widgets, Dialogs& dialogs, std::function<QString()> gameFolder,
                   QObject* parent = nullptr);

    const QStringList& availableMapArray() const { return available; }
    const QStringList& selectedMapArray() const { return selected; }
    // The rotation and the available maps joined by single spaces.
    const QString& mapRotation() const { return rotationString; }
    const QString& availableMapList() const { return availableString; }
    // The tag of the selected game type (1 to 6); 0 when nothing is selected.
    int currentGameTypeTag() const;

    // Empties both lists; the program's start.
    void initMapArrays();
    // Rebuilds the available list from the game folder for the selected game type.
    void getMapsFromDisk();
    // Empties the available list (after a failed game folder check) and republishes it.
    void clearAvailable();
    // Replaces the rotation with the selected game type's stock maps and marks the edit.
    void setDefaultRotation();
    // Whether the rotation holds maps of the administrator's or a document's choosing: anything but
    // nothing or the stock maps of the game type it was made for.
    bool rotationEdited() const;
    // Replaces the rotation with a document's, unchecked, and republishes it; not an edit.
    void setRotation(const QStringList& maps);
    // Enables or disables the seven editor controls together, as the game folder check decides.
    void setEditorEnabled(bool enabled);

    void refreshSelectedTableTitle();
    void refreshAvailableTableTitle();

public Q_SLOTS:
    void addMap();
    void removeMap();
    void moveMapUp();
    void moveMapDown();
    void defaultMaps();
    void refreshMaps();
    // The administrator chose the game type at index in the pop-up. The type already chosen keeps
    // the rotation; another one replaces it with its stock maps, after asking when the rotation was
    // edited. Cancel puts the pop-up back on the type the rotation was made for.
    void selectGameType(int index);

Q_SIGNALS:
    // The rotation or the game type changed: the configuration has edits not in its document.
    void edited();

private:
    QList<int> selectedRows(QTableView* table) const;
    void selectRows(QTableView* table, const QList<int>& rows);
    void reload(QTableView* table, TitledListModel* model, const QStringList& maps, const QString& title);
    // Republishes the rotation after a block move; the selection follows the moved block.
    void showMove(const RotationMove& move);
    // Whether the administrator lets the edited rotation go for the stock maps of the type at index.
    bool replacingRotationAllowed(int index);

    Widgets widgets;
    Dialogs& dialogs;
    std::function<QString()> gameFolder;
    TitledListModel* availableModel;
    TitledListModel* selectedModel;
    OnFirstShow* availableModelSetting;
    OnFirstShow* selectedModelSetting;
    QStringList available;
    QStringList selected;
    QString rotationString;
    QString availableString;
    bool editorEnabled = true;
    // The pop-up index of the game type the rotation was made for: the one chosen when it was last
    // replaced. The pop-up has moved on already when the administrator's choice arrives.
    int rotationGameType = 0;
};
