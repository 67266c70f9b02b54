/*
 * Fetches the update document, compares the version text in it with the program's own and words
 * the result as an alert. check() does the blocking exchange and returns a plain value; the alert
 * functions only build values from it and touch no shared state. A failure at any step ends as
 * NoValue, which the menu command reports and the start-up check passes over in silence.
 */
#include "online/UpdateCheck.h"

#include "online/PropertyListReading.h"
#include "online/WebAddresses.h"

UpdateCheck::UpdateCheck(const HttpClient& http) : http(http) {}

UpdateCheckResult UpdateCheck::check(const QString& ownVersion, HttpCancellation* cancellation) const {
    UpdateCheckResult result;
    const std::optional<QByteArray> body = http.get(updateDocumentUrl(), cancellation);
    const std::optional<QVariantMap> document = body ? readPlistDictionary(*body) : std::nullopt;
    const std::optional<QString> version =
        document ? plistText(*document, QStringLiteral("mrvsrv")) : std::nullopt;
    // A text of 64 characters is still taken; one of 65 leaves the result as it was built, with
    // NoValue and an empty version.
    if (!version || version->size() > maximumVersionLength)
        return result;
    result.version = *version;
    // The texts must match exactly: "1.0" against "1.0.0" gives OtherVersion.
    result.status = *version == ownVersion ? UpdateStatus::SameVersion : UpdateStatus::OtherVersion;
    return result;
}

UpdateAlert UpdateCheck::menuCheckAlert(const UpdateCheckResult& result, const QString& ownName,
                                        const QString& ownVersion) {
    switch (result.status) {
    case UpdateStatus::NoValue:
        return notRespondingAlert();
    case UpdateStatus::SameVersion:
        return latestVersionAlert(ownName, ownVersion);
    case UpdateStatus::OtherVersion:
        return updateFoundAlert(result.version);
    }
    return notRespondingAlert();
}

std::optional<UpdateAlert> UpdateCheck::silentCheckAlert(const UpdateCheckResult& result) {
    if (result.status != UpdateStatus::OtherVersion)
        return std::nullopt;
    return updateFoundAlert(result.version);
}

UpdateAlert UpdateCheck::notRespondingAlert() {
    UpdateAlert alert;
    alert.beepFirst = true;
    alert.title = QStringLiteral("Could not check for updates");
    alert.message = QStringLiteral("The software server is not responding.");
    alert.buttons = {QStringLiteral("I'll try later")};
    return alert;
}

UpdateAlert UpdateCheck::latestVersionAlert(const QString& ownName, const QString& ownVersion) {
    UpdateAlert alert;
    alert.title = QStringLiteral("No updates found");
    // Both values go in with one arg() call, so a "%2" inside the version text would not be
    // replaced by the name.
    alert.message =
        QStringLiteral("You already have the latest version (%1) of %2.").arg(ownVersion, ownName);
    alert.buttons = {QStringLiteral("OK")};
    return alert;
}

UpdateAlert UpdateCheck::updateFoundAlert(const QString& version) {
    UpdateAlert alert;
    alert.title = QStringLiteral("Software update found");
    alert.message = QStringLiteral("Would you like to download version %1?").arg(version);
    // The order matters: index 0 is the button that opens the download page.
    alert.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    alert.opensDownloadPage = true;
    return alert;
}
