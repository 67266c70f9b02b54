#include "online/HttpClient.h"

#include "online/CurlLibrary.h"
#include "online/HttpCancellation.h"

#include <memory>

namespace {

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

// The transfer runs through a multi handle rather than curl_easy_perform, whose wait nothing from
// outside can cut short: a cancellation wakes this wait at once. Returns the transfer's result,
// or nothing when it could not be run or was called off.
std::optional<CURLcode> perform(const CurlLibrary& lib, CURL* curl, HttpCancellation* cancellation) {
    const auto cleanup = [&lib](CURLM* handle) { lib.multiCleanup(handle); };
    const std::unique_ptr<CURLM, decltype(cleanup)> multi(lib.multiInit(), cleanup);
    if (!multi || lib.multiAddHandle(multi.get(), curl) != CURLM_OK)
        return std::nullopt;
    std::optional<CURLcode> result;
    if (!cancellation || cancellation->attach(multi.get())) {
        for (;;) {
            int running = 0;
            if (lib.multiPerform(multi.get(), &running) != CURLM_OK)
                break;
            if (running == 0) {
                int left = 0;
                while (const CURLMsg* message = lib.multiInfoRead(multi.get(), &left)) {
                    if (message->msg == CURLMSG_DONE)
                        result = message->data.result;
                }
                break;
            }
            // The time-outs are libcurl's own timers, so a wait of at most a second suffices here.
            if (lib.multiPoll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK)
                break;
            if (cancellation && cancellation->isCancelled())
                break;
        }
        // Detached before the handle goes, so a late cancel() wakes nothing that is freed.
        if (cancellation)
            cancellation->detach();
    }
    lib.multiRemoveHandle(multi.get(), curl);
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
    return transfer(url, std::nullopt, cancellation);
}

std::optional<QByteArray> HttpClient::post(const QByteArray& url, const QByteArray& body,
                                           const QByteArray& contentType,
                                           HttpCancellation* cancellation) const {
    return transfer(url, Upload{body, contentType}, cancellation);
}

std::optional<QByteArray> HttpClient::transfer(const QByteArray& url, const std::optional<Upload>& upload,
                                               HttpCancellation* cancellation) const {
    const CurlLibrary* lib = CurlLibrary::get();
    if (!lib)
        return std::nullopt;
    const auto cleanup = [lib](CURL* handle) { lib->easyCleanup(handle); };
    const std::unique_ptr<CURL, decltype(cleanup)> handle(lib->easyInit(), cleanup);
    if (!handle)
        return std::nullopt;
    CURL* curl = handle.get();

    Reception reception;
    reception.limit = maximumBodySize;
    const QByteArray target = url; // keeps the text alive and NUL-terminated for the call

    const auto set = [lib, curl](CURLoption option, auto value) {
        return lib->easySetopt(curl, option, value) == CURLE_OK;
    };
    const bool configured = set(CURLOPT_URL, target.constData()) &&
                            set(CURLOPT_PROTOCOLS_STR, "http,https") &&
                            set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https") &&
                            set(CURLOPT_FOLLOWLOCATION, 1L) && set(CURLOPT_MAXREDIRS, maximumRedirects) &&
                            // Worker threads call this; without NOSIGNAL a time-out would use signals.
                            set(CURLOPT_NOSIGNAL, 1L) &&
                            set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count())) &&
                            set(CURLOPT_TIMEOUT_MS, static_cast<long>(totalTimeout.count())) &&
                            set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maximumBodySize)) &&
                            set(CURLOPT_USERAGENT, "Morvane") && set(CURLOPT_WRITEFUNCTION, &receive) &&
                            set(CURLOPT_WRITEDATA, static_cast<void*>(&reception));
    if (!configured)
        return std::nullopt;
    const auto freeHeaders = [lib](curl_slist* list) { lib->slistFreeAll(list); };
    std::unique_ptr<curl_slist, decltype(freeHeaders)> headers(nullptr, freeHeaders);
    if (upload) {
        const QByteArray type = "Content-Type: " + upload->contentType;
        // Without the empty Expect, libcurl would wait for a "100 Continue" before a larger body.
        for (const QByteArray& header : {type, QByteArray("Expect:")}) {
            curl_slist* longer = lib->slistAppend(headers.get(), header.constData());
            if (!longer)
                return std::nullopt;
            (void)headers.release();
            headers.reset(longer);
        }
        if (!set(CURLOPT_POST, 1L) ||
            !set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload->body.size())) ||
            !set(CURLOPT_POSTFIELDS, upload->body.constData()) || !set(CURLOPT_HTTPHEADER, headers.get()))
            return std::nullopt;
    }

    if (perform(*lib, curl, cancellation) != CURLE_OK || reception.overflow)
        return std::nullopt;
    long status = 0;
    if (lib->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200 || status > 299)
        return std::nullopt;
    return reception.body;
}
