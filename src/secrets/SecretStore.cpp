/*
 * Fetches and stores passwords through functions looked up by name in a library that is loaded on
 * first use. A read or write resolves its function, hands it a heap-allocated Pending as the
 * context and returns; the callback later takes that Pending back and turns the numeric outcome
 * into one signal. When loading or resolving fails, unavailable() is emitted before the call
 * returns and no Pending is made.
 */
#include "secrets/SecretStore.h"

#include "secrets/SecretsModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

// What one job's callback needs: where to report, and for which address.
struct SecretStore::Pending {
    // Becomes null when the store is destroyed, so an answer that comes late is dropped instead of
    // reaching a dead object.
    QPointer<SecretStore> store;
    QString address;
};

QString SecretStore::defaultModulePath() {
    const QString installed = QCoreApplication::applicationDirPath() +
                              QStringLiteral("/../" MORVANE_LIBDIR "/morvane/morvane-secrets.so");
    if (QFileInfo::exists(installed))
        return QFileInfo(installed).canonicalFilePath();
    return QStringLiteral(MORVANE_SECRETS_MODULE_BUILD);
}

SecretStore::SecretStore(QString modulePath, QObject* parent)
    : QObject(parent), modulePath(std::move(modulePath)) {}

// The module stays loaded: a job of it may still be running in the event loop.
SecretStore::~SecretStore() = default;

QFunctionPointer SecretStore::moduleFunction(const char* name, const QString& address) {
    // After a failed load this is still false, so the next read or write tries to load again.
    if (!library.isLoaded()) {
        library.setFileName(modulePath);
        if (!library.load()) {
            emit unavailable(address, library.errorString());
            return nullptr;
        }
    }
    const QFunctionPointer function = library.resolve(name);
    if (!function)
        emit unavailable(address, library.errorString());
    return function;
}

void SecretStore::read(const QString& address) {
    // decltype only borrows the signature from the header; the function itself is reached through
    // the resolved pointer, so the program need not link against the module.
    const auto readFunction =
        reinterpret_cast<decltype(&morvane_secret_read)>(moduleFunction("morvane_secret_read", address));
    if (!readFunction)
        return;
    auto* pending = new Pending{this, address};
    readFunction(service, address.toUtf8().constData(), pending,
                 [](void* context, int ok, const char* password, const char* error) {
                     // Takes back ownership first, so the Pending is freed on each way out, the
                     // early return included.
                     std::unique_ptr<Pending> done(static_cast<Pending*>(context));
                     SecretStore* store = done->store.data();
                     if (!store)
                         return;
                     if (ok > 0)
                         emit store->passwordRead(done->address, QByteArray(password));
                     else if (ok == 0)
                         emit store->passwordNotKept(done->address);
                     else
                         emit store->unavailable(done->address, QString::fromUtf8(error));
                 });
}

void SecretStore::write(const QString& address, const QByteArray& password) {
    const auto writeFunction =
        reinterpret_cast<decltype(&morvane_secret_write)>(moduleFunction("morvane_secret_write", address));
    if (!writeFunction)
        return;
    auto* pending = new Pending{this, address};
    writeFunction(service, address.toUtf8().constData(), password.constData(), pending,
                  [](void* context, int ok, const char* error) {
                      std::unique_ptr<Pending> done(static_cast<Pending*>(context));
                      SecretStore* store = done->store.data();
                      if (!store)
                          return;
                      if (ok > 0)
                          emit store->written(done->address);
                      else
                          emit store->unavailable(done->address, QString::fromUtf8(error));
                  });
}
