// The secret-store module: the rcon passwords of servers elsewhere in the desktop's secret store,
// through QtKeychain. Loaded by SecretStore only when a connection needs a password.
#include "SecretsModule.h"

#include <QObject>
#include <qt6keychain/keychain.h>

// Both strings are copied into the job before this returns, so the caller may pass pointers into
// temporaries. The context is handed back untouched with the answer.
extern "C" __attribute__((visibility("default"))) void
morvane_secret_read(const char* service, const char* key, void* context, MorvaneSecretReadDone done) {
    auto* job = new QKeychain::ReadPasswordJob(QString::fromUtf8(service));
    // The job deletes itself after it has finished, so nothing here keeps or frees the pointer.
    job->setAutoDelete(true);
    job->setKey(QString::fromUtf8(key));
    QObject::connect(job, &QKeychain::Job::finished, job, [job, context, done](QKeychain::Job*) {
        if (job->error() == QKeychain::NoError) {
            // These bytes live only until the callback returns; a receiver that wants the password
            // for longer must copy it.
            const QByteArray password = job->textData().toUtf8();
            done(context, 1, password.constData(), "");
        } else if (job->error() == QKeychain::EntryNotFound) {
            done(context, 0, "", "");
        } else {
            const QByteArray why = job->errorString().toUtf8();
            done(context, -1, "", why.constData());
        }
    });
    job->start();
}

extern "C" __attribute__((visibility("default"))) void
morvane_secret_write(const char* service, const char* key, const char* password, void* context,
                     MorvaneSecretWriteDone done) {
    auto* job = new QKeychain::WritePasswordJob(QString::fromUtf8(service));
    job->setAutoDelete(true);
    job->setKey(QString::fromUtf8(key));
    job->setTextData(QString::fromUtf8(password));
    QObject::connect(job, &QKeychain::Job::finished, job, [job, context, done](QKeychain::Job*) {
        const QByteArray why = job->errorString().toUtf8();
        // A write has no counterpart to the read's 0: any error gives -1. The text is passed on
        // success too, so the receiver must go by the number.
        done(context, job->error() == QKeychain::NoError ? 1 : -1, why.constData());
    });
    job->start();
}
