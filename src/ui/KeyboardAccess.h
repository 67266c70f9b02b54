#pragma once

#include <QString>

class QWidget;

// Keyboard access to a window's controls, set up once when the window is built.
namespace KeyboardAccess {

// Every caption of a field (a label ending with a colon) gets the field as its buddy: the first
// text field, pop-up or text area after it in its row of a grid or box layout.
void giveCaptionsTheirFields(QWidget& window);

// Sliders stay out of the Tab chain (a click still focuses one); their text fields are in it.
void keepSlidersOutOfTabChain(QWidget& window);

// Gives every caption with a buddy, button, check box and tab that has no mnemonic one, unique
// among the controls shown together: the window's own controls and its tabs, then each tab page
// with those. Letters in reserved (the menu bar's) and mnemonics already given are not reused.
// Where letters run short, captions and buttons go before check boxes, and a control none of
// whose letters is free stays without one.
void assignMnemonics(QWidget& window, const QString& reserved);

// The mnemonic letter of a control's text, lower case; a null character when it has none.
QChar mnemonicOf(const QString& text);

} // namespace KeyboardAccess
