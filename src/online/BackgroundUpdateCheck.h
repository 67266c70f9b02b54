#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <thread>

#include "online/HttpCancellation.h"
#include "online/UpdateCheck.h"
#include "online/UpdateCheckResult.h"

// The update check on a thread of its own, so that the thread that asks (the main thread) never
// waits for the makers' site: start() returns at once and finished() follows on the thread this
// object lives on, through its event loop.
//
// One check at a time. Destroying the object calls off a check under way at once and waits only
// for its thread to notice, so the program can end while the site is silent.
class BackgroundUpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit BackgroundUpdateCheck(UpdateCheck check = {}, QObject* parent = nullptr);
    ~BackgroundUpdateCheck() override;

    // Starts a check against ownVersion; false, starting nothing, while one is under way.
    bool start(const QString& ownVersion);
    // From start() until finished() has been emitted.
    bool isUnderWay() const { return underWay; }

Q_SIGNALS:
    void finished(const UpdateCheckResult& result);

private:
    void deliver(const UpdateCheckResult& result);

    const UpdateCheck check;
    // Made anew for each check (a cancellation stays cancelled); replaced only once the thread
    // that uses it has ended.
    std::unique_ptr<HttpCancellation> cancellation;
    std::thread thread;
    bool underWay = false;
};
