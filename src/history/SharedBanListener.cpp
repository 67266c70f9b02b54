/*
 * Keeps a second database connection on a thread with an event loop and passes its notifications
 * on to a callback. The outer class only posts calls to the worker, so they run there one after
 * another in the order they were posted. The worker's listening flag is the one state both sides
 * read, which is why it is atomic.
 */
#include "history/SharedBanListener.h"

#include "history/HistoryStore.h"
#include "history/StoreLocation.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <QUuid>

#include <atomic>
#include <utility>

// Lives on the listener's thread; the connection is made, used and removed there only.
class SharedBanListenerWorker : public QObject {
public:
    SharedBanListenerWorker(const QString& location, std::function<void()> notified)
        : notified(std::move(notified)), connectionName(QStringLiteral("morvane-listener-") +
                                                        QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QString error;
        if (const std::optional<StoreLocation> parsed = StoreLocation::parse(location, {}, error);
            parsed && parsed->isPostgreSql())
            this->location = *parsed;
    }

    void listen() {
        if (listening || !location.isPostgreSql())
            return;
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        location.pointAt(database, QStringLiteral("morvane-listener"));
        if (!database.open() ||
            !database.driver()->subscribeToNotification(HistoryStore::sharedBansChannel())) {
            database.close();
            // The local handle has to be emptied first: Qt wants no QSqlDatabase object left on a
            // connection that is removed. listening stays false, so a later listen tries afresh.
            database = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            return;
        }
        QObject::connect(database.driver(), &QSqlDriver::notification, this, [this] { notified(); });
        listening = true;
    }

    void drop() {
        if (!listening)
            return;
        listening = false;
        {
            // The inner block ends this handle before the connection is removed; false keeps the
            // lookup from opening a closed connection.
            QSqlDatabase database = QSqlDatabase::database(connectionName, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(connectionName);
    }

    std::atomic<bool> listening{false};

private:
    std::function<void()> notified;
    QString connectionName;
    StoreLocation location;
};

SharedBanListener::SharedBanListener(const QString& location, std::function<void()> notified)
    : thread(std::make_unique<QThread>()),
      worker(new SharedBanListenerWorker(location, std::move(notified))) {
    worker->moveToThread(thread.get());
    thread->start();
}

SharedBanListener::~SharedBanListener() {
    // Waits until the connection is closed on its own thread, while the event loop still runs.
    // Destroying the listener from that thread, for instance inside notified, would therefore
    // deadlock.
    QMetaObject::invokeMethod(
        worker, [w = worker] { w->drop(); }, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    delete worker;
}

void SharedBanListener::listen() {
    // Only a shortcut: two calls may both be posted before the first has run, and the worker's own
    // check makes the second do nothing.
    if (!worker->listening)
        QMetaObject::invokeMethod(
            worker, [w = worker] { w->listen(); }, Qt::QueuedConnection);
}

void SharedBanListener::drop() {
    if (worker->listening)
        QMetaObject::invokeMethod(
            worker, [w = worker] { w->drop(); }, Qt::QueuedConnection);
}

bool SharedBanListener::isListening() const {
    return worker->listening;
}
