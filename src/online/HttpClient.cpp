#include "online/HttpClient.h"

#include "online/HttpCancellation.h"

#include <curl/curl.h>

#include <memory>

namespace {

// libcurl wants its global set-up done once before any handle exists, and it is not itself safe
// to run from two threads at once; a function-local static gives both for free.
bool curlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct Reception {
    QByteArray body;
    qsizetype limit = 0;
    bool overflow = false;
};

size_t receive(char* data, size_t size, size_t count, void* context) {
    auto* reception = static_cast<Reception*>(context);
    const size_t bytes = size * count;
    if (static_cast<qsizetype>(bytes) > reception->limit - reception->body.size()) {
        reception->overflow = true;
        return 0; // anything other than bytes makes libcurl abort the transfer
    }
    reception->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

struct EasyHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiHandleDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};

// The transfer runs through a multi handle rather than curl_easy_perform, whose wait nothing from
// outside can cut short: a cancellation wakes this wait at once. Returns the transfer's result,
// or nothing when it could not be run or was called off.
std::optional<CURLcode> perform(CURL* curl, HttpCancellation* cancellation) {
    const std::unique_ptr<CURLM, MultiHandleDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK)
        return std::nullopt;
    std::optional<CURLcode> result;
    if (!cancellation || cancellation->attach(multi.get())) {
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
                break;
            if (running == 0) {
                int left = 0;
                while (const CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
                    if (message->msg == CURLMSG_DONE)
                        result = message->data.result;
                }
                break;
            }
            // The time-outs are libcurl's own timers, so a wait of at most a second suffices here.
            if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK)
                break;
            if (cancellation && cancellation->isCancelled())
                break;
        }
        // Detached before the handle goes, so a late cancel() wakes nothing that is freed.
        if (cancellation)
            cancellation->detach();
    }
    curl_multi_remove_handle(multi.get(), curl);
    return result;
}

} // namespace

void HttpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
    connectTimeout = connect;
    totalTimeout = total;
}

std::optional<QByteArray> HttpClient::get(const QUrl& url, HttpCancellation* cancellation) const {
    return get(url.toEncoded(), cancellation);
}

std::optional<QByteArray> HttpClient::get(const QByteArray& url, HttpCancellation* cancellation) const {
    if (!curlReady())
        return std::nullopt;
    const std::unique_ptr<CURL, EasyHandleDeleter> handle(curl_easy_init());
    if (!handle)
        return std::nullopt;
    CURL* curl = handle.get();

    Reception reception;
    reception.limit = maximumBodySize;
    const QByteArray target = url; // keeps the text alive and NUL-terminated for the call

    bool configured = curl_easy_setopt(curl, CURLOPT_URL, target.constData()) == CURLE_OK;
    configured = configured && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    configured = configured && curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    configured = configured && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    configured = configured && curl_easy_setopt(curl, CURLOPT_MAXREDIRS, maximumRedirects) == CURLE_OK;
    // Worker threads call this; without NOSIGNAL a time-out would use signals.
    configured = configured && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    configured = configured && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                                                static_cast<long>(connectTimeout.count())) == CURLE_OK;
    configured = configured && curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                                                static_cast<long>(totalTimeout.count())) == CURLE_OK;
    configured = configured && curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                                                static_cast<curl_off_t>(maximumBodySize)) == CURLE_OK;
    configured = configured && curl_easy_setopt(curl, CURLOPT_USERAGENT, "Morvane") == CURLE_OK;
    configured = configured && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receive) == CURLE_OK;
    configured = configured && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reception) == CURLE_OK;
    if (!configured)
        return std::nullopt;

    if (perform(curl, cancellation) != CURLE_OK || reception.overflow)
        return std::nullopt;
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200 || status > 299)
        return std::nullopt;
    return reception.body;
}
