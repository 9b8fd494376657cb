/*
 * Turns directory changes into one changed() signal: each change starts the single-shot timer
 * afresh, so the signal comes once the folders have been quiet for SettleMs. A second timer
 * repeats it when not every folder can be watched.
 */
#include "library/FolderWatch.h"

namespace strivela {

FolderWatch::FolderWatch(QObject* parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    m_poll.setInterval(FallbackRescanMs);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_settle, &QTimer::timeout, this, &FolderWatch::changed);
    connect(&m_poll, &QTimer::timeout, this, &FolderWatch::changed);
}

void FolderWatch::watch(const QStringList& folders)
{
    const QStringList old = m_watcher.directories();
    if (!old.isEmpty())
        m_watcher.removePaths(old);
    // Of 4001 folders the first 4000 are watched, and polling covers the last.
    const QStringList taken = folders.mid(0, MaxWatched);
    const QStringList refused = taken.isEmpty() ? QStringList() : m_watcher.addPaths(taken);
    if (folders.size() > MaxWatched || !refused.isEmpty())
        m_poll.start();
    else
        m_poll.stop();
}

} // namespace strivela
