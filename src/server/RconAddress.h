#pragma once

#include <QString>

#include <optional>

// The address of a server's remote console: "host:port", "[ipv6]:port", or a host alone on the
// engine's default port.
struct RconAddress {
    QString host;
    quint16 port = 0;

    // Nothing for a text that is not an address.
    static std::optional<RconAddress> parse(const QString& text);
    // As the user writes it: host:port, or [host]:port for an IPv6 address.
    QString text() const;
};
