#pragma once

#include <mutex>

// Calls off a request that another thread is making (HttpClient::get), from any thread: the
// request stops waiting at once, whether it is still connecting or waiting for the reply, and
// gives no reply. Once cancelled it stays cancelled, so a request started afterwards with it
// gives no reply either; an owner that ends its worker this way needs nothing more.
class HttpCancellation {
public:
    HttpCancellation() = default;
    HttpCancellation(const HttpCancellation&) = delete;
    HttpCancellation& operator=(const HttpCancellation&) = delete;

    void cancel();
    bool isCancelled() const;

    // For the request itself: it registers the libcurl multi handle it waits on, so that cancel()
    // can wake it, and takes it back before freeing it. attach() answers false when the
    // cancellation came first and the request must not begin.
    bool attach(void* multiHandle);
    void detach();

private:
    mutable std::mutex mutex;
    bool cancelled = false;
    void* waitingOn = nullptr;
};
