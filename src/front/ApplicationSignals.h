#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so that a logout or a
// kill ends the program through its ordinary exit sequence (which stops a running server).
// The handler only writes one byte into a pipe; everything else happens in the event loop.
class ApplicationSignals : public QObject {
    Q_OBJECT
public:
    explicit ApplicationSignals(QObject* parent = nullptr);
    ~ApplicationSignals() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    int readEnd = -1;
    int writeEnd = -1;
    QSocketNotifier* notifier = nullptr;
};
