#include "app/LaunchController.h"

struct LaunchController::Private {
    explicit Private(Dependencies dependencies) : deps(std::move(dependencies)) {}
    Dependencies deps;
};

LaunchController::LaunchController(Dependencies dependencies, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(std::move(dependencies))) {}

LaunchController::~LaunchController() = default;

bool LaunchController::isRunning() const {
    return false;
}
bool LaunchController::runInProgress() const {
    return false;
}
void LaunchController::stopWithoutQuestion() {}
bool LaunchController::waitForRunEnd(std::chrono::milliseconds) {
    return true;
}
void LaunchController::launchGame() {
    launchGameInit();
}
void LaunchController::launchGameInit() {}
void LaunchController::quitGame() {}
void LaunchController::refreshRunSettings() {}
void LaunchController::manKickPlayer() {}
void LaunchController::manBanPlayer() {}
void LaunchController::rconCommand() {}
void LaunchController::changeMap() {}
void LaunchController::changeMapButtonControl() {}
void LaunchController::changeBotsAmount() {}
void LaunchController::checkBotsValue() {}
void LaunchController::checkBotsValueAction() {
    checkBotsValue();
}
void LaunchController::talkToPlayers() {}
