/*
 * Carries texts between the form's fields and the rest of the program. Edits and button presses go
 * out as signals, with the address already trimmed; addresses, passwords and notes come in through
 * the setters.
 */
#include "ui/ConnectDialog.h"

#include <QLineEdit>
#include <QPushButton>

ConnectDialog::ConnectDialog(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    ui.connectButtons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Connect"));
    connect(ui.connectButtons, &QDialogButtonBox::accepted, this, &ConnectDialog::connectRequested);
    connect(ui.connectButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // editingFinished comes on Return and on loss of focus, so a typed address is announced
    // without pressing Connect.
    connect(ui.addressField->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { emit addressChosen(address()); });
    connect(ui.addressField, &QComboBox::activated, this, [this] { emit addressChosen(address()); });
}

// Refilling the list in code does not emit activated, so no addressChosen goes out from here.
void ConnectDialog::offerAddresses(const QStringList& addresses) {
    ui.addressField->clear();
    ui.addressField->addItems(addresses);
}

QString ConnectDialog::address() const {
    return ui.addressField->currentText().trimmed();
}

QByteArray ConnectDialog::password() const {
    return ui.passwordField->text().toLatin1();
}

void ConnectDialog::setPassword(const QByteArray& password) {
    ui.passwordField->setText(QString::fromLatin1(password));
}

void ConnectDialog::showServerInfo(const QString& text) {
    ui.serverInfo->setText(text);
}

void ConnectDialog::showPasswordNote(const QString& text) {
    ui.passwordNote->setText(text);
}
