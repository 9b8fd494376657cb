#pragma once

#include "library/ComicEntry.h"
#include "library/LibraryStore.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <utility>

namespace strivela {

// Finds the comics under the library folders and keeps them in the store, on a thread of its
// own (move it to one) with its own connection. Archives and DjVu books count by name, a
// folder by holding pages; each folder is read as it is walked, entry by entry, so a folder of
// a hundred thousand other files costs no memory. A file whose size and time are as stored is
// not read again. A folder reached twice (a symbolic link back up the tree, a bind mount) is
// walked once. What is found is committed a batch at a time and then told, so the shelf fills
// while the scan goes on and a kill loses only the batch under way. A library folder that is
// not there (a disk unmounted) keeps its comics, marked unavailable.
class LibraryScanner : public QObject {
    Q_OBJECT
public:
    struct Summary {
        int comics = 0;      // comics found in the folders scanned
        int read = 0;        // of them, files read because they were new or changed
        int gone = 0;        // files forgotten because they were no longer there
        bool stopped = false;
    };

    explicit LibraryScanner(const QString& storePath, QObject* parent = nullptr);
    ~LibraryScanner() override;

    // Any thread: the scan under way ends at the next comic, keeping what it committed.
    void requestStop() { m_stop = true; }

    // Run on the scanner's thread (a queued call).
    Q_INVOKABLE void scan(const QStringList& folders);
    Q_INVOKABLE void loadAll();

Q_SIGNALS:
    void loaded(const strivela::ComicEntries& comics);
    void found(const strivela::ComicEntries& comics);
    void gone(const QStringList& paths);
    void folderChecked(const QString& folder, bool available);
    // Every folder walked by a scan that ran to its end, for the folder watch.
    void walked(const QStringList& folders);
    void progress(int comicsSeen);
    void finished(const strivela::LibraryScanner::Summary& summary);
    void failed(const QString& description);

private:
    struct Walk;
    LibraryStore& store();
    void scanFolder(const QString& folder, Summary& summary);
    void readFolder(const QString& dir, Walk& walk);
    void take(ComicEntry comic, Walk& walk);
    void seen(const QString& path, qint64 size, qint64 mtime, bool isFolder, int pages, Walk& walk);
    void flush(Walk& walk, bool force);

    QStringList m_walked;
    QString m_storePath;
    std::unique_ptr<LibraryStore> m_store;
    std::atomic<bool> m_stop{false};
};

} // namespace strivela

Q_DECLARE_METATYPE(strivela::LibraryScanner::Summary)
