#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The most bytes of one console line that the servers read whole, its line feed not counted. The
// engine reads its standard input 256 bytes at a time and drops the last byte of each read, and
// whatever one read returns is taken as a line: the bytes of a longer line beyond the first read
// arrive as a command of their own, outside any quotes. A line of 254 bytes and its line feed
// stays well within one read.
inline constexpr qsizetype longestConsoleLine = 254;

// The bytes a text takes in a console line: the lines are sent in 7-bit ASCII, a character
// outside it as one "?", a character beyond the basic plane (two halves) as one "?" too.
qsizetype consoleLineBytes(QStringView text);

// The console lines that show a text to every player: say "<text>". The servers' console reads
// "//" outside quotes as the start of a comment and ";" outside quotes as the end of a command,
// and drops the quotes around a word, so inside them the text arrives whole. A quote of the
// text's own would end the quoted part early, so it is removed; a line break would end the line,
// so it becomes a space. A text too long for one line of longestConsoleLine bytes is said in
// several lines, in order, cut between words; a word longer than a whole line is cut inside.
QStringList sayLines(QStringView text);

// The same say lines as one command text, joined by line feeds; the command channel sends each
// of them as a line of its own. For a text that fits one line, that one say line.
QString sayLine(QStringView text);

// The text with every line break (a CR LF pair counting as one) replaced by one space, so that
// it is sent as one console line.
QString singleLine(QStringView text);
