#include "server/ServerScript.h"

#include "settings/IntegerReading.h"
#include "settings/ServerSettings.h"

#include <QFile>
#include <QSaveFile>

namespace {

// A text setting goes between double quotes on a line of its own. A double quote or a line
// break (or a NUL) inside it would end the value early and let the rest run as a command of its
// own (a configuration document may come from anyone), so those are written as "?", like the
// characters that the file's encoding cannot hold.
QString quoted(const QString& value) {
    QString safe = value;
    for (QChar& c : safe) {
        if (c == u'"' || c == u'\n' || c == u'\r' || c.unicode() == 0)
            c = u'?';
    }
    return u'"' + safe + u'"';
}

QString number(int value) {
    return QString::number(value);
}
QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QString ServerScript::notice() {
    return QStringLiteral("This file is written for every launch and deleted afterwards.");
}

QString ServerScript::websiteAddress() {
    return QStringLiteral("https://www.morvane.example/");
}

QString ServerScript::path(const QString& gameFolder) {
    return gameFolder + QStringLiteral("/main/mrvsrv.cfg");
}

QString ServerScript::text(const ServerSettings& s, int gameTypeTag, const QString& mapRotation) {
    QStringList lines;
    lines << QStringLiteral("// Created by Morvane -Spearhead-]") << QStringLiteral("// ") + notice()
          << QStringLiteral("// For more info visit ") + websiteAddress() << QString()
          << QStringLiteral("set developer 0") << QStringLiteral("seta sv_allowDownload 0")
          << QStringLiteral("seta sv_fps 20") << QStringLiteral("seta ui_dedicated 2")
          << QStringLiteral("set sv_hostname ") + quoted(s.serverName)
          << QStringLiteral("sets \"Admin\" ") + quoted(s.adminName)
          << QStringLiteral("sets \"Admin E-Mail\" ") + quoted(s.adminEmail)
          << QStringLiteral("sets \"Location\" ") + quoted(s.serverLocation)
          << QStringLiteral("sets \"Hours\" ") + quoted(s.serverHours)
          << QStringLiteral("seta rconPassword ") + quoted(s.setRconPass)
          << QStringLiteral("set sv_maxclients ") + number(s.setMaxPlayers)
          << QStringLiteral("seta sv_maxPing ") + number(s.setMaxPing)
          << QStringLiteral("seta sv_minPing ") + number(s.setMinPing)
          << QStringLiteral("seta sv_reconnectlimit ") + number(s.setMaxReconnect);
    if (s.isOnlineServer) {
        lines << QStringLiteral("seta sv_gamespy ") + flag(s.setGameSpy)
              << QStringLiteral("seta sv_master1 ") + quoted(s.onlineServer1)
              << QStringLiteral("seta sv_master2 ") + quoted(s.onlineServer2)
              << QStringLiteral("seta sv_master3 ") + quoted(s.onlineServer3)
              << QStringLiteral("seta sv_master4 \"\"") << QStringLiteral("seta sv_master5 \"\"");
    } else {
        lines << QStringLiteral("seta sv_gamespy 0") << QStringLiteral("seta sv_master1 \"\"")
              << QStringLiteral("seta sv_master2 \"\"") << QStringLiteral("seta sv_master3 \"\"");
    }
    lines << QStringLiteral("seta g_respawnInterval ") + number(s.setRespawnTime)
          << QStringLiteral("seta g_allowjointime ") + number(s.setJoinTime)
          << QStringLiteral("seta g_inactivity ") + number(s.setSpectateTime)
          << QStringLiteral("seta g_inactiveSpectate ") + number(s.setSpectateTime)
          << QStringLiteral("seta g_inactiveKick ") + number(s.setKickTime)
          << QStringLiteral("seta sv_flood_waitdelay ") + number(s.setUnmuteTime)
          << QStringLiteral("seta sv_flood_persecond ") + number(s.setMuteMessages)
          << QStringLiteral("seta sv_pure ") + flag(s.setDiffMapVersion)
          << QStringLiteral("set g_forceteamspectate ") + flag(s.setSpectateOwn)
          << QStringLiteral("seta g_teamdamage ") + flag(s.setFriendlyFire)
          << QStringLiteral("seta g_teamForceBalance ") + flag(s.setForceBalance)
          << QStringLiteral("set sv_team_spawn_interval 2")
          << QStringLiteral("set fraglimit ") + number(s.setFragLimit)
          << QStringLiteral("set timelimit ") + number(s.setTimeLimit)
          << QStringLiteral("set roundlimit ") + number(s.setRoundLimit)
          << QStringLiteral("set capturelimit ") + number(s.setCaptureLimit)
          << QStringLiteral("seta g_allowvote ") + flag(s.setAllowVoting)
          << QStringLiteral("seta g_teamkillwarn ") + number(readInteger(s.teamKillWarn))
          << QStringLiteral("seta g_teamkillkick ") + number(readInteger(s.teamKillKick))
          << QStringLiteral("set bot_minplayers ") + number(readInteger(s.botsLabel))
          << QStringLiteral("set cheats ") + flag(s.setAllowCheating)
          << QStringLiteral("set thereisnomonkey ") + flag(s.setAllowCheating)
          << QStringLiteral("set developer ") + flag(s.setAllowCheating)
          << QStringLiteral("set sv_gravity ") + number(readInteger(s.gravityLabel))
          << QStringLiteral("seta g_healthdrop ") + flag(s.dropHealthPack)
          << QStringLiteral("seta g_realismmode ") + flag(s.enableRealism)
          << QStringLiteral("set g_gametype ") + number(gameTypeTag)
          << QStringLiteral("seta sv_maplist ") + quoted(mapRotation)
          << QStringLiteral("map ") + quoted(mapRotation.split(u' ').first());
    return lines.join(u'\n') + u'\n';
}

QByteArray ServerScript::bytes(const ServerSettings& settings, int gameTypeTag, const QString& mapRotation) {
    const QString content = text(settings, gameTypeTag, mapRotation);
    QByteArray encoded;
    encoded.reserve(content.size());
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar c = content.at(i);
        if (c.isHighSurrogate() && i + 1 < content.size() && content.at(i + 1).isLowSurrogate())
            ++i;
        encoded.append(c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?');
    }
    return encoded;
}

bool ServerScript::write(const QString& gameFolder, const ServerSettings& settings, int gameTypeTag,
                         const QString& mapRotation) {
    QSaveFile file(path(gameFolder));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The script holds the rcon password: only its owner may read it, from the first byte on.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    const QByteArray content = bytes(settings, gameTypeTag, mapRotation);
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void ServerScript::remove(const QString& gameFolder) {
    QFile::remove(path(gameFolder));
}
