#pragma once

#include <QString>
#include <QTemporaryDir>

// A real PostgreSQL server of the tests, made in a temporary folder with Debian's initdb and
// pg_ctl and listening on 127.0.0.1 at a free port (and a Unix socket in that folder). As root,
// whom initdb refuses, it runs as the unprivileged user "nobody". It is stopped when the object
// goes, also when the test fails.
//
//     TestPostgres postgres;
//     if (!postgres.start())
//         QSKIP(qPrintable(postgres.skipReason()));
//     const QString url = postgres.url();    // postgresql://morvane@127.0.0.1:PORT/postgres
class TestPostgres {
public:
    TestPostgres();
    ~TestPostgres();
    TestPostgres(const TestPostgres&) = delete;
    TestPostgres& operator=(const TestPostgres&) = delete;

    // Server settings for the next start (postgres -c ... options), after the tests' own, which
    // trade durability for speed (fsync=off); a benchmark gives them back.
    void setServerOptions(const QString& options) { serverOptions = options; }
    // Makes the cluster at the first call, then starts the server; false when PostgreSQL is not
    // installed (skipReason says so) or it could not be started (failure says why).
    bool start();
    // Stops the server at once (as a machine that goes away would); its data stays for start().
    bool stop();
    bool isRunning() const { return running; }
    // A new empty database of the server and its address.
    QString createDatabase(const QString& name);
    QString url(const QString& database = QStringLiteral("postgres")) const;
    int port() const { return serverPort; }

    QString skipReason() const { return missing; }
    QString failure() const { return error; }

private:
    bool initialise();
    // Runs one of PostgreSQL's programs, as the unprivileged user when this is root.
    bool runTool(const QString& tool, const QStringList& arguments, int timeoutMs = 60000);

    QTemporaryDir dir;
    QString binFolder;
    QString dataFolder;
    QString socketFolder;
    int serverPort = 0;
    QString serverOptions;
    bool initialised = false;
    bool running = false;
    QString missing;
    QString error;
};
