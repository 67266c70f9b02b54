/*
 * Links captions to their fields and puts mnemonics into the texts of labels, buttons and tabs.
 * giveCaptionsTheirFields has to run before assignMnemonics, which passes over labels without a
 * buddy. assignMnemonics gathers controls as pairs of functions that read and write a text, so
 * that labels, buttons and tab titles go through the same assignment, which keeps a set of the
 * lower-case letters in use. The window's own controls and tabs are served first; each tab page
 * then starts from a copy of the letters taken so far.
 */
#include "ui/KeyboardAccess.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QSlider>
#include <QTabWidget>

#include <bitset>
#include <functional>

namespace KeyboardAccess {

namespace {

// Null for an empty cell, a nested layout or another kind of widget, since qobject_cast hands a
// null pointer through.
QWidget* fieldOf(QLayoutItem* item) {
    QWidget* widget = item ? item->widget() : nullptr;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QPlainTextEdit*>(widget))
        return widget;
    return nullptr;
}

// A label that captions what follows it ends with a colon.
QLabel* captionOf(QLayoutItem* item) {
    auto* label = qobject_cast<QLabel*>(item ? item->widget() : nullptr);
    // A label that already has a buddy is left out, so it keeps the one it has.
    return label && !label->buddy() && label->text().endsWith(u':') ? label : nullptr;
}

QLabel* captionAt(QGridLayout& grid, int row, int column) {
    return captionOf(grid.itemAtPosition(row, column));
}

// A caption names the field right of it in its row: the first one before the next label.
void captionsOfGrid(QGridLayout& grid) {
    for (int row = 0; row < grid.rowCount(); ++row)
        for (int column = 0; column + 1 < grid.columnCount(); ++column) {
            QLabel* caption = captionAt(grid, row, column);
            if (!caption)
                continue;
            for (int next = column + 1; next < grid.columnCount(); ++next) {
                QLayoutItem* item = grid.itemAtPosition(row, next);
                // A label that spans several columns turns up in each of them: the search from its
                // first column stops at the label itself, and the one from its last column can
                // reach the field.
                if (item && qobject_cast<QLabel*>(item->widget()))
                    break;
                if (QWidget* field = fieldOf(item)) {
                    caption->setBuddy(field);
                    break;
                }
            }
        }
}

void captionsOfBox(QBoxLayout& box) {
    for (int index = 0; index + 1 < box.count(); ++index) {
        QLabel* caption = captionOf(box.itemAt(index));
        if (!caption)
            continue;
        // Only the very next item counts here: a spacer or a button between the two leaves the
        // caption without a buddy.
        if (QWidget* field = fieldOf(box.itemAt(index + 1)))
            caption->setBuddy(field);
    }
}

// A control whose text can carry a mnemonic.
struct Control {
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
    // Where letters run short, fields' captions and tabs come first, then buttons, then check
    // boxes.
    int priority = 0;
};

// Whether widget lies on a tab page below root: the page is a group of its own.
bool insidePage(const QWidget* widget, const QWidget* root) {
    // QTabWidget keeps its pages in a QStackedWidget, so a parent that sits in such a stack is a
    // page. The walk ends at root, so when root is itself a page, the controls directly on it are
    // not taken for another group's.
    for (const QWidget* parent = widget->parentWidget(); parent && parent != root;
         parent = parent->parentWidget()) {
        const QWidget* stack = parent->parentWidget();
        if (stack && stack->inherits("QStackedWidget") &&
            qobject_cast<const QTabWidget*>(stack->parentWidget()))
            return true;
    }
    return false;
}

QList<Control> controlsOf(QWidget& root) {
    QList<Control> controls;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (insidePage(widget, &root))
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy() && !label->text().isEmpty())
            controls.append(
                {[label] { return label->text(); }, [label](const QString& t) { label->setText(t); }});
        else if (auto* button = qobject_cast<QAbstractButton*>(widget);
                 button && !button->text().isEmpty() && button->focusPolicy() != Qt::NoFocus &&
                 button->objectName() != QLatin1String("qt_tabwidget_scrollbutton"))
            controls.append({[button] { return button->text(); },
                             [button](const QString& t) { button->setText(t); },
                             qobject_cast<QCheckBox*>(button) ? 2 : 1});
    }
    return controls;
}

// The letters of text that could become its mnemonic: those not used yet, the first letters of
// words before the others.
QList<qsizetype> freePlaces(const QString& text, const QSet<QChar>& used) {
    // With m used, "Max players" gives 4 for the p that starts a word, then 1, 2, 5, 7, 8, 9 and
    // 10; the second a is passed over as seen.
    QList<qsizetype> initials;
    QList<qsizetype> others;
    std::bitset<128> seen;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Letters outside ASCII are passed over, which also keeps the index into seen below 128.
        if (c.unicode() >= 128 || !c.isLetterOrNumber())
            continue;
        const QChar lower = c.toLower();
        if (seen[lower.unicode()] || used.contains(lower))
            continue;
        seen.set(lower.unicode());
        (i == 0 || text.at(i - 1).isSpace() ? initials : others).append(i);
    }
    return initials + others;
}

// Each control in turn, by priority and then the one with the fewest letters left first, gets
// its best free letter.
void assignGroup(QList<Control> controls, QSet<QChar>& used) {
    // Mnemonics already present are reserved before a new one is given out, wherever they stand in
    // the list.
    for (const Control& control : controls)
        if (const QChar letter = mnemonicOf(control.text()); !letter.isNull())
            used.insert(letter);
    controls.removeIf([](const Control& control) { return !mnemonicOf(control.text()).isNull(); });
    while (!controls.isEmpty()) {
        const auto rank = [&](qsizetype at) {
            // Pairs compare by priority first: (0, 5) goes before (1, 1). The count is taken anew
            // in every round, because used grows.
            return std::pair(controls.at(at).priority, freePlaces(controls.at(at).text(), used).size());
        };
        qsizetype best = 0;
        auto bestRank = rank(0);
        for (qsizetype i = 1; i < controls.size(); ++i) {
            if (const auto ranked = rank(i); ranked < bestRank) {
                best = i;
                bestRank = ranked;
            }
        }
        // Taken out whether or not a letter is found, so every round shortens the list and the
        // loop ends.
        const Control control = controls.takeAt(best);
        const QString text = control.text();
        const QList<qsizetype> places = freePlaces(text, used);
        if (places.isEmpty())
            continue;
        used.insert(text.at(places.first()).toLower());
        // With p used, "Port" becomes "P&ort".
        control.setText(text.left(places.first()) + u'&' + text.mid(places.first()));
    }
}

} // namespace

QChar mnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            return text.at(i + 1).toLower();
        // A doubled ampersand stands for a plain one, so both are skipped: "Save && &Quit" gives
        // q.
        ++i;
    }
    return {};
}

void giveCaptionsTheirFields(QWidget& window) {
    for (QLayout* layout : window.findChildren<QLayout*>()) {
        if (auto* grid = qobject_cast<QGridLayout*>(layout))
            captionsOfGrid(*grid);
        else if (auto* box = qobject_cast<QBoxLayout*>(layout))
            captionsOfBox(*box);
    }
}

void keepSlidersOutOfTabChain(QWidget& window) {
    for (QSlider* slider : window.findChildren<QSlider*>())
        slider->setFocusPolicy(Qt::ClickFocus);
}

void assignMnemonics(QWidget& window, const QString& reserved) {
    QSet<QChar> windowLetters;
    for (const QChar letter : reserved)
        windowLetters.insert(letter.toLower());
    QList<Control> windowControls = controlsOf(window);
    const QList<QTabWidget*> tabWidgets = window.findChildren<QTabWidget*>();
    for (QTabWidget* tabs : tabWidgets)
        for (int index = 0; index < tabs->count(); ++index)
            windowControls.append({[tabs, index] { return tabs->tabText(index); },
                                   [tabs, index](const QString& t) { tabs->setTabText(index, t); }});
    assignGroup(windowControls, windowLetters);
    for (QTabWidget* tabs : tabWidgets)
        for (int index = 0; index < tabs->count(); ++index) {
            // A fresh copy for each page: pages of one tab widget are not shown together, so two
            // of them may use the same letter.
            QSet<QChar> pageLetters = windowLetters;
            assignGroup(controlsOf(*tabs->widget(index)), pageLetters);
        }
}

} // namespace KeyboardAccess
