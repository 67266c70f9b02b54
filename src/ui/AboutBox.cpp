#include "ui/AboutBox.h"
#include "ui_aboutbox.h"

#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QShowEvent>

AboutBox::AboutBox(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::AboutBox>()) {
    ui->setupUi(this);
    ui->appTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // Return closes the box: it must not open a web page just because a link button has focus.
    ui->websiteButton->setAutoDefault(false);
    ui->donateButton->setAutoDefault(false);
    ui->closeButton->setFocus();
    connect(ui->websiteButton, &QPushButton::clicked, this, &AboutBox::websiteRequested);
    connect(ui->donateButton, &QPushButton::clicked, this, &AboutBox::donationRequested);
}

AboutBox::~AboutBox() = default;

void AboutBox::showTexts(const QString& title, const QString& version, const QString& disclaimer) {
    ui->appTitle->setText(title);
    ui->versionString->setText(version);
    ui->disclaimString->setText(disclaimer);
}

void AboutBox::showEvent(QShowEvent* event) {
    // Unless the controller has given the box a picture, it shows the application's icon.
    const QIcon icon = QGuiApplication::windowIcon();
    if (ui->iconLabel->pixmap().isNull() && !icon.isNull())
        ui->iconLabel->setPixmap(icon.pixmap(ui->iconLabel->maximumSize()));
    QDialog::showEvent(event);
    // Centred by its frame, which only a shown window knows: placed before the window manager
    // had framed it, the box would sit off-centre by half its title bar.
    if (!event->spontaneous()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        keepOnScreen(*this);
    }
}
