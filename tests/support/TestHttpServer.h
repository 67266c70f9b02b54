#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 for the tests of the web exchanges. It runs on its own
// thread, since the client under test blocks the test's thread, records the request target (path and query,
// raw as received) of every request and answers each with the next queued reply, or the standing one.
class TestHttpServer {
public:
    enum class Behaviour {
        Answer,      // send status, headers and body, then close
        CloseAtOnce, // close the connection without a word
        NeverAnswer, // keep the connection open and silent until the server is destroyed
    };
    struct Reply {
        Behaviour behaviour = Behaviour::Answer;
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders; // whole header lines, each ended by "\r\n"
        bool sendContentLength = true;
    };

    // Unsets the proxy variables of the environment, which would carry the requests of the
    // program under test away from 127.0.0.1; for a test's start.
    static void keepRequestsLocal();

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // "http://127.0.0.1:<port>/"
    QByteArray baseUrl() const;

    void setStandingReply(const Reply& reply);
    void queueReply(const Reply& reply);
    QList<QByteArray> requestTargets() const;
    // Every request's method, target, headers (as received) and body, in order.
    struct Request {
        QByteArray method;
        QByteArray target;
        QByteArray headers;
        QByteArray body;
    };
    QList<Request> requests() const;
    // Runs on the server's thread after a request has been read and before it is answered, so a
    // test can look at the world while the client is still waiting for its reply.
    void setBeforeReply(std::function<void(const QByteArray& target)> hook);
    // Hangs up on every connection held silent so far, as a service that drops them at last, so
    // a client that cannot be called off stops waiting.
    void endSilence();

private:
    void serve();
    void handle(int connection);
    Reply nextReply();

    int listener = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    unsigned short port = 0;
    mutable std::mutex mutex;
    Reply standing;
    std::deque<Reply> queued;
    QList<QByteArray> targets;
    QList<Request> received;
    std::function<void(const QByteArray&)> beforeReply;
    std::vector<int> silentConnections; // guarded by mutex
    std::thread thread;
};
