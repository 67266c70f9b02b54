#pragma once

#include <QString>

// One poll into PostgreSQL (the database of the URL, or one started for the purpose when it is
// empty) against the same poll into SQLite; prints the figures. Returns the exit status.
int compareStores(const QString& url);
