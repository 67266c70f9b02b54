#pragma once

#include "online/HttpClient.h"
#include "online/ServerListOutcome.h"
#include "settings/ServerSettings.h"

#include <QString>

#include <functional>

// The exchanges with the makers' online server list: a sign-on at launch and every eight hours
// while the server runs, a sign-off after it has stopped. Each is one blocking GET to the
// service named by serverListBaseUrl(); the outcome goes to the console, never to an alert, and
// nothing is retried. The caller holds the server ID (the "serverID" preference), passes it in
// and stores the outcome's new ID when there is one.
//
// The object holds only its HTTP limits, so one instance may serve the main thread and the
// supervision thread alike.
class ServerList {
public:
    using ConsoleAppend = std::function<void(const QString&)>;

    // The longest server ID taken from an answer and sent in a request. An accepted sign-on with a
    // longer one is a bad answer (no reply), and a longer stored one is not sent: the service then
    // gives a new ID, as at the first sign-on.
    static constexpr qsizetype maximumServerIdLength = 128;

    ServerList() = default;
    explicit ServerList(const HttpClient& http);

    // A cancellation, when given, can call the exchange off from another thread (the program is
    // ending); it then counts as no reply.
    ServerListOutcome mrvServerSignOn(const QString& serverId, const ServerSettings& settings,
                                      const ConsoleAppend& appendToConsole,
                                      HttpCancellation* cancellation = nullptr) const;
    ServerListOutcome mrvServerSignOff(const QString& serverId, const ServerSettings& settings,
                                       const ConsoleAppend& appendToConsole,
                                       HttpCancellation* cancellation = nullptr) const;

private:
    ServerListOutcome exchange(const QByteArray& url, bool signOn, const ConsoleAppend& appendToConsole,
                               HttpCancellation* cancellation) const;

    HttpClient http;
};
