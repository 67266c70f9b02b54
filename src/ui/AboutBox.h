#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutBox;
}

// The about box: name, version and notices, with links to the makers' pages.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
    ~AboutBox() override;

    // The program's name, its version line and the notice about the game's own server.
    void showTexts(const QString& title, const QString& version, const QString& disclaimer);

signals:
    void websiteRequested();
    void donationRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The form is the window's own: the controllers use the methods and signals above.
    std::unique_ptr<Ui::AboutBox> ui;
};
