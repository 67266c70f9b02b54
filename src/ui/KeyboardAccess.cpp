#include "ui/KeyboardAccess.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QSlider>
#include <QTabWidget>

#include <functional>

namespace KeyboardAccess {

namespace {

QWidget* fieldOf(QLayoutItem* item) {
    QWidget* widget = item ? item->widget() : nullptr;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QPlainTextEdit*>(widget))
        return widget;
    return nullptr;
}

void captionsOfGrid(QGridLayout& grid) {
    for (int row = 0; row < grid.rowCount(); ++row) {
        auto* caption = qobject_cast<QLabel*>(
            grid.itemAtPosition(row, 0) ? grid.itemAtPosition(row, 0)->widget() : nullptr);
        if (!caption || caption->buddy())
            continue;
        for (int column = 1; column < grid.columnCount(); ++column)
            if (QWidget* field = fieldOf(grid.itemAtPosition(row, column))) {
                caption->setBuddy(field);
                break;
            }
    }
}

void captionsOfBox(QBoxLayout& box) {
    for (int index = 0; index + 1 < box.count(); ++index) {
        auto* caption = qobject_cast<QLabel*>(box.itemAt(index)->widget());
        if (!caption || caption->buddy())
            continue;
        if (QWidget* field = fieldOf(box.itemAt(index + 1)))
            caption->setBuddy(field);
    }
}

// A control whose text can carry a mnemonic.
struct Control {
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
};

// Whether widget lies on a tab page below root: the page is a group of its own.
bool insidePage(const QWidget* widget, const QWidget* root) {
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
            controls.append(
                {[button] { return button->text(); }, [button](const QString& t) { button->setText(t); }});
    }
    return controls;
}

// Puts the ampersand before the first free letter, preferring the first letters of words.
bool giveMnemonic(const Control& control, QSet<QChar>& used) {
    const QString text = control.text();
    const auto freeAt = [&](qsizetype i) {
        return text.at(i).isLetterOrNumber() && !used.contains(text.at(i).toLower());
    };
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < text.size() && chosen < 0; ++i)
        if ((i == 0 || text.at(i - 1).isSpace()) && freeAt(i))
            chosen = i;
    for (qsizetype i = 0; i < text.size() && chosen < 0; ++i)
        if (freeAt(i) && text.at(i).unicode() < 128)
            chosen = i;
    if (chosen < 0)
        return false;
    used.insert(text.at(chosen).toLower());
    control.setText(text.left(chosen) + u'&' + text.mid(chosen));
    return true;
}

void assignGroup(const QList<Control>& controls, QSet<QChar>& used) {
    for (const Control& control : controls)
        if (const QChar letter = mnemonicOf(control.text()); !letter.isNull())
            used.insert(letter);
    for (const Control& control : controls)
        if (mnemonicOf(control.text()).isNull())
            giveMnemonic(control, used);
}

} // namespace

QChar mnemonicOf(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            return text.at(i + 1).toLower();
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
            QSet<QChar> pageLetters = windowLetters;
            assignGroup(controlsOf(*tabs->widget(index)), pageLetters);
        }
}

} // namespace KeyboardAccess
