/*
 * Joins the store, used on the owner's thread, to a scanner on a thread of its own. Work reaches
 * the scanner as queued calls and its results come back as signals, several of them passed
 * straight on. m_scanning and m_rescanWanted keep scans from piling up, and a failed read of a
 * place, bookmarks or settings is answered as if nothing were kept.
 */
#include "library/Library.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace strivela {

// The folders, the scanner's path and the notice are all asked of m_store, so it must stay
// declared before them.
Library::Library(const Paths& paths, QObject* parent)
    : QObject(parent)
    , m_store(paths.store)
    , m_covers(paths.thumbnails)
    , m_folders(m_store.folders())
    , m_scanner(new LibraryScanner(m_store.path()))
    , m_notice(m_store.notice())
{
    m_thread.setObjectName(QStringLiteral("library scan"));
    // The scanner has no parent, because an object with one cannot move to another thread;
    // deleteLater at the thread's end frees it instead.
    m_scanner->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_scanner, &QObject::deleteLater);
    connect(m_scanner, &LibraryScanner::loaded, this, &Library::loaded);
    connect(m_scanner, &LibraryScanner::found, this, &Library::found);
    connect(m_scanner, &LibraryScanner::gone, this, &Library::gone);
    connect(m_scanner, &LibraryScanner::folderChecked, this, &Library::folderChecked);
    connect(m_scanner, &LibraryScanner::progress, this, &Library::progress);
    connect(m_scanner, &LibraryScanner::failed, this, &Library::failed);
    connect(m_scanner, &LibraryScanner::finished, this, &Library::onScanFinished);
    connect(m_scanner, &LibraryScanner::walked, this, [this](const QStringList& folders) {
        if (m_watching)
            m_watch.watch(folders);
    });
    connect(&m_watch, &FolderWatch::changed, this, &Library::rescan);
    // Below the window's thread, so that a scan never takes a core from drawing.
    m_thread.start(QThread::LowPriority);
}

Library::~Library()
{
    // quit() takes effect only once the running scan returns to the event loop, so without the
    // stop wait() would last as long as the scan.
    m_scanner->requestStop();
    m_thread.quit();
    m_thread.wait();
}

QString Library::takeNotice()
{
    return std::exchange(m_notice, QString());
}

bool Library::addFolder(const QString& folder)
{
    // "/comics/" and "/comics/./" both become "/comics", so the store sees one folder and not two.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!m_store.addFolder(clean))
        return false;
    m_folders = m_store.folders();
    Q_EMIT foldersChanged();
    rescan();
    return true;
}

void Library::removeFolder(const QString& folder)
{
    // load() is queued behind the scan being stopped, so the new list is read after that scan has
    // returned.
    stopScan();
    m_store.removeFolder(folder);
    m_folders = m_store.folders();
    Q_EMIT foldersChanged();
    load();
}

void Library::removeComic(const QString& path)
{
    // The row is hidden and not deleted: the file is still on the disk, and the next scan would
    // add it again as new.
    m_store.hide(path);
    Q_EMIT gone({path});
}

void Library::load()
{
    QMetaObject::invokeMethod(m_scanner, &LibraryScanner::loadAll, Qt::QueuedConnection);
}

void Library::rescan()
{
    // Requests made during a scan fold into one: three of them lead to a single further scan when
    // this one finishes.
    if (m_scanning) {
        m_rescanWanted = true;
        return;
    }
    if (m_folders.isEmpty())
        return;
    m_scanning = true;
    Q_EMIT scanStarted();
    const QStringList folders = m_folders;
    LibraryScanner* scanner = m_scanner;
    QMetaObject::invokeMethod(m_scanner, [scanner, folders] { scanner->scan(folders); }, Qt::QueuedConnection);
}

void Library::stopScan()
{
    // Cleared so that the end of the stopped scan does not start the next one.
    m_rescanWanted = false;
    m_scanner->requestStop();
}

void Library::onScanFinished(const LibraryScanner::Summary& summary)
{
    // Must come before rescan() below, which would otherwise only set m_rescanWanted again.
    m_scanning = false;
    Q_EMIT scanFinished(summary);
    if (std::exchange(m_rescanWanted, false))
        rescan();
}

std::optional<PlaceBook::Place> Library::place(const QString& key) const
{
    try {
        return m_store.place(key);
    } catch (const Error&) {
        return std::nullopt;
    }
}

bool Library::keep(const QString& key, int page, int pageCount)
{
    if (!m_store.keep(key, page, pageCount))
        return false;
    Q_EMIT placeKept(key, page, QDateTime::currentSecsSinceEpoch());
    return true;
}

QVector<int> Library::bookmarks(const QString& key) const
{
    try {
        return m_store.bookmarks(key);
    } catch (const Error&) {
        return {};
    }
}

bool Library::setBookmark(const QString& key, int page, bool marked)
{
    return m_store.setBookmark(key, page, marked);
}

ComicSettings Library::settings(const QString& key) const
{
    try {
        return m_store.settings(key);
    } catch (const Error&) {
        return {};
    }
}

bool Library::keepSettings(const QString& key, const ComicSettings& settings)
{
    return m_store.keepSettings(key, settings);
}

} // namespace strivela
