/*
 * Connects the button box to the dialog's accept and reject, sets up keyboard access, and shows or
 * hides the game folder hint.
 */
#include "ui/PrefsPanel.h"

#include "ui/KeyboardAccess.h"
#include "ui/WindowPlacement.h"

PrefsPanel::PrefsPanel(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    connect(ui.prefsButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui.prefsButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Captions come first: assignMnemonics passes over a label that has no buddy yet.
    KeyboardAccess::giveCaptionsTheirFields(*this);
    KeyboardAccess::assignMnemonics(*this, QString());
}

void PrefsPanel::showGameFolderHint(const QString& hint) {
    ui.gameFolderHint->setText(hint);
    ui.gameFolderHint->show();
}

void PrefsPanel::askForGameFolder() {
    showCentred(*this);
    ui.browseButton->setFocus();
}

void PrefsPanel::hideGameFolderHint() {
    ui.gameFolderHint->hide();
}
