#pragma once

#include "online/HttpClient.h"
#include "online/UpdateAlert.h"
#include "online/UpdateCheckResult.h"

#include <QString>

#include <optional>

// The check whether the makers offer another version of the program: one blocking GET of
// updateDocumentUrl(), a property-list dictionary whose "mrvsrv" text names the current release.
// Versions are compared only as texts, so any difference counts as an update.
//
// The controller has check() run off the main thread (BackgroundUpdateCheck) and shows the alert
// that menuCheckAlert() (the menu command) or silentCheckAlert() (at start-up) returns, in the way
// UpdateAlert describes.
class UpdateCheck {
public:
    // The longest version text taken from the document; a longer one makes it a bad answer, as
    // no real version comes near it and the text goes into an alert.
    static constexpr qsizetype maximumVersionLength = 64;

    UpdateCheck() = default;
    explicit UpdateCheck(const HttpClient& http);

    // Blocks until the document has come or failed; a cancelled check finds no value.
    UpdateCheckResult check(const QString& ownVersion, HttpCancellation* cancellation = nullptr) const;

    // The menu command speaks in every case; a failure is preceded by the beep.
    static UpdateAlert menuCheckAlert(const UpdateCheckResult& result, const QString& ownName,
                                      const QString& ownVersion);
    // The check at start-up speaks only when another version is offered.
    static std::optional<UpdateAlert> silentCheckAlert(const UpdateCheckResult& result);

    static UpdateAlert notRespondingAlert();
    static UpdateAlert latestVersionAlert(const QString& ownName, const QString& ownVersion);
    static UpdateAlert updateFoundAlert(const QString& version);

private:
    HttpClient http;
};
