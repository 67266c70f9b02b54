/*
 * Runs the program's modal dialogs and returns each answer as a plain value, with a separate value
 * for no answer: -1, an empty string or nullopt. Alerts and the reason question register
 * themselves in openAlert while their event loop runs, so closeOpenAlert can end the innermost
 * one; the file panels do not, and end early only through dismissAll. Once dismissAll has set its
 * flag, a panel still open returns unanswered and later requests return at once without showing
 * anything.
 */
#include "ui/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

// Panels with no folder of their own to start in (an untitled configuration) open in the user's
// home folder rather than wherever the program happened to be started.
QString panelFolder(const QString& startFolder) {
    // A path that is missing or names a file also falls back to the home folder.
    return startFolder.isEmpty() || !QFileInfo(startFolder).isDir() ? QDir::homePath() : startFolder;
}

} // namespace

QWidget* QtDialogs::panelParent() {
    // A modal panel comes before the active window, so a dialog opened from inside another belongs
    // to that one. With no active window the result is null and the dialog has no parent.
    if (QWidget* active = QApplication::activeModalWidget())
        return active;
    return QApplication::activeWindow();
}

void QtDialogs::beep() {
    QApplication::beep();
}

void QtDialogs::dismissAll() {
    // Set before any loop is ended, so code that resumes after its panel closes cannot open
    // another one.
    dismissed = true;
    // Ending the modal panels' own event loops; each returns unanswered.
    for (QWidget* modal = QApplication::activeModalWidget(); modal;) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        // Only a QDialog has done(); any other modal widget ends the walk.
        if (!dialog)
            break;
        dialog->done(QDialog::Rejected);
        // Closing a dialog uncovers the modal one beneath it. Getting the same widget back means
        // it did not close, and going on would loop forever.
        QWidget* next = QApplication::activeModalWidget();
        if (next == modal)
            break;
        modal = next;
    }
}

namespace {

QMessageBox::Icon iconOf(AlertKind kind) {
    switch (kind) {
    case AlertKind::Information:
        return QMessageBox::Information;
    case AlertKind::Question:
        return QMessageBox::Question;
    case AlertKind::Warning:
        break;
    }
    // Warning leaves the switch to end here, so a value outside the enumeration gets the warning
    // icon too.
    return QMessageBox::Warning;
}

} // namespace

QString alertWindowTitle(AlertKind kind) {
    switch (kind) {
    case AlertKind::Information:
        return QStringLiteral("Morvane");
    case AlertKind::Question:
        return QStringLiteral("Morvane: Question");
    case AlertKind::Warning:
        break;
    }
    return QStringLiteral("Morvane: Problem");
}

// Returns the position of the pressed button in the caller's list, or -1 when the alert was
// dismissed or closed from outside. With the buttons "Replace Rotation" and "Cancel", Escape
// presses Cancel and gives 1. An empty list becomes a single OK, which gives 0.
int QtDialogs::showAlert(const QString& title, const QString& message, const QStringList& buttons,
                         AlertKind kind) {
    if (dismissed)
        return -1;
    QMessageBox box(panelParent());
    box.setIcon(iconOf(kind));
    box.setWindowTitle(alertWindowTitle(kind));
    box.setText(title);
    box.setInformativeText(message);
    box.setTextFormat(Qt::PlainText);
    const QStringList titles = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
    QList<QAbstractButton*> added;
    for (const QString& text : titles) {
        // One role for all keeps the buttons in the caller's order. It also means the box finds
        // no escape button of its own, so it cannot be closed without an answer, except by a
        // button the caller named "Cancel".
        QPushButton* button = box.addButton(text, QMessageBox::ActionRole);
        added.append(button);
        if (text == QStringLiteral("Cancel"))
            box.setEscapeButton(button);
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
    // An alert opened inside another's event loop takes its place here and puts the outer one back
    // after exec(). The pointer refers to a local box, so it must be restored before this method
    // returns.
    QDialog* const outer = std::exchange(openAlert, &box);
    closedFromOutside = false;
    box.exec();
    openAlert = outer;
    // Reading the flag also clears it, so an outer alert that finishes later is not taken for one
    // closed from outside.
    if (dismissed || std::exchange(closedFromOutside, false))
        return -1;
    // A clicked button that is not in the list, or none at all, counts as the first button.
    const int pressed = static_cast<int>(added.indexOf(box.clickedButton()));
    return pressed < 0 ? 0 : pressed;
}

void QtDialogs::closeOpenAlert() {
    if (!openAlert)
        return;
    // Set before done(), because the result code alone is not what the waiting method checks.
    closedFromOutside = true;
    openAlert->done(-1);
}

QString QtDialogs::chooseFolder(const QString& startFolder) {
    if (dismissed)
        return {};
    QFileDialog panel(panelParent(), QObject::tr("Choose the game folder"), panelFolder(startFolder));
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly, true);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    // A cancelled panel and one ended by dismissAll look the same to the caller: an empty string.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return {};
    return panel.selectedFiles().constFirst();
}

QString QtDialogs::chooseFileToOpen(const QString& startFolder, const QString& suffix) {
    if (dismissed)
        return {};
    QFileDialog panel(panelParent(), QObject::tr("Open"), panelFolder(startFolder));
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    if (!suffix.isEmpty())
        panel.setNameFilter(QObject::tr("Server configurations (*.%1)").arg(suffix));
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return {};
    return panel.selectedFiles().constFirst();
}

QString QtDialogs::chooseFileToSave(const QString& startFolder, const QString& proposedName) {
    if (dismissed)
        return {};
    QFileDialog panel(panelParent(), QObject::tr("Save"), panelFolder(startFolder));
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without the document's extension gets it, so the saved file stays one that the
    // open panel and the desktop recognise.
    const QString suffix = QFileInfo(proposedName).suffix();
    // Only the part after the last dot counts: "server.old.cfg" gives "cfg" and the filter
    // "*.cfg". A proposed name without an extension leaves the panel with neither a default suffix
    // nor a filter.
    if (!suffix.isEmpty()) {
        panel.setDefaultSuffix(suffix);
        panel.setNameFilter(QObject::tr("Server configurations (*.%1)").arg(suffix));
    }
    panel.selectFile(proposedName);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return {};
    return panel.selectedFiles().constFirst();
}

void QtDialogs::openUrl(const QUrl& url) {
    // Without a browser or a file opener nothing would happen at all; the alert says where to look.
    if (QDesktopServices::openUrl(url))
        return;
    // After dismissAll this alert does not appear either, since showAlert returns at once.
    const UnopenedPageText text = unopenedPageText(url);
    showAlert(text.title, text.message, {QStringLiteral("OK")}, AlertKind::Warning);
}

std::optional<ReasonAnswer> QtDialogs::askReason(const ReasonQuestion& question) {
    if (dismissed)
        return std::nullopt;
    QDialog panel(panelParent());
    panel.setWindowTitle(alertWindowTitle(AlertKind::Question));
    auto* layout = new QFormLayout(&panel);
    auto* headline = new QLabel(question.title, &panel);
    headline->setTextFormat(Qt::PlainText);
    layout->addRow(headline);
    if (!question.message.isEmpty()) {
        auto* message = new QLabel(question.message, &panel);
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        layout->addRow(message);
    }
    auto* reason = new QLineEdit(&panel);
    reason->setMaxLength(question.maximumLength);
    layout->addRow(QObject::tr("&Reason:"), reason);
    QComboBox* duration = nullptr;
    if (!question.durations.isEmpty()) {
        duration = new QComboBox(&panel);
        duration->addItems(question.durations);
        // Keeps the preset choice within the list: with three durations, 5 becomes 2 and -1
        // becomes 0. The list must not be empty here, or the upper bound would fall below the
        // lower one.
        duration->setCurrentIndex(std::clamp(question.duration, 0, int(question.durations.size()) - 1));
        layout->addRow(QObject::tr("&For:"), duration);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &panel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &panel, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &panel, &QDialog::reject);
    layout->addRow(buttons);
    QDialog* const outer = std::exchange(openAlert, &panel);
    closedFromOutside = false;
    const int result = panel.exec();
    openAlert = outer;
    // The flag is read before the result so that it is cleared in every case where the panel was
    // closed from outside. Tested after the result, it would stay set and an outer alert would
    // return -1 as well.
    if (dismissed || std::exchange(closedFromOutside, false) || result != QDialog::Accepted)
        return std::nullopt;
    // An empty reason is still an answer. The duration is a position in question.durations, or -1
    // when no choice was offered.
    return ReasonAnswer{reason->text().trimmed(), duration ? duration->currentIndex() : -1};
}
