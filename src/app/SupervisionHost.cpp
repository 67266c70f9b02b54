/*
 * Passes the supervision loop's calls on to the launch controller by two routes. Some go straight
 * to a controller method on the calling thread; those that set controls, status text or windows
 * are wrapped in a closure and given to onMainThread.
 */
#include "app/SupervisionHost.h"

#include "admin/StatusText.h"
#include "app/LaunchController.h"
#include "server/SupervisionSettings.h"

SupervisionSettings SupervisionHost::supervisionSettings() {
    return controller.supervisionSettings();
}

void SupervisionHost::childStarted(bool running, const QString& errorText) {
    controller.childStarted(running, errorText);
}

void SupervisionHost::serverIsRunning() {
    // The closure holds the controller and not this host, so the controller is what must still
    // exist when it runs.
    controller.onMainThread([&c = controller] { c.setStatusMessage(StatusText::running()); });
}

void SupervisionHost::showCurrentServMess(const QString& text) {
    // The text is captured by value because the caller's reference may have ended by the time the
    // closure runs.
    controller.onMainThread([&c = controller, text] { c.showCurrentServMess(text); });
}

void SupervisionHost::pollServer() {
    controller.pollServer();
}
void SupervisionHost::autoKickPlayers() {
    controller.autoKickPlayers();
}
void SupervisionHost::sendLeadMessages() {
    controller.sendLeadMessages();
}
void SupervisionHost::signOn() {
    controller.signOn();
}
void SupervisionHost::signOff() {
    controller.signOff();
}

void SupervisionHost::setIdleControls() {
    controller.onMainThread([&c = controller] { c.setIdleControls(); });
}

void SupervisionHost::deleteScript() {
    controller.deleteScript();
}

void SupervisionHost::serverIsNotRunning() {
    controller.onMainThread([&c = controller] { c.setStatusMessage(StatusText::notRunning()); });
}

void SupervisionHost::rebuildBanList() {
    controller.rebuildBanList();
}

void SupervisionHost::clearBadge() {
    // A count of 0 stands for no badge number to show.
    controller.onMainThread([&c = controller] { c.deps.updateApplicationBadge(0); });
}

void SupervisionHost::hideManagementWindow() {
    controller.onMainThread([&c = controller] { c.hideManagementWindow(); });
}

void SupervisionHost::stopOutputDelivery() {
    controller.stopOutputDelivery();
}
