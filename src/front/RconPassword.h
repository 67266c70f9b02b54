#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The rcon password of a server elsewhere, for the command line: from a file that only its owner
// may read (--password-file), else from the environment (MORVANE_RCON_PASSWORD). Never from an
// argument, which every user of the machine can read.
struct RconPassword {
    static constexpr const char* environmentVariable = "MORVANE_RCON_PASSWORD";

    std::optional<QByteArray> password;
    // Why there is none; empty when there is one.
    QString problem;

    static RconPassword find(const std::optional<QString>& passwordFile);
    // The file's first line, when only its owner may read it.
    static RconPassword fromFile(const QString& path);
};
