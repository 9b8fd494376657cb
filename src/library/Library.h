#pragma once

#include "library/ComicEntry.h"
#include "library/CoverCache.h"
#include "library/FolderWatch.h"
#include "library/LibraryScanner.h"
#include "library/LibraryStore.h"
#include "loading/PlaceBook.h"

#include <QObject>
#include <QStringList>
#include <QThread>

#include <memory>

namespace strivela {

// The library as the window uses it: the store on the window's thread, the scanner on a
// thread of its own with its own connection, the folder watch that starts rescans, and the
// cover cache. It is also where the reading places of every comic are kept.
class Library : public QObject, public PlaceBook {
    Q_OBJECT
public:
    struct Paths {
        QString store;
        QString thumbnails;
        // The user's: the data folder's store, the cache's thumbnails.
        static Paths standard() { return {LibraryStore::defaultPath(), CoverCache::defaultFolder()}; }
    };

    explicit Library(const Paths& paths, QObject* parent = nullptr);
    // Stops the scan under way and waits for it: what it committed stays.
    ~Library() override;

    // The store's message for the user, once; empty when there is none.
    QString takeNotice();
    const CoverCache& covers() const { return m_covers; }
    LibraryStore& store() { return m_store; }

    QStringList folders() const { return m_folders; }
    bool hasFolders() const { return !m_folders.isEmpty(); }
    // Adds the folder (made absolute and clean) and scans it. False when it was there already.
    bool addFolder(const QString& folder);
    void removeFolder(const QString& folder);
    // Takes a comic off the shelf; the file stays on the disk.
    void removeComic(const QString& path);

    // The store's comics, told by loaded() from the scanner's thread.
    void load();
    void rescan();
    void stopScan();
    bool isScanning() const { return m_scanning; }
    // The comics still there in every folder scanned are found again by size and time alone.
    void watchFolders(bool on) { m_watching = on; }

    std::optional<Place> place(const QString& key) const override;
    bool keep(const QString& key, int page, int pageCount) override;
    QVector<int> bookmarks(const QString& key) const override;
    bool setBookmark(const QString& key, int page, bool marked) override;
    ComicSettings settings(const QString& key) const override;
    bool keepSettings(const QString& key, const ComicSettings& settings) override;

Q_SIGNALS:
    void loaded(const strivela::ComicEntries& comics);
    void found(const strivela::ComicEntries& comics);
    void gone(const QStringList& paths);
    void foldersChanged();
    void folderChecked(const QString& folder, bool available);
    void scanStarted();
    void progress(int comicsSeen);
    void scanFinished(const strivela::LibraryScanner::Summary& summary);
    void placeKept(const QString& key, int page, qint64 lastRead);
    void failed(const QString& description);

private:
    void onScanFinished(const LibraryScanner::Summary& summary);

    LibraryStore m_store;
    CoverCache m_covers;
    QStringList m_folders;
    QThread m_thread;
    LibraryScanner* m_scanner;
    FolderWatch m_watch;
    bool m_scanning = false;
    bool m_rescanWanted = false;
    bool m_watching = true;
    QString m_notice;
};

} // namespace strivela
