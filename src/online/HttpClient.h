#pragma once

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <optional>

class HttpCancellation;

// A blocking HTTP GET that returns the body in memory, for the threads that do the web exchanges
// (a run's server-list exchanges, the update check), never the main thread. Every call sets up
// its own transfer and the object holds nothing but its limits, so one can be copied to any
// thread; a cancellation given to a call lets another thread end it at once.
//
// A dead or hostile service must not hold the caller for long nor flood its memory: the
// exchange is bounded in time and in body size, only http and https are spoken (also after a
// redirect), certificates are checked, and any status outside 2xx counts as no reply.
class HttpClient {
public:
    static constexpr std::chrono::milliseconds defaultConnectTimeout{5000};
    static constexpr std::chrono::milliseconds defaultTotalTimeout{10000};
    static constexpr qsizetype maximumBodySize = 1024 * 1024;
    static constexpr long maximumRedirects = 5;

    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

    // url must already be in its escaped form; it is sent exactly as given. A cancelled call
    // gives no reply.
    std::optional<QByteArray> get(const QByteArray& url, HttpCancellation* cancellation = nullptr) const;
    std::optional<QByteArray> get(const QUrl& url, HttpCancellation* cancellation = nullptr) const;
    // A POST of the body with its content type, under the same limits; a redirect is followed
    // with a GET, as browsers do.
    std::optional<QByteArray> post(const QByteArray& url, const QByteArray& body,
                                   const QByteArray& contentType,
                                   HttpCancellation* cancellation = nullptr) const;

private:
    struct Upload {
        QByteArray body;
        QByteArray contentType;
    };
    std::optional<QByteArray> transfer(const QByteArray& url, const std::optional<Upload>& upload,
                                       HttpCancellation* cancellation) const;

    std::chrono::milliseconds connectTimeout = defaultConnectTimeout;
    std::chrono::milliseconds totalTimeout = defaultTotalTimeout;
};
