#pragma once

#include <QObject>

class QSocketNotifier;

namespace strivela {

// Turns SIGTERM, SIGINT and SIGHUP (the desktop logging out, `kill`, Ctrl+C in a terminal) into
// a signal on the window's thread, so that the program ends as when its window is closed: the
// comic's work folder is removed and the options are written. A second signal of the same kind
// ends the program at once.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPending();

    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace strivela
