#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text from outside the program (player names, the server's console) made safe to print on an
// administrator's terminal: a control character, DEL or a C1 control could move the cursor, retitle
// the window or change the terminal's settings, so each becomes a visible escape ("\x1b",
// "\u009b"). Printable text, UTF-8 included, stays as it is.

enum class LineBreaks {
    Keep,  // a console's text: its line feeds and tabs stay
    Escape // a single field, such as a name in a table: they are escaped too
};

QString terminalText(const QString& text, LineBreaks breaks = LineBreaks::Keep);

// The same for a stream of UTF-8 bytes that arrives in chunks (a console): a character split
// between two chunks is kept back until its end arrives, and bytes that are not UTF-8 are escaped
// as "\xNN".
class TerminalTextEscaper {
public:
    QByteArray escape(QByteArrayView chunk);
    // What is still kept back, escaped: the stream has ended.
    QByteArray finish();

private:
    QByteArray carry;
};
