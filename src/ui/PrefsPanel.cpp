#include "ui/PrefsPanel.h"

PrefsPanel::PrefsPanel(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    connect(ui.prefsButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui.prefsButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}
