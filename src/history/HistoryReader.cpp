/*
 * Runs the history queries as lambdas posted to a worker object on its own thread, where the store
 * is opened at first need and the answers leave as signals of the reader. One event loop runs the
 * lambdas, so they take turns and no two of them use the store at once. The two text searches
 * share an atomic counter, by which a queued search learns that a newer one was asked for. The
 * reader's destructor waits for the thread, since the worker holds the reader by reference.
 */
#include "history/HistoryReader.h"

#include "history/HistoryStore.h"

#include <QMetaObject>

class HistoryReader::Worker : public QObject {
public:
    Worker(QString path, HistoryReader& reader) : path(std::move(path)), reader(reader) {}
    // Deleted on its thread as the thread finishes, so the connection closes where it was opened.
    ~Worker() override = default;

    // Opens the store on this thread when it is first needed; false when it cannot be used. A
    // store that could not be opened (busy, say) is tried again at the next call; its trouble is
    // said once.
    bool ready() {
        if (store && store->isOpen())
            return true;
        // A store left closed by a failed try is replaced, so each retry starts from a new object.
        store = std::make_unique<HistoryStore>(path);
        const QString notice = store->open();
        if (!store->isOpen()) {
            if (!unavailableSaid)
                emit reader.unavailable(notice);
            unavailableSaid = true;
            return false;
        }
        unavailableSaid = false;
        return true;
    }

    QString path;
    HistoryReader& reader;
    std::unique_ptr<HistoryStore> store;
    bool unavailableSaid = false;
};

HistoryReader::HistoryReader(QString path, QObject* parent)
    : QObject(parent), latestSearch(std::make_shared<std::atomic<quint64>>(0)) {
    // The signals are emitted on the worker's thread, and a queued connection can carry these
    // lists only if their types are registered.
    qRegisterMetaType<QList<HistoryRow>>();
    qRegisterMetaType<QList<ChatRow>>();
    qRegisterMetaType<QList<HistoryStore::Server>>();
    qRegisterMetaType<QList<AuditEntry>>();
    qRegisterMetaType<QList<HistoryStore::SharedBan>>();
    // Made without a parent, because a QObject that has one cannot be moved to another thread.
    worker = new Worker(std::move(path), *this);
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.setObjectName(QStringLiteral("history"));
    thread.start();
}

HistoryReader::~HistoryReader() {
    thread.quit();
    thread.wait();
}

void HistoryReader::search(const QString& text, const QString& server) {
    // Raising the counter makes each search still queued stale. With ids 4 and 5 waiting, the
    // lambda of 4 reads 5 and returns without a query; a search already running is not stopped and
    // still answers.
    const quint64 id = ++*latestSearch;
    QMetaObject::invokeMethod(worker, [w = worker, text, server, id, latest = latestSearch] {
        if (id != latest->load() || !w->ready())
            return;
        const QList<HistoryRow> rows = w->store->search(text, HistoryStore::searchLimit, server);
        emit w->reader.searched(text, rows);
    });
}

void HistoryReader::listServers() {
    QMetaObject::invokeMethod(worker, [w = worker] {
        if (w->ready())
            emit w->reader.serversFound(w->store->servers());
    });
}

void HistoryReader::listSharedBans() {
    QMetaObject::invokeMethod(worker, [w = worker] {
        if (w->ready())
            emit w->reader.sharedBansFound(w->store->sharedBans());
    });
}

void HistoryReader::addSharedBan(const HistoryStore::SharedBan& ban) {
    QMetaObject::invokeMethod(worker, [w = worker, ban] {
        if (!w->ready())
            return;
        if (const QString failure = w->store->writeSharedBans({ban}); !failure.isEmpty())
            emit w->reader.sharedBanFailed(failure);
        // Sent after a failure too, so the receiver ends with the list read back from the store.
        emit w->reader.sharedBansFound(w->store->sharedBans());
    });
}

void HistoryReader::removeSharedBan(const QString& address, const QString& server) {
    QMetaObject::invokeMethod(worker, [w = worker, address, server] {
        if (!w->ready())
            return;
        if (const QString failure = w->store->removeSharedBans({address}, server); !failure.isEmpty())
            emit w->reader.sharedBanFailed(failure);
        emit w->reader.sharedBansFound(w->store->sharedBans());
    });
}

void HistoryReader::searchAudit(const QString& text, const QString& server) {
    // The counter is the one search() uses, so a queued search of either kind is overtaken by a
    // newer one of the other kind.
    const quint64 id = ++*latestSearch;
    QMetaObject::invokeMethod(worker, [w = worker, text, server, id, latest = latestSearch] {
        if (id != latest->load() || !w->ready())
            return;
        emit w->reader.auditSearched(text, w->store->searchAudit(text, HistoryStore::searchLimit, server));
    });
}

void HistoryReader::lookUpRelated(const QString& name, const QString& address) {
    QMetaObject::invokeMethod(worker, [w = worker, name, address] {
        if (!w->ready())
            return;
        // The store's answer may hold the name asked about, which is taken out by exact match so
        // that others alone remain; the addresses are treated alike.
        QStringList names = w->store->namesAtAddress(address);
        names.removeAll(name);
        QStringList addresses = w->store->addressesOfName(name);
        addresses.removeAll(address);
        emit w->reader.relatedFound(name, address, names, addresses);
        emit w->reader.chatFound(name, address, w->store->chatOf(name, address));
    });
}

void HistoryReader::removeSeenBefore(const QDateTime& cutoff) {
    QMetaObject::invokeMethod(worker, [w = worker, cutoff] {
        if (w->ready())
            emit w->reader.removed(w->store->removeSeenBefore(cutoff));
    });
}
