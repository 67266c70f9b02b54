#pragma once

#include "settings/ServerSettings.h"

#include <QString>
#include <QStringList>

#include <span>

// The rules that tidy what the administrator typed into the settings form. Each works in place on
// the configuration's values and never marks it edited: the change tracking finds their effects by
// comparing with its snapshot.

// Every emptied numeric field gets its default text back, then every slider takes its field's
// integer reading. A text of blanks is not empty and stays; no range is checked here (each slider
// keeps the value within its own range).
void setSliderBars(ServerSettings& settings);

// The server name, location and admin name travel in the query of the server-list request, so each
// loses every "?" and then every "&". Nothing else is touched.
void checkGeneralFields(ServerSettings& settings);

// Whether the rcon password is short enough to warn about: 6 UTF-16 units or fewer, empty included.
bool rconPasswordTooShort(const QString& password);

// The text put into an emptied message field, so that the administrator sees what is expected.
QString emptyServerMessagesPlaceholder();

// The server messages as the running server broadcasts them: one message per non-empty line, each
// ended by a line feed, with the currency, copyright and trade mark signs spelt out (the game's
// console shows none of them). Addresses stay whole: every say line is quoted, so "//" in it is no
// comment to the server. An empty text becomes the placeholder line; a text
// of line feeds only becomes empty. A carriage return is part of its line.
QString tidyServerMessages(const QString& text);

// Refills the two message timings when empty ("4" minutes, "8" seconds) and tidies the messages.
// The launch relies on it before it writes the server's start-up script.
void checkServMessNow(ServerSettings& settings);

// The longest text each text field of a configuration takes, counted in UTF-16 units (what a
// QLineEdit's maxLength counts; the start-up script writes one byte for each). The form's fields
// refuse longer input and a document's longer value is cut, so a value can never grow a line of
// the start-up script past what the engine reads as one line.
struct TextFieldLimit {
    QString ServerSettings::*field;
    const char* title; // the field as the console names it
    int maximumLength;
};
std::span<const TextFieldLimit> textFieldLimits();

// The limit of one text field of the configuration; 255 for a field without an entry.
int maximumLengthOf(QString ServerSettings::*field);

// The text cut to at most maximumLength UTF-16 units, never between the two halves of a
// character outside the Basic Multilingual Plane.
QString cutToLength(const QString& text, int maximumLength);

// The console line that says that a document's value of a field was cut to its limit.
QString documentValueCutLine(const TextFieldLimit& limit);
