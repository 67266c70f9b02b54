/*
 * Turns one poll of a server into a line for the terminal or an indented JSON document, and puts
 * that document on disk or takes it away again. The JSON is assembled from small converters for
 * clients, chat lines and the next task, which share one time format. Writing builds the complete
 * bytes first and then hands them to the atomic file write. No state is kept between calls.
 */
#include "front/StatusFile.h"

#include "settings/AtomicFileWrite.h"

#include "settings/IntegerReading.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A ping as a number; a client connecting or just gone shows the server's word instead.
QJsonValue pingValue(const QString& ping) {
    // Only the first character after trimming decides: "CNCT" stays text, while "48" and "-1" go
    // to readInteger. An empty ping goes there too, as at(0) must not be called on an empty
    // string.
    const QString word = ping.trimmed();
    if (!word.isEmpty() && !word.at(0).isDigit() && word.at(0) != u'-')
        return QJsonValue(word);
    return QJsonValue(readInteger(ping));
}

QJsonObject clientObject(const PlayerRecord& record) {
    // A default QJsonValue is null, so a bot's object has the same keys as a player's.
    const bool bot = record.isBot();
    return QJsonObject{
        {QStringLiteral("number"), record.clientNumber()},
        // The status answer pads the names to its columns; the name itself is kept as sent.
        {QStringLiteral("name"), record.plainName()},
        {QStringLiteral("score"), record.scoreValue()},
        {QStringLiteral("ping"), bot ? QJsonValue() : pingValue(record.ping)},
        {QStringLiteral("address"), bot ? QJsonValue() : QJsonValue(record.address)},
        {QStringLiteral("bot"), bot},
    };
}

// Qt's ISO format leaves out the offset of a local time, so the time first gets its own offset as
// a fixed one: 20:44:05 two hours ahead of UTC ends in +02:00. The instant stays the same.
QString isoTime(const QDateTime& time) {
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QJsonValue nextTaskValue(const std::optional<Scheduler::Next>& next) {
    if (!next)
        return QJsonValue();
    return QJsonObject{
        {QStringLiteral("action"), ScheduleText::actionName(next->task.action)},
        {QStringLiteral("argument"), next->task.argument},
        {QStringLiteral("time"), isoTime(next->when)},
        {QStringLiteral("text"), ScheduleText::describe(next->task)},
    };
}

QJsonObject chatObject(const PlayerEvent& line) {
    return QJsonObject{
        {QStringLiteral("time"), isoTime(line.time.toLocalTime())},
        {QStringLiteral("number"), line.client},
        {QStringLiteral("name"), line.name},
        {QStringLiteral("address"), line.address},
        {QStringLiteral("channel"), line.channelText()},
        {QStringLiteral("shout"), line.shout},
        {QStringLiteral("filteredOut"), line.filteredOut},
        {QStringLiteral("text"), line.text},
    };
}

} // namespace

namespace StatusFile {

QString statusLine(const ServerRun::Players& players, const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("  ") + players.map +
           QStringLiteral("  ") + players.countText;
}

QString failedPollLine(const QString& statusText, const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("  ") + statusText;
}

QByteArray json(const ServerRun::Players& players, const QDateTime& time, const QString& statusText,
                const std::optional<Scheduler::Next>& nextTask, const QList<PlayerEvent>& chat) {
    QJsonArray chatLines;
    for (const PlayerEvent& line : chat)
        chatLines.append(chatObject(line));
    QJsonArray clients;
    // Counted in the pass that lists the clients, so both totals add up to the list's length: four
    // records with one bot give 3 players and 1 bot.
    int bots = 0;
    for (const PlayerRecord& record : players.records) {
        clients.append(clientObject(record));
        if (record.isBot())
            ++bots;
    }
    const QJsonObject status{
        {QStringLiteral("time"), isoTime(time)},
        {QStringLiteral("status"), statusText},
        {QStringLiteral("map"), players.map},
        {QStringLiteral("players"), int(players.records.size()) - bots},
        {QStringLiteral("bots"), bots},
        {QStringLiteral("clients"), clients},
        {QStringLiteral("nextTask"), nextTaskValue(nextTask)},
        {QStringLiteral("chat"), chatLines},
    };
    return QJsonDocument(status).toJson(QJsonDocument::Indented);
}

QString write(const QString& path, const ServerRun::Players& players, const QDateTime& time,
              const QString& statusText, const std::optional<Scheduler::Next>& nextTask,
              const QList<PlayerEvent>& chat) {
    const QByteArray bytes = json(players, time, statusText, nextTask, chat);
    // The file is often in a folder others may write (/tmp): a link planted at the path is
    // replaced, never followed.
    if (const FileWriteResult written =
            writeFileAtomically(path, bytes, 0644, ExistingFileMode::Keep, LinkAtPath::Replace);
        !written)
        return written.reason;
    return {};
}

void remove(const QString& path) {
    // A bare file name gives the folder ".", so relative paths work. The file is then removed by
    // its name within the opened folder; when that folder cannot be opened, nothing is deleted and
    // the caller is not told.
    const QFileInfo file(path);
    const FolderHandle folder(QFile::encodeName(file.path()));
    if (folder.isOpen())
        removeRegularFileAt(folder.fd(), QFile::encodeName(file.fileName()));
}

void removeLeftOvers(const QString& path) {
    removeLeftOverTemporaryFiles(path);
}

} // namespace StatusFile
