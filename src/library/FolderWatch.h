#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace strivela {

// Tells when the library's folders may have changed, so that a comic copied in shows up and
// one deleted goes: inotify on each folder the scan walked, through QFileSystemWatcher, and a
// rescan now and then instead when there are more folders than watches to give or a watch
// cannot be set (a network share). Bursts of changes (a copy of many files) give one signal.
class FolderWatch : public QObject {
    Q_OBJECT
public:
    // More folders than this and the watch falls back to rescanning now and then: inotify
    // watches are a per-user budget that other programs share.
    static constexpr int MaxWatched = 4000;
    static constexpr int SettleMs = 1500;
    static constexpr int FallbackRescanMs = 5 * 60 * 1000;

    explicit FolderWatch(QObject* parent = nullptr);

    void watch(const QStringList& folders);
    bool isPolling() const { return m_poll.isActive(); }
    QStringList watched() const { return m_watcher.directories(); }

Q_SIGNALS:
    void changed();

private:
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QTimer m_poll;
};

} // namespace strivela
