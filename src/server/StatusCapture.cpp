/*
 * Picks the answer to a status command out of the server's output stream. feed joins chunks into
 * whole lines, passLine notes engine-up lines and hands the decoded text to the open captures, and
 * takeLine gathers a block until an empty line lets StatusParser judge it. A capture sees only
 * lines completed after open, so it must be opened before the command is sent. feed holds the
 * tap's lock while takeLine takes the capture's, so that order must never be reversed.
 */
#include "server/StatusCapture.h"

#include "admin/StatusParser.h"
#include "server/ConsoleBuffer.h"

#include <algorithm>

namespace {

const QLatin1String notRunningLine("Server is not running.");
const QLatin1String mapLineStart("map: ");

} // namespace

void StatusCapture::takeLine(QStringView line) {
    std::lock_guard lock(mutex);
    if (done)
        return;
    if (line.startsWith(mapLineStart)) {
        // A new answer begins; an earlier one cut short by other output is given up.
        block = line.toString() + u'\n';
        collecting = true;
        return;
    }
    // Inside a block the not-running text is kept as an ordinary line; it counts as an answer only
    // out here.
    if (!collecting) {
        if (line == notRunningLine) {
            notRunning = true;
            done = true;
            parsed.serverState = StatusParseResult::ServerState::NotRunning;
        }
        return;
    }
    block += line;
    block += u'\n';
    // Past the limit the rest of the block is ignored until another map line starts afresh.
    if (block.size() > largestAnswer) {
        collecting = false;
        block.clear();
        return;
    }
    if (!line.isEmpty())
        return;
    // The empty line ends the block; the parser decides whether it is a whole answer (a map line
    // followed by other output is not, and the search goes on).
    StatusParseResult reading = StatusParser::parse(block);
    collecting = false;
    block.clear();
    if (!reading.blockFound)
        return;
    parsed = std::move(reading);
    done = true;
}

bool StatusCapture::answered() const {
    std::lock_guard lock(mutex);
    return done;
}

StatusParseResult StatusCapture::result() const {
    std::lock_guard lock(mutex);
    return parsed;
}

std::shared_ptr<StatusCapture> StatusAnswerTap::open() {
    auto capture = std::make_shared<StatusCapture>();
    std::lock_guard lock(mutex);
    captures.push_back(capture);
    return capture;
}

void StatusAnswerTap::close(const std::shared_ptr<StatusCapture>& capture) {
    std::lock_guard lock(mutex);
    captures.erase(std::remove(captures.begin(), captures.end(), capture), captures.end());
}

bool StatusAnswerTap::isEngineUpLine(QByteArrayView line) {
    return line.startsWith("--- Common Initialization Complete ---") ||
           line.startsWith("------ Server Initialization Complete ------");
}

void StatusAnswerTap::passLine(QByteArrayView line) {
    // With a CR LF ending, the empty line that closes a block would otherwise never look empty to
    // takeLine.
    if (line.endsWith('\r'))
        line.chop(1);
    if (isEngineUpLine(line))
        engineUp = true;
    if (captures.empty())
        return;
    // Decoded as the console decodes it, so the capture reads what the console shows.
    const QString text = ConsoleBuffer::decodeOutput(line.toByteArray());
    for (const std::shared_ptr<StatusCapture>& capture : captures)
        capture->takeLine(text);
}

void StatusAnswerTap::feed(const QByteArray& chunk) {
    std::lock_guard lock(mutex);
    QByteArrayView rest(chunk);
    for (;;) {
        const qsizetype end = rest.indexOf('\n');
        if (end < 0)
            break;
        const QByteArrayView line = rest.first(end);
        // This line feed ends the overlong line: its tail is dropped and the next line is read
        // normally.
        if (skippingLongLine) {
            skippingLongLine = false;
        } else if (partial.isEmpty()) {
            passLine(line);
        } else {
            // Chunks "map: a" and "b\nc" pass "map: ab" here and leave "c" in partial.
            partial += line;
            passLine(partial);
            partial.clear();
        }
        rest = rest.sliced(end + 1);
    }
    if (skippingLongLine || rest.isEmpty())
        return;
    if (partial.size() + rest.size() > longestLine) {
        partial.clear();
        skippingLongLine = true;
        return;
    }
    partial += rest;
}

void StatusAnswerTap::reset() {
    std::lock_guard lock(mutex);
    // Kept text would be glued to the next process's first line; open captures stay registered.
    partial.clear();
    skippingLongLine = false;
}
