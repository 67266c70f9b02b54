#include "online/ServerList.h"

#include "online/PropertyListReading.h"
#include "online/UrlEscaping.h"
#include "online/WebAddresses.h"

namespace {

const QString announcement = QStringLiteral("\nConnecting to the main MRV server... ");
const QString accepted = QStringLiteral("successful!\n\n");
const QString refused = QStringLiteral("failed!\n\n");
const QString noReply = QStringLiteral("no reply from the server!\n\n");

// The full address of one request. The values are put in first and the whole path and query is
// escaped once, which is how the service splits it again.
QByteArray requestUrl(const QString& mode, const QString& serverId, const ServerSettings& settings) {
    const QString pathAndQuery =
        QStringLiteral("/mrvservers/submit.php?mode=%1&id=%2&hostname=%3&adminname=%4&gametype=%5&location=%6"
                       "&netport=%7")
            .arg(mode, serverId.size() > ServerList::maximumServerIdLength ? QString() : serverId,
                 settings.serverName, settings.adminName, QStringLiteral("mrvsrv"), settings.serverLocation,
                 QString::number(settings.netPort));
    QByteArray base = serverListBaseUrl().toEncoded();
    while (base.endsWith('/'))
        base.chop(1);
    return base + escapeUrlText(pathAndQuery);
}

} // namespace

ServerList::ServerList(const HttpClient& http) : http(http) {}

ServerListOutcome ServerList::mrvServerSignOn(const QString& serverId, const ServerSettings& settings,
                                              const ConsoleAppend& appendToConsole,
                                              HttpCancellation* cancellation) const {
    appendToConsole(announcement);
    return exchange(requestUrl(QStringLiteral("signon"), serverId, settings), true, appendToConsole,
                    cancellation);
}

ServerListOutcome ServerList::mrvServerSignOff(const QString& serverId, const ServerSettings& settings,
                                               const ConsoleAppend& appendToConsole,
                                               HttpCancellation* cancellation) const {
    const QByteArray url = requestUrl(QStringLiteral("signoff"), serverId, settings);
    appendToConsole(announcement);
    return exchange(url, false, appendToConsole, cancellation);
}

ServerListOutcome ServerList::exchange(const QByteArray& url, bool signOn,
                                       const ConsoleAppend& appendToConsole,
                                       HttpCancellation* cancellation) const {
    ServerListOutcome outcome;
    const std::optional<QByteArray> body = http.get(url, cancellation);
    const std::optional<QVariantMap> reply = body ? readPlistDictionary(*body) : std::nullopt;
    const std::optional<QString> id = reply ? plistText(*reply, QStringLiteral("id")) : std::nullopt;
    if (!reply || !reply->contains(QStringLiteral("success")) || (id && id->size() > maximumServerIdLength)) {
        appendToConsole(noReply);
        return outcome;
    }
    if (plistText(*reply, QStringLiteral("success")) == QStringLiteral("yes")) {
        outcome.reply = ServerListReply::Accepted;
        // An accepted sign-on without a usable ID keeps the old one rather than forgetting the
        // entry the list may still hold under it. An accepted sign-off keeps it so that the next
        // sign-on names the same entry.
        if (signOn)
            outcome.newServerId = id;
        appendToConsole(accepted);
    } else {
        outcome.reply = ServerListReply::Refused;
        outcome.newServerId = QString();
        appendToConsole(refused);
    }
    return outcome;
}
