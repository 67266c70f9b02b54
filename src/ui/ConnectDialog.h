#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include "ui_connectdialog.h"

// Server ▸ Connect to server...: the address of a server elsewhere (those connected to before
// offered again), what it says of itself, and its rcon password. The dialog only shows and asks;
// the controller probes the server, reads the secret store and connects.
class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectDialog(QWidget* parent = nullptr);

    void offerAddresses(const QStringList& addresses);
    QString address() const;
    QByteArray password() const;
    void setPassword(const QByteArray& password);
    // What getinfo answered, or why nothing did.
    void showServerInfo(const QString& text);
    // Where the password comes from, or why it is asked for each time.
    void showPasswordNote(const QString& text);

signals:
    // An address was typed or chosen: the moment to ask the server and the secret store.
    void addressChosen(const QString& address);
    void connectRequested();

private:
    Ui::ConnectDialog ui;
};
