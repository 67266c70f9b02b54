#pragma once

#include <QString>

#include <optional>

// How the server-list service answered one sign-on or sign-off.
enum class ServerListReply {
    Accepted, // "success" was "yes"
    Refused,  // "success" was there but something else
    NoReply,  // no answer, no property-list dictionary, or no "success" in it
};

// The result of one exchange: the answer, and the server ID the caller is to store afterwards
// under "serverID" - nothing when the stored ID stays as it is.
struct ServerListOutcome {
    ServerListReply reply = ServerListReply::NoReply;
    std::optional<QString> newServerId;
};
