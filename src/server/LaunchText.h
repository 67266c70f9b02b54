#pragma once

#include <QString>

#include "server/ServerEngine.h"

// What every launch says the same way, whether the window or the run without a desktop makes it.

// The console banner of every launch; it names the engine that is run and its makers.
QString launchBanner(ServerEngine engine = ServerEngine::Spearhead);

// A rotation without any map cannot be launched; this is what the launch says then.
bool rotationIsEmpty(const QString& mapRotation);
QString emptyRotationText();
