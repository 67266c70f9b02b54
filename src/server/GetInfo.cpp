/*
 * Splits a server's info line into key and value pairs in their order, and looks them up without
 * regard to case; the first of duplicate keys wins and a missing one reads as empty.
 */
#include "server/GetInfo.h"

GetInfo GetInfo::parse(const QByteArray& infoText) {
    GetInfo info;
    // The text is one line of \key\value pairs; anything after its line feed is not of it.
    const QByteArray line =
        infoText.left(infoText.indexOf('\n') >= 0 ? infoText.indexOf('\n') : infoText.size());
    // "\mapname\dm1" splits into "", "mapname", "dm1"; without the empty first field, keys stand
    // at even indexes. A last key with no value is left out.
    QList<QByteArray> fields = line.split('\\');
    if (!fields.isEmpty() && fields.constFirst().isEmpty())
        fields.removeFirst();
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
        info.pairs.append({QString::fromLatin1(fields.at(i)), QString::fromLatin1(fields.at(i + 1))});
    return info;
}

QString GetInfo::value(const QString& key) const {
    for (const auto& [name, value] : pairs) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString GetInfo::summary() const {
    QString text = QStringLiteral("%1 on %2, %3/%4 players")
                       .arg(value(QStringLiteral("hostname")), value(QStringLiteral("mapname")),
                            value(QStringLiteral("clients")), value(QStringLiteral("sv_maxclients")));
    if (const QString version = value(QStringLiteral("gamever")); !version.isEmpty())
        text += QStringLiteral(" (%1)").arg(version);
    return text;
}
