/*
 * Accepts loopback connections on a thread of its own and takes them one at a time: read the
 * request, record it, run the hook, pick a reply, send it. The test's thread and the server's
 * thread share the replies, the records, the hook and the silent connections, all under one mutex.
 * A pipe sits beside the listening socket in the poll, so the destructor can wake the thread and
 * end it.
 */
#include "TestHttpServer.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

void TestHttpServer::keepRequestsLocal() {
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

TestHttpServer::TestHttpServer() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free one; getsockname below tells which it was.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port = ntohs(address.sin_port);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    wakeRead = wake[0];
    wakeWrite = wake[1];
    // Started last, since serve() uses the listener and the pipe at once.
    thread = std::thread(&TestHttpServer::serve, this);
}

TestHttpServer::~TestHttpServer() {
    const char stop = 's';
    // The byte ends serve() at its next poll; a request being handled is finished first. Only
    // after the join are the descriptors closed, and silentConnections needs no lock there because
    // no other thread is left to change it.
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &stop, 1);
    thread.join();
    for (const int connection : silentConnections)
        ::close(connection);
    ::close(listener);
    ::close(wakeRead);
    ::close(wakeWrite);
}

QByteArray TestHttpServer::baseUrl() const {
    return "http://127.0.0.1:" + QByteArray::number(port) + "/";
}

void TestHttpServer::setStandingReply(const Reply& reply) {
    const std::lock_guard lock(mutex);
    standing = reply;
}

void TestHttpServer::queueReply(const Reply& reply) {
    const std::lock_guard lock(mutex);
    queued.push_back(reply);
}

void TestHttpServer::setBeforeReply(std::function<void(const QByteArray&)> hook) {
    const std::lock_guard lock(mutex);
    beforeReply = std::move(hook);
}

void TestHttpServer::endSilence() {
    const std::lock_guard lock(mutex);
    // Shut down rather than closed: the descriptors stay ours until the destructor closes them.
    for (const int connection : silentConnections)
        ::shutdown(connection, SHUT_RDWR);
}

QList<TestHttpServer::Request> TestHttpServer::requests() const {
    const std::lock_guard lock(mutex);
    return received;
}

QList<QByteArray> TestHttpServer::requestTargets() const {
    const std::lock_guard lock(mutex);
    return targets;
}

TestHttpServer::Reply TestHttpServer::nextReply() {
    const std::lock_guard lock(mutex);
    // The standing reply is not used up, while each queued one serves a single request, in the
    // order queued.
    if (queued.empty())
        return standing;
    Reply reply = queued.front();
    queued.pop_front();
    return reply;
}

void TestHttpServer::serve() {
    for (;;) {
        pollfd watched[2] = {{listener, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        // No timeout: the thread sleeps until a client connects or the destructor writes to the
        // pipe. A failed poll, such as one interrupted by a signal, is tried again.
        if (::poll(watched, 2, -1) < 0)
            continue;
        // Looked at before the listener, so a connection that arrives together with the stop is
        // not taken.
        if (watched[1].revents != 0)
            return;
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            handle(connection);
    }
}

void TestHttpServer::handle(int connection) {
    QByteArray head;
    // The head may come in several pieces. Each piece gets two seconds, and when none comes the
    // request goes on with what has arrived, so a stalled client cannot hold the thread for good.
    while (!head.contains("\r\n\r\n")) {
        pollfd watched{connection, POLLIN, 0};
        if (::poll(&watched, 1, 2000) <= 0)
            break;
        char buffer[4096];
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        head.append(buffer, got);
    }
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray target = requestLine.size() >= 2 ? requestLine.at(1) : QByteArray();
    // A body comes after the head, as long as its Content-Length says.
    const qsizetype headEnd = head.indexOf("\r\n\r\n");
    const QByteArray headers = headEnd < 0 ? head : head.left(headEnd);
    QByteArray body = headEnd < 0 ? QByteArray() : head.mid(headEnd + 4);
    // Stays 0 without a Content-Length header, so the loop below does not wait for a body.
    qsizetype length = 0;
    // The name with its colon is 15 characters long, and trimmed() takes off the space before the
    // number and the "\r" that the split leaves: "Content-Length: 12\r" gives 12.
    for (const QByteArray& line : headers.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    while (body.size() < length) {
        pollfd watched{connection, POLLIN, 0};
        if (::poll(&watched, 1, 2000) <= 0)
            break;
        char buffer[4096];
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        body.append(buffer, got);
    }
    // Copied under the lock but called without it, so the hook may itself call methods that lock
    // the mutex, such as queueReply() or requests().
    std::function<void(const QByteArray&)> hook;
    {
        const std::lock_guard lock(mutex);
        targets.append(target);
        received.append({requestLine.value(0), target, headers, body});
        hook = beforeReply;
    }
    if (hook)
        hook(target);

    // Picked after the hook has run, so a reply the hook queues can still answer this very
    // request.
    const Reply reply = nextReply();
    // The descriptor passes to silentConnections and stays open past this call; the other
    // behaviours reach the close at the end.
    if (reply.behaviour == Behaviour::NeverAnswer) {
        const std::lock_guard lock(mutex);
        silentConnections.push_back(connection);
        return;
    }
    if (reply.behaviour == Behaviour::Answer) {
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + " Test\r\nConnection: close\r\n";
        if (reply.sendContentLength)
            answer += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        answer += reply.extraHeaders + "\r\n" + reply.body;
        qsizetype sent = 0;
        // send may take only part of a long answer. MSG_NOSIGNAL turns a client that has hung up
        // into an error return instead of a SIGPIPE that would end the test process.
        while (sent < answer.size()) {
            const ssize_t done =
                ::send(connection, answer.constData() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (done <= 0)
                break;
            sent += done;
        }
    }
    ::close(connection);
}
