#pragma once

#include <QString>

// The extension of configuration documents, with its dot.
QString documentSuffix();

// The name proposed for saving a new document.
QString untitledDocumentName();

// A name chosen for saving, with the extension appended unless it already ends with it
// exactly; "Server.MRVSRV" thus becomes "Server.MRVSRV.mrvsrv".
QString withDocumentSuffix(const QString& name);

// Whether a document is the one that start-up launches at once: its path, in any capitals and any
// folder, contains "autostart.mrvsrv".
bool isAutoStartPath(const QString& path);
