/*
 * Supplies the fixed wording of a launch: a banner whose last line depends on the engine, and the
 * test and message for an empty map rotation.
 */
#include "server/LaunchText.h"

QString launchBanner(ServerEngine engine) {
    const QString server =
        engine == ServerEngine::OpenMoHAA
            ? QStringLiteral(
                  "The dedicated server omohaaded is OpenMoHAA, free software by the OpenMoHAA team.\n")
            : QStringLiteral("The dedicated server mohaas_server is the property of Electronic Arts Inc.\n");
    return QStringLiteral("MoH:Spearhead server run by Morvane - Spearhead.\n"
                          "Morvane is free software and comes with no warranty; see its web site.\n"
                          "\n") +
           server;
}

QString emptyRotationText() {
    return QStringLiteral("The map rotation is empty");
}

bool rotationIsEmpty(const QString& mapRotation) {
    // Spaces, tabs and line ends alone count as no map, so " \n" is as empty as "".
    return mapRotation.trimmed().isEmpty();
}
