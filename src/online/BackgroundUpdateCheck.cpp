#include "online/BackgroundUpdateCheck.h"

#include <QMetaObject>

BackgroundUpdateCheck::BackgroundUpdateCheck(UpdateCheck check, QObject* parent)
    : QObject(parent), check(std::move(check)) {}

BackgroundUpdateCheck::~BackgroundUpdateCheck() {
    if (cancellation)
        cancellation->cancel();
    // The call queued by the thread, if any, is dropped with this object.
    if (thread.joinable())
        thread.join();
}

bool BackgroundUpdateCheck::start(const QString& ownVersion) {
    if (underWay)
        return false;
    // The thread of the last check has queued its result and ended, or is just ending.
    if (thread.joinable())
        thread.join();
    underWay = true;
    cancellation = std::make_unique<HttpCancellation>();
    thread = std::thread([this, ownVersion, cancel = cancellation.get()] {
        const UpdateCheckResult result = check.check(ownVersion, cancel);
        if (!cancel->isCancelled())
            QMetaObject::invokeMethod(
                this, [this, result] { deliver(result); }, Qt::QueuedConnection);
    });
    return true;
}

void BackgroundUpdateCheck::deliver(const UpdateCheckResult& result) {
    underWay = false;
    emit finished(result);
}
