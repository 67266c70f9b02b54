#pragma once

#include <QString>
#include <QStringView>

// The console line that shows a text to every player: say "<text>". The servers' console reads
// "//" outside quotes as the start of a comment and ";" outside quotes as the end of a command,
// and drops the quotes around a word, so inside them the text arrives whole. A quote of the
// text's own would end the quoted part early, so it is removed; a line break would end the line,
// so it becomes a space.
QString sayLine(QStringView text);

// The text with every line break (a CR LF pair counting as one) replaced by one space, so that
// it is sent as one console line.
QString singleLine(QStringView text);
