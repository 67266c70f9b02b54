/*
 * Carries command lines to a remote console and brings the answers back into the local one. A
 * successful start() sets connected, and askToEnd() sets disconnected for good; send() and ask()
 * work only in between. Both end in exchange(), send() by way of the sender's queue and ask() on
 * the caller's thread, and exchange() hands the command and its outcome to record(). From there
 * the text crosses to the output's thread through the Sink, which the link and its output share.
 */
#include "server/RemoteLink.h"

#include "server/ConsoleBuffer.h"
#include "server/RconPacket.h"

#include <QMetaObject>

// Where the link's records go: the output while there is one.
struct RemoteLink::Sink {
    // Guards both pointers. The sink is held by shared_ptr, so the link, its output and a delivery
    // still queued may go in any order.
    std::mutex mutex;
    ServerOutput* output = nullptr;
    ConsoleBuffer* console = nullptr;
};

namespace {

// The records of the link reach the console on the main thread, as a child's output does.
class RemoteOutput final : public ServerOutput {
public:
    RemoteOutput(ConsoleBuffer& console, std::shared_ptr<RemoteLink::Sink> sink) : sink(std::move(sink)) {
        std::lock_guard lock(this->sink->mutex);
        this->sink->output = this;
        this->sink->console = &console;
    }
    ~RemoteOutput() override { RemoteOutput::stop(); }

    void stop() override {
        std::lock_guard lock(sink->mutex);
        // A later output may have taken the sink over; stopping the older one must not cut that
        // one off.
        if (sink->output == this)
            sink->output = nullptr;
    }
    void readAvailable() override {}

private:
    std::shared_ptr<RemoteLink::Sink> sink;
};

} // namespace

RemoteLink::RemoteLink(Options options, Clock& clock)
    : options(std::move(options)), clock(clock), pacing(clock), sink(std::make_shared<Sink>()),
      sender(clock) {}

RemoteLink::~RemoteLink() {
    // Set before the queue is dropped, so that a posted command that still gets its turn skips its
    // exchange.
    disconnected = true;
    sender.dropQueued();
}

QString RemoteLink::commandRecord(const QTime& time, const QByteArray& command) {
    return QStringLiteral("[remote %1] %2\n")
        .arg(time.toString(QStringLiteral("HH:mm:ss")), QString::fromLatin1(command));
}

QString RemoteLink::noAnswerRecord(const QTime& time) {
    return QStringLiteral("[remote %1] no answer\n").arg(time.toString(QStringLiteral("HH:mm:ss")));
}

QString RemoteLink::noAnswerText(const QString& address) {
    return QStringLiteral("No answer from %1.").arg(address);
}

QString RemoteLink::prepare() {
    if (const QString problem = RconPacket::passwordProblem(QString::fromLatin1(options.password));
        !problem.isEmpty())
        return problem;
    return {};
}

std::unique_ptr<ServerOutput> RemoteLink::output(ConsoleBuffer& console) {
    return std::make_unique<RemoteOutput>(console, sink);
}

QString RemoteLink::start() {
    pacing.waitForTurn();
    RconReply reply;
    {
        std::lock_guard lock(socketMutex);
        // Opened here, off the main thread: finding a host by its name may take seconds.
        if (const QString problem = socket.open(options.address); !problem.isEmpty())
            return problem;
        reply = RconReply::exchange(socket, RconPacket::getInfoRequest("morvane"), RconReply::Kind::Info,
                                    options.timings);
    }
    if (!reply.answered)
        return noAnswerText(options.address.text());
    {
        // A mutex apart from socketMutex, so serverInfo() need not wait out an exchange in
        // progress.
        std::lock_guard lock(infoMutex);
        info = reply.text;
    }
    connected = true;
    return {};
}

QByteArray RemoteLink::serverInfo() const {
    std::lock_guard lock(infoMutex);
    return info;
}

bool RemoteLink::isUp() {
    return connected && !disconnected;
}

std::optional<ChildExit> RemoteLink::howItEnded() {
    return std::nullopt;
}

bool RemoteLink::send(const QByteArray& line) {
    if (!isUp())
        return false;
    QByteArray command = line;
    // The line feed belongs to the line, not to the request: "status\n" is sent as "status".
    while (command.endsWith('\n'))
        command.chop(1);
    if (!RconPacket::commandProblem(command).isEmpty())
        return false;
    // True means queued, not answered; a missing answer shows only in the console record.
    sender.post([this, command] {
        if (!disconnected)
            exchange(command);
    });
    return true;
}

std::optional<bool> RemoteLink::tookEverySentLine() const {
    if (!connected || disconnected)
        return std::nullopt;
    // Each request is a datagram of its own: nothing runs into the next.
    return true;
}

bool RemoteLink::askToEnd() {
    // The exchange gives the flag's earlier value: the first call returns true, later ones false.
    if (disconnected.exchange(true))
        return false;
    sender.dropQueued();
    return true;
}

bool RemoteLink::forceEnd() {
    return askToEnd();
}

std::optional<QByteArray> RemoteLink::ask(const QByteArray& command) {
    if (!isUp())
        return std::nullopt;
    const RconReply reply = exchange(command);
    if (!reply.answered)
        return std::nullopt;
    return reply.text;
}

RconReply RemoteLink::exchange(const QByteArray& command) {
    // Waited for before the time is taken and the socket locked, so the record shows when the
    // request's turn came.
    pacing.waitForTurn();
    const QTime asked = QTime::currentTime();
    RconReply reply;
    {
        // Held from request to answer: the sender's thread and a caller of ask() share the socket,
        // and one could otherwise take the other's answer.
        std::lock_guard lock(socketMutex);
        reply = RconReply::exchange(socket, RconPacket::request(options.password, command),
                                    RconReply::Kind::Print, options.timings);
    }
    QString text = commandRecord(asked, command);
    if (!reply.answered) {
        text += noAnswerRecord(QTime::currentTime());
    } else {
        text += QString::fromLatin1(reply.text);
        // An empty answer adds no blank line, since the text then still ends with the command
        // record's line feed.
        if (!text.endsWith(u'\n'))
            text += u'\n';
    }
    record(text);
    return reply;
}

void RemoteLink::record(const QString& text) {
    const QByteArray chunk = text.toLatin1();
    // Held while the call is queued: stop(), which the output's destructor runs too, needs this
    // mutex, so the output cannot go in between.
    std::lock_guard lock(sink->mutex);
    ServerOutput* output = sink->output;
    if (!output)
        return;
    // Delivered on the output's thread unless it has gone by then (or was stopped meanwhile).
    QMetaObject::invokeMethod(
        output,
        [sink = sink, output, chunk] {
            ConsoleBuffer* console = nullptr;
            {
                std::lock_guard lock(sink->mutex);
                if (sink->output != output)
                    return;
                console = sink->console;
            }
            console->gotData(chunk);
            emit output->received(chunk);
        },
        Qt::QueuedConnection);
}
