#pragma once

#include "online/HttpCancellation.h"
#include "online/HttpClient.h"
#include "online/Notification.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The web hooks told of a run's events. An address holds the hook's secret token, so it is never
// written to the console or the logs: the program names a hook by its place in the list.
enum class WebhookForm {
    Discord, // {"content": "..."}, for discord.com and discordapp.com hooks
    Plain,   // {"event": ..., "server": ..., "time": ..., "text": ...}
};

struct WebhookTarget {
    QByteArray url; // escaped
    WebhookForm form = WebhookForm::Plain;
};

namespace Webhooks {

// One target per line of the text (the document's notifyWebhooks): an http or https address, its
// form by its host; blank lines and anything else are passed over.
QList<WebhookTarget> targets(const QString& text);
WebhookForm formFor(const QByteArray& url);
// The JSON body the hook is sent.
QByteArray body(WebhookForm form, const Notice& notice);
// "web hook 1": how the console names the first hook.
QString name(int index);
// The console line of a hook that did not take a notification; said once per hook and run.
QString failureLine(int index);

} // namespace Webhooks

// Sends the notices to every hook on a thread of its own, so the caller (a run's thread) never
// waits for a web service: send() queues and returns at once. Each request has the web exchanges'
// limits (HttpClient); a hook that does not answer holds up only the notices behind it, and the
// sender's end calls off a request under way at once, so no hook holds up the program's exit.
class WebhookSender {
public:
    // Notices beyond this many waiting are dropped, the oldest first.
    static constexpr int maximumWaiting = 32;

    explicit WebhookSender(QList<WebhookTarget> targets, HttpClient http = {});
    ~WebhookSender();
    WebhookSender(const WebhookSender&) = delete;
    WebhookSender& operator=(const WebhookSender&) = delete;

    void send(const Notice& notice);
    // Where a failure is said (once per hook), from the sender's thread; an empty one says nothing.
    void setReport(std::function<void(const QString&)> report);
    // Nothing waiting and nothing under way.
    bool isIdle() const;
    int targetCount() const { return int(hooks.size()); }

private:
    void work();

    const QList<WebhookTarget> hooks;
    const HttpClient http;
    HttpCancellation cancellation;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<Notice> waiting;
    std::function<void(const QString&)> reportFailure;
    QList<bool> failureSaid;
    bool busy = false;
    bool ending = false;
    std::thread thread;
};
