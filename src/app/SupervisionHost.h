#pragma once

#include "server/SupervisorHost.h"

class LaunchController;

// The launch controller as the supervision loop sees it. Every call arrives on the supervision
// thread; the controller answers the settings at once from its thread-safe copy and queues every
// change of a control or window to the main thread, in the order of the calls.
class SupervisionHost final : public SupervisorHost {
public:
    explicit SupervisionHost(LaunchController& controller) : controller(controller) {}

    SupervisionSettings supervisionSettings() override;
    void childStarted(bool running, const QString& errorText) override;
    void serverIsRunning() override;
    void showCurrentServMess(const QString& text) override;
    void pollServer() override;
    void autoKickPlayers() override;
    void sendLeadMessages() override;
    void signOn() override;
    void signOff() override;
    void setIdleControls() override;
    void deleteScript() override;
    void serverIsNotRunning() override;
    void rebuildBanList() override;
    void clearBadge() override;
    void hideManagementWindow() override;
    void stopOutputDelivery() override;

private:
    LaunchController& controller;
};
