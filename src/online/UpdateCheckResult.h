#pragma once

#include <QString>

enum class UpdateStatus {
    NoValue,      // no answer, no property-list dictionary, no text under "mrvsrv" or one too long
    SameVersion,  // the document names exactly the own version text
    OtherVersion, // the document names any other text, an older or differently written one too
};

struct UpdateCheckResult {
    UpdateStatus status = UpdateStatus::NoValue;
    QString version; // the document's version text; empty for NoValue
};
