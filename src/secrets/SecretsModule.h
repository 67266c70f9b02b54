#pragma once

// The functions of the secret-store module (morvane-secrets.so), which SecretStore resolves by
// these names. Each starts a job and returns at once; the callback comes later on the thread that
// started it (the main thread, whose event loop carries the job), with the context given.
extern "C" {

// ok: 1 found (password set), 0 the store answered that it keeps nothing, -1 no store answered
// (error says why).
using MorvaneSecretReadDone = void (*)(void* context, int ok, const char* password, const char* error);
using MorvaneSecretWriteDone = void (*)(void* context, int ok, const char* error);

void morvane_secret_read(const char* service, const char* key, void* context, MorvaneSecretReadDone done);
void morvane_secret_write(const char* service, const char* key, const char* password, void* context,
                          MorvaneSecretWriteDone done);
}
