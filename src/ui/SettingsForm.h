#pragma once

#include "bans/BanEntries.h"

#include <QObject>
#include <QStringList>

#include <functional>

#include "settings/ServerSettings.h"

namespace Ui {
class MainWindow;
}
class QLineEdit;
class QSlider;

// The settings form of the main window as one ServerSettings: the widgets are the one holder of
// the configuration being edited, and this class reads it from them and writes it into them.
// The rotation and the ban list live in their editors, reached through the list accessors.
class SettingsForm : public QObject {
    Q_OBJECT
public:
    struct Lists {
        std::function<QStringList()> rotation;
        std::function<void(const QStringList&)> setRotation;
        std::function<BanEntries()> banList;
        std::function<void(const BanEntries&)> setBanList;
    };

    SettingsForm(Ui::MainWindow& ui, Lists lists, QObject* parent = nullptr);

    ServerSettings read() const;
    // Puts every single value into the widgets (a slider and its text field both, and the
    // server-name display), then both lists into their editors.
    void write(const ServerSettings& settings);
    // The single values only; the lists stay as they are.
    void writeFields(const ServerSettings& settings);

    // The enabling rules of the message and online-server switches; the ban list editor keeps
    // the auto-kick rule, as it also follows the list's size.
    void applyMessageRule();
    void enableOnlineServerItems();

    // The fifteen sliders with their text fields, in the form's order.
    struct SliderField {
        QSlider* slider;
        QLineEdit* text;
    };
    QList<SliderField> sliderFields() const;

    // Every field that holds a number, with the values it takes: a slider's field those of its
    // slider, the others those that make sense for them (no negative counts or times, at most as
    // many bots as players).
    struct NumberField {
        QLineEdit* text;
        int minimum;
        int maximum;
    };
    QList<NumberField> numberFields() const;
    // Puts every number field's text into its tidy form (NumberFieldText.h), so that a text the
    // program wrote, from a document for instance, shows the value that is used.
    void tidyNumberFields();

    // Every one-line text field with the configuration's value it shows; each takes at most its
    // value's limit (FormRules.h), as does the message text.
    struct TextField {
        QString ServerSettings::*field;
        QLineEdit* edit;
    };
    QList<TextField> textFields() const;

    // The rotation or the ban list changed in its editor.
    void listChanged() { notifyChange(); }

Q_SIGNALS:
    // Any control of the form changed, by the administrator or by the program.
    void changed();
    // The administrator has finished editing a field (Return, or the field lost the focus): a
    // number field, one of the general texts that may not be empty, the rcon password, or the
    // timing or text of the messages. The message text takes Return as a new line, so its
    // editing ends only when it loses the focus.
    void numberFieldEdited();
    void generalFieldEdited();
    void rconPasswordEdited();
    void messageSettingEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectEditingEnds();
    void connectChanges();
    void limitTextLengths();
    void keepNumberFieldsToNumbers();
    void notifyChange();
    void sliderMoved(const SliderField& field);

    Ui::MainWindow& ui;
    Lists lists;
    // While the program writes the form, sliders must not overwrite their text fields and
    // change notices are gathered into one.
    bool writing = false;
};
