/*
 * Walks the library folders and probes only the comics whose size or time differ from what the
 * store holds. scan() takes the folders in turn, and scanFolder() gives each a Walk whose pending
 * list readFolder() fills while the loop empties it; seen(), take() and flush() bring the comics
 * into batches that are stored before they are told. m_stop is looked at between folders and
 * between entries. An Error from the store ends the whole scan, but finished() is sent all the
 * same, and the owner relies on it to start another.
 */
#include "library/LibraryScanner.h"

#include "common/PageExtensions.h"
#include "library/ComicProbe.h"

#include <QFile>

#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace strivela {

namespace {

// A batch goes out at 200 comics or after 250 ms, whichever comes first, checked as each comic is
// seen.
constexpr int kBatchSize = 200;
constexpr qint64 kBatchMs = 250;

// Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345.
qint64 mtimeMs(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// What follows the last dot, in lower case: "Page.01.JPG" gives "jpg". A name without a dot gives
// an empty string.
QString extensionOf(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot ? QString::fromUtf8(dot + 1).toLower() : QString();
}

} // namespace

struct LibraryScanner::Walk {
    QString folder;
    // Read before the walk starts, so it holds the comics of earlier scans, the only ones that can
    // have vanished.
    QHash<QString, LibraryStore::Stamp> stamps;
    QSet<QString> present;                 // comics seen this walk, to find the ones gone
    QSet<std::pair<quint64, quint64>> visited;   // device and inode of each folder walked
    std::vector<QString> pending;          // folders still to read
    QSet<QString> pageEndings;
    ComicEntries batch;
    QElapsedTimer sinceFlush;
    Summary* summary = nullptr;
};

LibraryScanner::LibraryScanner(const QString& storePath, QObject* parent)
    : QObject(parent)
    , m_storePath(storePath)
{
    // Queued signals between threads carry copies of these types, which Qt can make only once they
    // are registered.
    qRegisterMetaType<ComicEntries>();
    qRegisterMetaType<Summary>();
}

LibraryScanner::~LibraryScanner() = default;

LibraryStore& LibraryScanner::store()
{
    // Opened at the first call and not in the constructor, which still runs on the creator's
    // thread.
    if (!m_store)
        m_store = LibraryStore::connect(m_storePath);
    return *m_store;
}

void LibraryScanner::loadAll()
{
    try {
        Q_EMIT loaded(store().comics());
    } catch (const Error& e) {
        Q_EMIT failed(e.description);
    }
}

void LibraryScanner::scan(const QStringList& folders)
{
    m_stop = false;
    m_walked.clear();
    Summary summary;
    try {
        for (const QString& folder : folders) {
            if (m_stop)
                break;
            scanFolder(folder, summary);
        }
    } catch (const Error& e) {
        Q_EMIT failed(e.description);
    }
    // A stopped scan has walked only some of the folders; handing that list on would make the
    // watch drop the others.
    summary.stopped = m_stop;
    if (!summary.stopped)
        Q_EMIT walked(m_walked);
    m_walked.clear();
    Q_EMIT finished(summary);
}

void LibraryScanner::scanFolder(const QString& folder, Summary& summary)
{
    struct stat st {};
    const bool there = ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    // Returning here, before the search for vanished files, is what lets an unmounted disk keep
    // its comics.
    store().setFolderAvailable(folder, there);
    Q_EMIT folderChecked(folder, there);
    if (!there)
        return;
    Walk walk;
    walk.folder = folder;
    walk.stamps = store().stamps(folder);
    walk.summary = &summary;
    for (const QString& ending : PageExtensions::pages())
        walk.pageEndings.insert(ending.toLower());
    walk.sinceFlush.start();
    // The library folder itself counts as visited, so a link inside it that points back up to it
    // is not followed.
    walk.visited.insert({quint64(st.st_dev), quint64(st.st_ino)});
    walk.pending.push_back(folder);
    while (!walk.pending.empty() && !m_stop) {
        const QString dir = std::move(walk.pending.back());
        walk.pending.pop_back();
        readFolder(dir, walk);
    }
    flush(walk, true);
    // After a stop, present lacks the comics not reached yet, and they would be forgotten as
    // vanished.
    if (m_stop)
        return;
    QStringList vanished;
    for (auto it = walk.stamps.cbegin(); it != walk.stamps.cend(); ++it) {
        if (!walk.present.contains(it.key()))
            vanished << it.key();
    }
    // Comes after the last flush() on purpose: a moved comic takes its added day from the old row,
    // which must still be there when the new path is stored.
    store().forget(vanished);
    summary.gone += vanished.size();
    if (!vanished.isEmpty())
        Q_EMIT gone(vanished);
}

// Subfolders are put on the pending list, not read from here, so one directory handle is open at a
// time however deep the tree goes.
void LibraryScanner::readFolder(const QString& dir, Walk& walk)
{
    const QByteArray encoded = QFile::encodeName(dir);
    DIR* handle = ::opendir(encoded.constData());
    if (!handle)
        return;
    m_walked << dir;
    int pages = 0;
    while (const dirent* item = ::readdir(handle)) {
        if (m_stop)
            break;
        const char* name = item->d_name;
        // Hidden entries (".", "..", ".thumbnails") are not the reader's comics.
        if (name[0] == '.')
            continue;
        // Links, and entries whose type the file system does not tell, need a stat() to show what
        // they are. Plain page files are counted by name alone, without one.
        const bool maybeFolder = item->d_type == DT_DIR || item->d_type == DT_LNK || item->d_type == DT_UNKNOWN;
        const QString ending = extensionOf(name);
        const bool pageFile = walk.pageEndings.contains(ending);
        const QString path = dir + QLatin1Char('/') + QFile::decodeName(name);
        if (!maybeFolder && pageFile) {
            ++pages;
            continue;
        }
        if (!maybeFolder && !ComicProbe::isComicFile(path))
            continue;
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (!walk.visited.contains({quint64(st.st_dev), quint64(st.st_ino)})) {
                walk.visited.insert({quint64(st.st_dev), quint64(st.st_ino)});
                walk.pending.push_back(path);
            }
        } else if (S_ISREG(st.st_mode)) {
            if (pageFile)
                ++pages;
            else if (ComicProbe::isComicFile(path))
                seen(path, qint64(st.st_size), mtimeMs(st), false, 0, walk);
        }
    }
    ::closedir(handle);
    // A folder with pages is itself a comic, with its page count standing as the size: going from
    // 24 to 25 pages makes it count as changed.
    if (pages > 0) {
        struct stat st {};
        if (::stat(encoded.constData(), &st) == 0)
            seen(dir, pages, mtimeMs(st), true, pages, walk);
    }
}

void LibraryScanner::seen(const QString& path, qint64 size, qint64 mtime, bool isFolder, int pages, Walk& walk)
{
    // Noted before the early return, or an unchanged or hidden comic would be forgotten as gone.
    walk.present.insert(path);
    ++walk.summary->comics;
    const auto known = walk.stamps.constFind(path);
    // A hidden comic is passed over whatever its size and time, so a change to the file does not
    // bring it back.
    if (known != walk.stamps.cend() && (known->hidden || (known->size == size && known->mtime == mtime))) {
        flush(walk, false);
        return;
    }
    ++walk.summary->read;
    take(isFolder ? ComicProbe::probeFolder(path, pages, mtime) : ComicProbe::probeFile(path, size, mtime), walk);
}

void LibraryScanner::take(ComicEntry comic, Walk& walk)
{
    comic.folder = walk.folder;
    walk.batch.push_back(std::move(comic));
    flush(walk, false);
}

void LibraryScanner::flush(Walk& walk, bool force)
{
    // With an empty batch only the progress is told, so the count keeps moving through comics that
    // have not changed.
    const bool due = walk.batch.size() >= kBatchSize || walk.sinceFlush.elapsed() >= kBatchMs;
    if (!force && !due)
        return;
    walk.sinceFlush.restart();
    if (!walk.batch.isEmpty()) {
        // store() also fills in the added day and reading place of each comic, so it has to run
        // before found() sends the batch.
        store().store(walk.folder, walk.batch);
        Q_EMIT found(walk.batch);
        walk.batch.clear();
    }
    Q_EMIT progress(walk.summary->comics);
}

} // namespace strivela
