#pragma once

#include "settings/ServerSettings.h"

#include <QString>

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
