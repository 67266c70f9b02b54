/*
 * Moves a configuration between the main window's widgets and a ServerSettings value, and reports
 * edits as signals. The widgets hold the state: read collects it, and write puts it back, with the
 * two lists going through the accessors. The writing flag ties the parts together: while it is
 * set, single controls report nothing, and the outermost writing call emits changed once at its
 * end. Number fields are tidied when their editing ends, before numberFieldEdited goes out; this
 * depends on the constructor's order of calls, because Qt runs slots in the order they were
 * connected.
 */
#include "ui/SettingsForm.h"

#include "settings/FormRules.h"
#include "settings/IntegerReading.h"
#include "settings/NumberFieldText.h"
#include "ui/NumberValidator.h"
#include "ui_mainwindow.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QTextCursor>

#include <climits>

namespace {

// The text is set only when tidying alters it, so a field that is already tidy keeps its cursor
// and sends no textChanged.
void tidy(const SettingsForm::NumberField& field) {
    const QString tidyText = tidyNumberText(field.text->text(), field.minimum, field.maximum);
    if (tidyText != field.text->text())
        field.text->setText(tidyText);
}

} // namespace

// The widgets are held by reference, so the Ui object must outlive this form. Any function in
// lists may be empty; read and write check before calling.
SettingsForm::SettingsForm(Ui::MainWindow& ui, Lists lists, QObject* parent)
    : QObject(parent), ui(ui), lists(std::move(lists)) {
    // The limits come before connectChanges so that the handler that cuts the message text runs
    // ahead of notifyChange, and listeners to changed read the text already cut.
    limitTextLengths();
    connectChanges();
    keepNumberFieldsToNumbers();
    connectEditingEnds();
}

void SettingsForm::connectEditingEnds() {
    for (const SliderField& field : sliderFields())
        connect(field.text, &QLineEdit::editingFinished, this, &SettingsForm::numberFieldEdited);
    for (QLineEdit* field : {ui.gravityLabel, ui.teamKillWarn, ui.teamKillKick})
        connect(field, &QLineEdit::editingFinished, this, &SettingsForm::numberFieldEdited);
    for (QLineEdit* field : {ui.serverName, ui.serverLocation, ui.adminName})
        connect(field, &QLineEdit::editingFinished, this, &SettingsForm::generalFieldEdited);
    connect(ui.setRconPass, &QLineEdit::editingFinished, this, &SettingsForm::rconPasswordEdited);
    for (QLineEdit* field : {ui.servMessTime, ui.servMessWait})
        connect(field, &QLineEdit::editingFinished, this, &SettingsForm::messageSettingEdited);
    // QPlainTextEdit has no editingFinished signal, so eventFilter watches it for the loss of
    // focus.
    ui.servMessText->installEventFilter(this);
}

bool SettingsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui.servMessText && event->type() == QEvent::FocusOut)
        emit messageSettingEdited();
    // The base class returns false here, so the event goes on to the text edit, which still needs
    // it for its own focus handling.
    return QObject::eventFilter(watched, event);
}

// The pairs made here drive the slider handlers, the number ranges and the editing signals. A new
// slider also needs entries in textFields, in the list of connectChanges, and in the read and
// write functions of its page.
QList<SettingsForm::SliderField> SettingsForm::sliderFields() const {
    return {
        {ui.maxPingSlider, ui.maxPingLabel},           {ui.maxPlayersSlider, ui.maxPlayersLabel},
        {ui.maxReconnectSlider, ui.maxReconnectLabel}, {ui.minPingSlider, ui.minPingLabel},
        {ui.netPortSlider, ui.netPortLabel},           {ui.joinTimeSlider, ui.joinTimeLabel},
        {ui.respawnTimeSlider, ui.respawnTimeLabel},   {ui.spectateTimeSlider, ui.spectateTimeLabel},
        {ui.kickTimeSlider, ui.kickTimeLabel},         {ui.muteMessagesSlider, ui.muteMessagesLabel},
        {ui.unmuteTimeSlider, ui.unmuteTimeLabel},     {ui.fragLimitSlider, ui.fragLimitLabel},
        {ui.timeLimitSlider, ui.timeLimitLabel},       {ui.roundLimitSlider, ui.roundLimitLabel},
        {ui.captureLimitSlider, ui.captureLimitLabel},
    };
}

// Slider ranges are taken at the moment of the call. The validators and tidying handlers keep the
// ranges found at construction, while tidyNumberFields asks anew, so a slider's range should be
// settled before the form is built.
QList<SettingsForm::NumberField> SettingsForm::numberFields() const {
    QList<NumberField> fields;
    for (const SliderField& field : sliderFields())
        fields.append({field.text, field.slider->minimum(), field.slider->maximum()});
    // Gravity alone may be negative, so it gets the whole range of int.
    fields.append({ui.gravityLabel, INT_MIN, INT_MAX});
    fields.append({ui.botsLabel, 0, maximumBots});
    fields.append({ui.teamKillWarn, 0, INT_MAX});
    fields.append({ui.teamKillKick, 0, INT_MAX});
    fields.append({ui.servMessTime, 0, INT_MAX});
    fields.append({ui.servMessWait, 0, INT_MAX});
    return fields;
}

// Each entry pairs a pointer to a ServerSettings member with its widget, which lets
// limitTextLengths look up a value's limit by the member itself instead of by a name.
QList<SettingsForm::TextField> SettingsForm::textFields() const {
    using S = ServerSettings;
    return {
        {&S::netPortLabel, ui.netPortLabel},
        {&S::setRconPass, ui.setRconPass},
        {&S::maxPlayersLabel, ui.maxPlayersLabel},
        {&S::minPingLabel, ui.minPingLabel},
        {&S::maxPingLabel, ui.maxPingLabel},
        {&S::maxReconnectLabel, ui.maxReconnectLabel},
        {&S::onlineServer1, ui.onlineServer1},
        {&S::onlineServer2, ui.onlineServer2},
        {&S::onlineServer3, ui.onlineServer3},
        {&S::joinTimeLabel, ui.joinTimeLabel},
        {&S::respawnTimeLabel, ui.respawnTimeLabel},
        {&S::spectateTimeLabel, ui.spectateTimeLabel},
        {&S::kickTimeLabel, ui.kickTimeLabel},
        {&S::muteMessagesLabel, ui.muteMessagesLabel},
        {&S::unmuteTimeLabel, ui.unmuteTimeLabel},
        {&S::fragLimitLabel, ui.fragLimitLabel},
        {&S::timeLimitLabel, ui.timeLimitLabel},
        {&S::roundLimitLabel, ui.roundLimitLabel},
        {&S::captureLimitLabel, ui.captureLimitLabel},
        {&S::gravityLabel, ui.gravityLabel},
        {&S::botsLabel, ui.botsLabel},
        {&S::teamKillWarn, ui.teamKillWarn},
        {&S::teamKillKick, ui.teamKillKick},
        {&S::serverName, ui.serverName},
        {&S::serverLocation, ui.serverLocation},
        {&S::serverHours, ui.serverHours},
        {&S::adminName, ui.adminName},
        {&S::adminEmail, ui.adminEmail},
        {&S::servMessTime, ui.servMessTime},
        {&S::servMessWait, ui.servMessWait},
    };
}

void SettingsForm::limitTextLengths() {
    for (const TextField& field : textFields())
        field.edit->setMaxLength(maximumLengthOf(field.field));
    // A text edit has no length of its own: a longer text (typed, pasted or written) is cut at
    // once, the cursor at the cut's end.
    const int messageLength = maximumLengthOf(&ServerSettings::servMessText);
    QPlainTextEdit* messages = ui.servMessText;
    // setPlainText sends textChanged again from inside this handler. The nested call finds a text
    // within the limit and returns, so the recursion ends after one level as long as cutToLength
    // gives back at most messageLength characters.
    connect(messages, &QPlainTextEdit::textChanged, this, [messages, messageLength] {
        const QString text = messages->toPlainText();
        if (text.size() <= messageLength)
            return;
        messages->setPlainText(cutToLength(text, messageLength));
        messages->moveCursor(QTextCursor::End);
    });
}

void SettingsForm::keepNumberFieldsToNumbers() {
    for (const NumberField& field : numberFields()) {
        // The field is the validator's parent and deletes it; setValidator alone does not take
        // ownership.
        field.text->setValidator(new NumberValidator(field.minimum, field.maximum, field.text));
        // Connected before the form's rules, so they read the tidy text: "08" is shown as the 8
        // that is used.
        connect(field.text, &QLineEdit::editingFinished, this, [field] { tidy(field); });
    }
}

// A validator acts on typed input only and setText passes it by, so a text written by the program
// stays as it was until this runs. The writing flag is not set here: outside a write, each field
// that is altered sends its own changed.
void SettingsForm::tidyNumberFields() {
    for (const NumberField& field : numberFields())
        tidy(field);
}

namespace {

// The values of each page of the form, the lists aside.
void readNetworkSettings(const Ui::MainWindow& ui, ServerSettings& s) {
    // A slider's value and its field's text are two separate members. Both are copied as they
    // stand, and neither is corrected from the other, so they can differ while a number is still
    // being typed.
    s.netPort = ui.netPortSlider->value();
    s.netPortLabel = ui.netPortLabel->text();
    s.setRconPass = ui.setRconPass->text();
    s.maxPlayers = ui.maxPlayersSlider->value();
    s.maxPlayersLabel = ui.maxPlayersLabel->text();
    s.minPing = ui.minPingSlider->value();
    s.minPingLabel = ui.minPingLabel->text();
    s.maxPing = ui.maxPingSlider->value();
    s.maxPingLabel = ui.maxPingLabel->text();
    s.maxReconnect = ui.maxReconnectSlider->value();
    s.maxReconnectLabel = ui.maxReconnectLabel->text();
    s.isOnlineServer = ui.isOnlineServer->isChecked();
    s.setGameSpy = ui.setGameSpy->isChecked();
    s.enableIPv6 = ui.enableIPv6->isChecked();
    s.showInMRVServerList = ui.showInMRVServerList->isChecked();
    s.onlineServer1 = ui.onlineServer1->text();
    s.onlineServer2 = ui.onlineServer2->text();
    s.onlineServer3 = ui.onlineServer3->text();
}

void readServerSettings(const Ui::MainWindow& ui, ServerSettings& s) {
    s.joinTime = ui.joinTimeSlider->value();
    s.joinTimeLabel = ui.joinTimeLabel->text();
    s.respawnTime = ui.respawnTimeSlider->value();
    s.respawnTimeLabel = ui.respawnTimeLabel->text();
    s.spectateTime = ui.spectateTimeSlider->value();
    s.spectateTimeLabel = ui.spectateTimeLabel->text();
    s.kickTime = ui.kickTimeSlider->value();
    s.kickTimeLabel = ui.kickTimeLabel->text();
    s.muteMessages = ui.muteMessagesSlider->value();
    s.muteMessagesLabel = ui.muteMessagesLabel->text();
    s.unmuteTime = ui.unmuteTimeSlider->value();
    s.unmuteTimeLabel = ui.unmuteTimeLabel->text();
    s.setDiffMapVersion = ui.setDiffMapVersion->isChecked();
    s.enableAutoKick = ui.enableAutoKick->isChecked();
}

void readGameSettings(const Ui::MainWindow& ui, ServerSettings& s) {
    s.fragLimit = ui.fragLimitSlider->value();
    s.fragLimitLabel = ui.fragLimitLabel->text();
    s.timeLimit = ui.timeLimitSlider->value();
    s.timeLimitLabel = ui.timeLimitLabel->text();
    s.roundLimit = ui.roundLimitSlider->value();
    s.roundLimitLabel = ui.roundLimitLabel->text();
    s.captureLimit = ui.captureLimitSlider->value();
    s.captureLimitLabel = ui.captureLimitLabel->text();
    // Gravity, the bots and the two team kill limits have no slider; their text is the only form
    // in which they are stored, and it is not converted here.
    s.gravityLabel = ui.gravityLabel->text();
    s.botsLabel = ui.botsLabel->text();
    s.setAllowVoting = ui.setAllowVoting->isChecked();
    s.setForceBalance = ui.setForceBalance->isChecked();
    s.setFriendlyFire = ui.setFriendlyFire->isChecked();
    s.setSpectateOwn = ui.setSpectateOwn->isChecked();
    s.setAllowCheating = ui.setAllowCheating->isChecked();
    s.teamKillWarn = ui.teamKillWarn->text();
    s.teamKillKick = ui.teamKillKick->text();
    s.dropHealthPack = ui.dropHealthPack->isChecked();
    s.enableRealism = ui.enableRealism->isChecked();
}

void readGeneralSettings(const Ui::MainWindow& ui, ServerSettings& s) {
    s.serverName = ui.serverName->text();
    s.serverLocation = ui.serverLocation->text();
    s.serverHours = ui.serverHours->text();
    s.adminName = ui.adminName->text();
    s.adminEmail = ui.adminEmail->text();
    s.enableServMess = ui.enableServMess->isChecked();
    s.servMessTime = ui.servMessTime->text();
    s.servMessWait = ui.servMessWait->text();
    // toPlainText joins the lines with newline characters, so one string carries the whole message
    // text.
    s.servMessText = ui.servMessText->toPlainText();
    s.leadMessEnabled = ui.leadMessEnabled->isChecked();
}

} // namespace

// Starts from a default ServerSettings, so a member that none of the page readers sets keeps its
// default. The readers touch different members and do not depend on each other's order.
ServerSettings SettingsForm::read() const {
    ServerSettings s;
    readNetworkSettings(ui, s);
    readServerSettings(ui, s);
    // Calling an empty std::function would throw, so a missing accessor gives an empty list
    // instead; the same holds for the rotation below.
    s.banEntries = lists.banList ? lists.banList() : BanEntries();
    readGameSettings(ui, s);
    readGeneralSettings(ui, s);
    // A combo box with no choice has index -1, which is stored as 0, the first game type.
    s.gameType = ui.gameType->currentIndex() < 0 ? 0 : ui.gameType->currentIndex();
    s.selectedMapArray = lists.rotation ? lists.rotation() : QStringList();
    return s;
}

namespace {

// A text field is only rewritten when its text differs, so the cursor of a field being edited
// stays where it is.
void putText(QLineEdit* field, const QString& text) {
    if (field->text() != text)
        field->setText(text);
}

// The page writers expect writing to be set. setValue holds a value to the slider's range, and
// sliderMoved then leaves the text alone: with a slider that ends at 100, a stored 150 puts the
// slider at 100 while its field still shows the stored text. Without the flag the field would be
// overwritten with 100.
void writeNetworkSettings(Ui::MainWindow& ui, const ServerSettings& s) {
    putText(ui.netPortLabel, s.netPortLabel);
    ui.netPortSlider->setValue(s.netPort);
    putText(ui.setRconPass, s.setRconPass);
    putText(ui.maxPlayersLabel, s.maxPlayersLabel);
    ui.maxPlayersSlider->setValue(s.maxPlayers);
    putText(ui.minPingLabel, s.minPingLabel);
    ui.minPingSlider->setValue(s.minPing);
    putText(ui.maxPingLabel, s.maxPingLabel);
    ui.maxPingSlider->setValue(s.maxPing);
    putText(ui.maxReconnectLabel, s.maxReconnectLabel);
    ui.maxReconnectSlider->setValue(s.maxReconnect);
    ui.isOnlineServer->setChecked(s.isOnlineServer);
    ui.setGameSpy->setChecked(s.setGameSpy);
    ui.enableIPv6->setChecked(s.enableIPv6);
    ui.showInMRVServerList->setChecked(s.showInMRVServerList);
    putText(ui.onlineServer1, s.onlineServer1);
    putText(ui.onlineServer2, s.onlineServer2);
    putText(ui.onlineServer3, s.onlineServer3);
}

void writeServerSettings(Ui::MainWindow& ui, const ServerSettings& s) {
    putText(ui.joinTimeLabel, s.joinTimeLabel);
    ui.joinTimeSlider->setValue(s.joinTime);
    putText(ui.respawnTimeLabel, s.respawnTimeLabel);
    ui.respawnTimeSlider->setValue(s.respawnTime);
    putText(ui.spectateTimeLabel, s.spectateTimeLabel);
    ui.spectateTimeSlider->setValue(s.spectateTime);
    putText(ui.kickTimeLabel, s.kickTimeLabel);
    ui.kickTimeSlider->setValue(s.kickTime);
    putText(ui.muteMessagesLabel, s.muteMessagesLabel);
    ui.muteMessagesSlider->setValue(s.muteMessages);
    putText(ui.unmuteTimeLabel, s.unmuteTimeLabel);
    ui.unmuteTimeSlider->setValue(s.unmuteTime);
    // Signals are not blocked here: only notifyChange is silent during a write, and other slots
    // connected to toggled still run when a box changes.
    ui.setDiffMapVersion->setChecked(s.setDiffMapVersion);
    ui.enableAutoKick->setChecked(s.enableAutoKick);
}

void writeGameSettings(Ui::MainWindow& ui, const ServerSettings& s) {
    putText(ui.fragLimitLabel, s.fragLimitLabel);
    ui.fragLimitSlider->setValue(s.fragLimit);
    putText(ui.timeLimitLabel, s.timeLimitLabel);
    ui.timeLimitSlider->setValue(s.timeLimit);
    putText(ui.roundLimitLabel, s.roundLimitLabel);
    ui.roundLimitSlider->setValue(s.roundLimit);
    putText(ui.captureLimitLabel, s.captureLimitLabel);
    ui.captureLimitSlider->setValue(s.captureLimit);
    // These texts have no slider to set, so putText is all that is needed.
    putText(ui.gravityLabel, s.gravityLabel);
    putText(ui.botsLabel, s.botsLabel);
    ui.setAllowVoting->setChecked(s.setAllowVoting);
    ui.setForceBalance->setChecked(s.setForceBalance);
    ui.setFriendlyFire->setChecked(s.setFriendlyFire);
    ui.setSpectateOwn->setChecked(s.setSpectateOwn);
    ui.setAllowCheating->setChecked(s.setAllowCheating);
    putText(ui.teamKillWarn, s.teamKillWarn);
    putText(ui.teamKillKick, s.teamKillKick);
    ui.dropHealthPack->setChecked(s.dropHealthPack);
    ui.enableRealism->setChecked(s.enableRealism);
}

void writeGeneralSettings(Ui::MainWindow& ui, const ServerSettings& s) {
    putText(ui.serverName, s.serverName);
    ui.serverNameLabel->setText(s.serverName);
    // The heading cuts a long name to the window's width; the whole of it is a hover away.
    ui.serverNameLabel->setToolTip(s.serverName);
    putText(ui.serverLocation, s.serverLocation);
    putText(ui.serverHours, s.serverHours);
    putText(ui.adminName, s.adminName);
    putText(ui.adminEmail, s.adminEmail);
    ui.enableServMess->setChecked(s.enableServMess);
    putText(ui.servMessTime, s.servMessTime);
    putText(ui.servMessWait, s.servMessWait);
    // The same guard as in putText, which takes only a QLineEdit: setPlainText would move the
    // cursor to the start and drop the undo history even for an equal text.
    if (ui.servMessText->toPlainText() != s.servMessText)
        ui.servMessText->setPlainText(s.servMessText);
    ui.leadMessEnabled->setChecked(s.leadMessEnabled);
}

} // namespace

void SettingsForm::writeFields(const ServerSettings& s) {
    // True only for the call that found the flag clear. Called on its own, writeFields emits
    // changed itself; called from write it finds the flag set, leaves it set and emits nothing, so
    // the lists can still be written silently.
    const bool outer = !writing;
    writing = true;
    writeNetworkSettings(ui, s);
    writeServerSettings(ui, s);
    writeGameSettings(ui, s);
    writeGeneralSettings(ui, s);
    // An index outside the box's entries leaves the current game type as it is: with five entries,
    // both -1 and 5 are skipped.
    if (s.gameType >= 0 && s.gameType < ui.gameType->count()) {
        // The game type's own action rebuilds the rotation; a written configuration brings its own.
        const QSignalBlocker blocker(ui.gameType);
        ui.gameType->setCurrentIndex(s.gameType);
    }
    if (outer) {
        // The flag is cleared before the signal, so a slot that changes a control or writes the
        // form again is reported as usual.
        writing = false;
        Q_EMIT changed();
    }
}

// Sets the flag before calling writeFields, so that fields and lists together give one changed,
// sent when the whole configuration is in place.
void SettingsForm::write(const ServerSettings& s) {
    const bool outer = !writing;
    writing = true;
    writeFields(s);
    // An editor that calls listChanged while it is being filled stays silent too, because that
    // call goes through notifyChange.
    if (lists.setRotation)
        lists.setRotation(s.selectedMapArray);
    if (lists.setBanList)
        lists.setBanList(s.banEntries);
    if (outer) {
        writing = false;
        Q_EMIT changed();
    }
}

// Only the enabled state changes. The texts stay in the disabled fields, and read still returns
// them.
void SettingsForm::applyMessageRule() {
    const bool on = ui.enableServMess->isChecked();
    ui.servMessTime->setEnabled(on);
    ui.servMessWait->setEnabled(on);
    ui.servMessText->setEnabled(on);
}

void SettingsForm::enableOnlineServerItems() {
    const bool on = ui.isOnlineServer->isChecked();
    ui.setGameSpy->setEnabled(on);
    ui.showInMRVServerList->setEnabled(on);
    // The master servers are the game's own; they are kept in documents but never edited here.
    ui.onlineServer1->setEnabled(false);
    // These are disabled whatever the switch says, unlike the two boxes above that follow it.
    ui.onlineServer2->setEnabled(false);
    ui.onlineServer3->setEnabled(false);
}

// The single controls and listChanged all report through here, so testing the flag in this one
// place silences them during a write.
void SettingsForm::notifyChange() {
    if (!writing)
        Q_EMIT changed();
}

// Outside a write, a move that alters the text sends changed twice, once through the field's
// textChanged and once from the call below, so listeners must cope with repeats. The opposite way
// is not handled here: typing in the field does not move the slider.
void SettingsForm::sliderMoved(const SliderField& field) {
    // A slider moved by the administrator shows its value in its text field, which is what a
    // document stores; the program's own writes set both already.
    if (!writing)
        putText(field.text, QString::number(field.slider->value()));
    notifyChange();
}

void SettingsForm::connectChanges() {
    for (const SliderField& field : sliderFields()) {
        // The pair is captured by value, since the loop's reference and the temporary list behind
        // it are gone when the slot runs.
        connect(field.slider, &QSlider::valueChanged, this, [this, field] { sliderMoved(field); });
        // Letting go of a slider sets the text even when the value did not change: with "25" typed
        // and the slider pressed and released at 20, valueChanged stays silent, but the field
        // still becomes "20".
        connect(field.slider, &QSlider::sliderReleased, this,
                [this, field] { field.text->setText(QString::number(field.slider->value())); });
    }
    // The same fields as in textFields. One added there is limited in length, but its edits are
    // reported only once it is listed here too.
    const QList<QLineEdit*> texts{
        ui.netPortLabel,   ui.setRconPass,       ui.maxPlayersLabel,   ui.minPingLabel,
        ui.maxPingLabel,   ui.maxReconnectLabel, ui.onlineServer1,     ui.onlineServer2,
        ui.onlineServer3,  ui.joinTimeLabel,     ui.respawnTimeLabel,  ui.spectateTimeLabel,
        ui.kickTimeLabel,  ui.muteMessagesLabel, ui.unmuteTimeLabel,   ui.fragLimitLabel,
        ui.timeLimitLabel, ui.roundLimitLabel,   ui.captureLimitLabel, ui.gravityLabel,
        ui.botsLabel,      ui.teamKillWarn,      ui.teamKillKick,      ui.serverName,
        ui.serverLocation, ui.serverHours,       ui.adminName,         ui.adminEmail,
        ui.servMessTime,   ui.servMessWait,
    };
    // textChanged, unlike textEdited, is also sent for texts set by the program, which is why
    // notifyChange has to test the writing flag.
    for (QLineEdit* text : texts)
        connect(text, &QLineEdit::textChanged, this, &SettingsForm::notifyChange);
    connect(ui.servMessText, &QPlainTextEdit::textChanged, this, &SettingsForm::notifyChange);
    const QList<QCheckBox*> boxes{
        ui.isOnlineServer, ui.setGameSpy,       ui.showInMRVServerList, ui.setDiffMapVersion,
        ui.enableAutoKick, ui.setAllowVoting,   ui.setForceBalance,     ui.setFriendlyFire,
        ui.setSpectateOwn, ui.setAllowCheating, ui.dropHealthPack,      ui.enableRealism,
        ui.enableServMess, ui.leadMessEnabled,  ui.enableIPv6,
    };
    for (QCheckBox* box : boxes)
        connect(box, &QCheckBox::toggled, this, &SettingsForm::notifyChange);
    // writeFields blocks this box's signals while it sets the index; the changed at the end of the
    // write covers that.
    connect(ui.gameType, &QComboBox::currentIndexChanged, this, &SettingsForm::notifyChange);
}
