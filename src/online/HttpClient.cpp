#include "online/HttpClient.h"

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

} // namespace

void HttpClient::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
    connectTimeout = connect;
    totalTimeout = total;
}

std::optional<QByteArray> HttpClient::get(const QUrl& url) const {
    return get(url.toEncoded());
}

std::optional<QByteArray> HttpClient::get(const QByteArray& url) const {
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
    // The supervision thread calls this too; without NOSIGNAL a time-out would use signals.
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

    if (curl_easy_perform(curl) != CURLE_OK || reception.overflow)
        return std::nullopt;
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200 || status > 299)
        return std::nullopt;
    return reception.body;
}
