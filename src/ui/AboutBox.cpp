#include "ui/AboutBox.h"

#include <QGuiApplication>
#include <QIcon>

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    ui.appTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(ui.closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBox::showEvent(QShowEvent* event) {
    // Unless the controller has given the box a picture, it shows the application's icon.
    const QIcon icon = QGuiApplication::windowIcon();
    if (ui.iconLabel->pixmap().isNull() && !icon.isNull())
        ui.iconLabel->setPixmap(icon.pixmap(ui.iconLabel->maximumSize()));
    QDialog::showEvent(event);
}
