#pragma once

#include <QByteArray>
#include <QLibrary>
#include <QObject>
#include <QString>

#include <memory>

// The rcon passwords of servers elsewhere, kept in the desktop's secret store under their
// addresses. The store's module is loaded at the first read or write, never at the program's
// start. Every call returns at once; the answer comes as a signal on the main thread. Where no
// store answers (no secret service on the desktop bus, or the module cannot be loaded),
// unavailable() says why, and the caller asks for the password each time.
class SecretStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = "Morvane rcon";

    // The module of the installation, or of the build the program runs from.
    static QString defaultModulePath();

    explicit SecretStore(QString modulePath = defaultModulePath(), QObject* parent = nullptr);
    ~SecretStore() override;

    void read(const QString& address);
    void write(const QString& address, const QByteArray& password);
    // Whether the module has been loaded (by a first read or write).
    bool isLoaded() const { return library.isLoaded(); }

Q_SIGNALS:
    void passwordRead(const QString& address, const QByteArray& password);
    // The store answered and keeps no password for the address.
    void passwordNotKept(const QString& address);
    void unavailable(const QString& address, const QString& why);
    void written(const QString& address);

private:
    struct Pending;
    // The module's function of that name, loading the module first; null after unavailable()
    // has said why there is none.
    QFunctionPointer moduleFunction(const char* name, const QString& address);

    QString modulePath;
    QLibrary library;
};
