#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The lines sent from the console field, for stepping back through them with Up and Down as a
// shell does. Stepping back from the field's own unsent text keeps it, and stepping forward past
// the newest line brings it back.
class CommandHistory {
public:
    // A line sent; the same line twice in a row is kept once. Stepping starts again after it.
    void add(const QString& line);
    // The line before the one shown (the newest when the field shows its own text), or none when
    // the oldest is shown already. current is what the field holds now.
    std::optional<QString> previous(const QString& current);
    // The line after the one shown, the field's own text after the newest, or none when the
    // field already shows its own text.
    std::optional<QString> next();

    const QStringList& lines() const { return sent; }

private:
    QStringList sent;
    qsizetype position = 0; // sent.size(): the field's own text
    QString draft;
};
