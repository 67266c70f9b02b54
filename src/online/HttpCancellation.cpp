#include "online/HttpCancellation.h"

#include "online/CurlLibrary.h"

void HttpCancellation::cancel() {
    const std::lock_guard lock(mutex);
    cancelled = true;
    // The handle stays valid while it is registered: the request detaches before freeing it.
    // A request waits on a handle only once the library is loaded.
    if (waitingOn)
        CurlLibrary::get()->multiWakeup(static_cast<CURLM*>(waitingOn));
}

bool HttpCancellation::isCancelled() const {
    const std::lock_guard lock(mutex);
    return cancelled;
}

bool HttpCancellation::attach(void* multiHandle) {
    const std::lock_guard lock(mutex);
    if (cancelled)
        return false;
    waitingOn = multiHandle;
    return true;
}

void HttpCancellation::detach() {
    const std::lock_guard lock(mutex);
    waitingOn = nullptr;
}
