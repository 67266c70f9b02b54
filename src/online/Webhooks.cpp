/*
 * Reads the web hook addresses from a text, builds the message each service expects and posts
 * notices from a thread of its own. send() only queues a notice and wakes that thread, so the
 * caller does not wait for the network; work() takes one notice at a time and posts it to the
 * hooks in order. The mutex guards the queue, the flags and the report function, and it is not
 * held during a post.
 */
#include "online/Webhooks.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
// Discord refuses a message longer than this.
constexpr qsizetype discordContentLimit = 2000;
} // namespace

namespace Webhooks {

// The dot before the domain lets subdomains match while a host such as "notdiscord.com" stays
// Plain.
WebhookForm formFor(const QByteArray& url) {
    const QString host = QUrl::fromEncoded(url).host().toLower();
    for (const QString& domain : {QStringLiteral("discord.com"), QStringLiteral("discordapp.com")})
        if (host == domain || host.endsWith(QLatin1Char('.') + domain))
            return WebhookForm::Discord;
    return WebhookForm::Plain;
}

// Lines that are blank or not a complete http or https address are skipped without a word, so the
// hook numbers in failure lines count the accepted targets, not the lines of the text.
QList<WebhookTarget> targets(const QString& text) {
    QList<WebhookTarget> found;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QUrl url(line.trimmed(), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            continue;
        const QByteArray encoded = url.toEncoded();
        found << WebhookTarget{encoded, formFor(encoded)};
    }
    return found;
}

QByteArray body(WebhookForm form, const Notice& notice) {
    QJsonObject object;
    if (form == WebhookForm::Discord) {
        // The cut comes after the text is put together, so the server's name and the asterisks
        // count towards the limit.
        object.insert(QStringLiteral("content"),
                      QStringLiteral("**%1**: %2")
                          .arg(notice.server, NotificationText::withHeldBack(notice))
                          .left(discordContentLimit));
    } else {
        object.insert(QStringLiteral("event"), NotificationText::eventName(notice.event));
        object.insert(QStringLiteral("server"), notice.server);
        // Qt's ISO format leaves the offset out for a local time; converting to a fixed offset of
        // the same size makes it appear, as in "+02:00".
        object.insert(QStringLiteral("time"),
                      notice.time.toOffsetFromUtc(notice.time.offsetFromUtc()).toString(Qt::ISODate));
        object.insert(QStringLiteral("text"), NotificationText::withHeldBack(notice));
        if (notice.heldBack > 0)
            object.insert(QStringLiteral("heldBack"), notice.heldBack);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString name(int index) {
    return QStringLiteral("web hook %1").arg(index + 1);
}

QString failureLine(int index) {
    return QStringLiteral("The notification to %1 could not be sent (no answer, or an error from the "
                          "service); later failures of this hook are not said.")
        .arg(name(index));
}

} // namespace Webhooks

// failureSaid is sized from hooks because the parameter has been moved from by then. The thread
// starts in the body, when the members that work() uses have been built.
WebhookSender::WebhookSender(QList<WebhookTarget> targets, HttpClient client)
    : hooks(std::move(targets)), http(client), failureSaid(hooks.size(), false) {
    thread = std::thread(&WebhookSender::work, this);
}

// The flag is set under the lock so that the worker cannot miss it between its test and its sleep.
// Cancelling then ends a post in progress, which keeps join() from waiting for a timeout; notices
// still queued are dropped.
WebhookSender::~WebhookSender() {
    {
        std::lock_guard lock(mutex);
        ending = true;
    }
    wake.notify_all();
    cancellation.cancel();
    thread.join();
}

void WebhookSender::send(const Notice& notice) {
    {
        std::lock_guard lock(mutex);
        if (ending || hooks.isEmpty())
            return;
        waiting.push_back(notice);
        // When the queue is full the oldest notices go, so slow hooks cost old news rather than
        // memory.
        while (waiting.size() > std::size_t(maximumWaiting))
            waiting.pop_front();
    }
    wake.notify_all();
}

void WebhookSender::setReport(std::function<void(const QString&)> report) {
    std::lock_guard lock(mutex);
    reportFailure = std::move(report);
}

bool WebhookSender::isIdle() const {
    std::lock_guard lock(mutex);
    return waiting.empty() && !busy;
}

void WebhookSender::work() {
    for (;;) {
        Notice notice;
        {
            std::unique_lock lock(mutex);
            // busy is cleared only here, after the last hook, and set in the same locked section
            // that takes a notice, so isIdle() never sees an empty queue while a notice is still
            // being posted.
            busy = false;
            wake.wait(lock, [this] { return ending || !waiting.empty(); });
            if (ending)
                return;
            notice = waiting.front();
            waiting.pop_front();
            busy = true;
        }
        for (qsizetype i = 0; i < hooks.size(); ++i) {
            const WebhookTarget& hook = hooks.at(i);
            const bool sent =
                http.post(hook.url, Webhooks::body(hook.form, notice), "application/json", &cancellation)
                    .has_value();
            std::lock_guard lock(mutex);
            // This comes before the failure is looked at, since a post cancelled by the destructor
            // also gives no reply and is not to be reported.
            if (ending)
                return;
            if (!sent && !failureSaid.at(i)) {
                failureSaid[i] = true;
                // The report function runs on this thread with the mutex held, so it must be quick
                // and must not call back into the sender.
                if (reportFailure)
                    reportFailure(Webhooks::failureLine(int(i)));
            }
        }
    }
}
