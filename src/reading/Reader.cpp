#include "reading/Reader.h"

#include "archives/ArchiveExtraction.h"
#include "common/ComicKind.h"
#include "common/PathHelpers.h"
#include "loading/ComicSession.h"
#include "loading/DjvuBook.h"
#include "loading/PageSource.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace strivela {

Reader::Reader(CTKUnrar& unrar, ExtractionUi& ui, QObject* parent)
    : QObject(parent)
    , m_unrar(unrar)
    , m_ui(ui)
{
}

Reader::~Reader()
{
    close();
}

void Reader::open(const QString& path, bool folder)
{
    close();
    if (folder) {
        m_comic.isExtendedFormat = false;
        listFolder(AddBackslash(path));
        return;
    }
    const ComicKind kind = comicKindOf(path);
    // A file no reader can do anything with is not handed to one: the reason is told instead
    // of "no pages". Only its place and size are looked at here; what an archive holds is
    // looked at with its listing, on the worker, since even its first bytes may be slow to read.
    m_fileCheck = ComicFileCheck::judge(kind, ComicFileCheck::factsOf(path, false));
    if (!m_fileCheck.isReadable()) {
        m_comic.isExtendedFormat = false;
        setPages({});
        return;
    }
    try {
        m_comic.workFolder = WorkFolder::create(NewWorkFolderName());
    } catch (const std::exception& caught) {
        Q_EMIT failed(toError(caught), QStringLiteral(" в LoadArc:"));
    }
    m_comic.isExtendedFormat = kind == ComicKind::Extended;
    if (!m_comic.workFolder) {
        setPages({});
        return;
    }
    if (kind == ComicKind::Djvu) {
        importDjvu(path);
        return;
    }
    if (!openArchive(path, kind))
        listFolder(m_comic.workFolderPath());
}

bool Reader::openArchive(const QString& path, ComicKind kind)
{
    if (archiveFamilyOf(kind) == ArchiveFamily::None || !QFileInfo(path).isFile())
        return false;
    m_comic.session = std::make_unique<ComicSession>(m_unrar, m_ui);
    ComicSession* session = m_comic.session.get();
    session->setPauseAfterFirstPage(m_pauseAfterFirstPage);
    session->setListingGate(m_listingGate);
    connect(session, &ComicSession::listed, this, &Reader::onSessionListed);
    connect(session, &ComicSession::listingFailed, this,
            [this](const Error& e) { Q_EMIT failed(e, QStringLiteral(" в LoadArc:")); });
    connect(session, &ComicSession::pageReady, this, &Reader::onPageUnpacked);
    connect(session, &ComicSession::finished, this, &Reader::onUnpackingFinished);
    m_listing = true;
    m_listingPath = path;
    session->openInBackground(path, m_comic.workFolderPath(),
                              m_comic.isExtendedFormat ? extendedFormatPatterns() : pagePatterns());
    return true;
}

void Reader::onSessionListed()
{
    m_listing = false;
    m_info = m_comic.session->info();
    m_fileCheck = m_comic.session->fileCheck();
    setPages(m_comic.session->pages());
}

void Reader::importDjvu(const QString& path)
{
    // Every page is listed and can be read at once, drawn from the document; the import into
    // page files goes on behind for saving the book as a comic.
    const QString folder = m_comic.workFolderPath();
    try {
        m_comic.djvu = std::make_unique<DjvuBook>(path, folder);
    } catch (const std::exception& caught) {
        Q_EMIT failed(toError(caught), QStringLiteral(" в LoadDjvu:"));
        setPages({});
        return;
    }
    DjvuBook* book = m_comic.djvu.get();
    if (book->pageCount() == 0) {
        m_comic.djvu.reset();
        setPages({});
        return;
    }
    connect(book, &DjvuBook::importFailed, this,
            [this](const Error& error) { Q_EMIT failed(error, QStringLiteral(" в LoadDjvu:")); });
    // Only an import that produced no page is passed on as unpackingFinished(); a successful one
    // emits nothing here.
    connect(book, &DjvuBook::importEnded, this, [this, book](bool anyPage) {
        // Heard once the book's own signal is over: closing the comic deletes the book.
        if (!anyPage)
            QMetaObject::invokeMethod(this, [this, book] {
                // The comic may have been closed or replaced while this call was queued, so the
                // pointer is only compared, not dereferenced.
                if (m_comic.djvu.get() == book)
                    Q_EMIT unpackingFinished(false);
            }, Qt::QueuedConnection);
    });
    if (m_showDjvuImport)
        m_showDjvuImport(book->import());
    // The import window callback and both connections come first, so they are ready for whatever
    // the import reports from its start.
    book->startImport();
    setPages(pagesFromNames(folder, book->pageFileNames(), pagePatterns()));
}

std::shared_ptr<PageSource> Reader::pageSource() const
{
    return m_comic.djvu ? m_comic.djvu->pages() : nullptr;
}

void Reader::listFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir()) {
        // QFileInfo reports no error code, so one is chosen: ENOTDIR when the path exists but is
        // something else, ENOENT when nothing is there.
        const int err = info.exists() ? ENOTDIR : ENOENT;
        Q_EMIT failed(Error(err, QStringLiteral("Не удалось открыть папку %1: %2")
                                     .arg(folder, QString::fromLocal8Bit(std::strerror(err)))),
                      QStringLiteral(" в LoadComix:"));
        setPages({});
        return;
    }
    const QStringList patterns = m_comic.isExtendedFormat ? extendedFormatPatterns() : pagePatterns();
    setPages(findPageList(folder, patterns));
}

void Reader::setPages(const PageList& pages)
{
    // Pages, layout and place are all replaced before listed() goes out, so its slots see a
    // consistent state. The place is -1 afterwards and no positionChanged() is emitted: somebody
    // has to call goToPage() or goToFirst() to start reading.
    m_comic.pages = pages;
    m_layout = singlePageLayout(pages.count());
    m_current = -1;
    Q_EMIT listed();
}

void Reader::close()
{
    // Unpacking and a DjVu book's import stop before the work folder goes, so nothing is written
    // into it afterwards; the folder goes on the reaper's thread, so a slow listing or a big
    // folder holds nothing up.
    m_comic.djvu.reset();
    if (m_comic.session) {
        m_comic.session->disconnect(this);
        m_comic.session->requestStop();
    }
    m_reaper.retire(std::move(m_comic.session), std::move(m_comic.workFolder));
    m_listing = false;
    m_info = ComicInfo();
    m_fileCheck = ComicFileCheck();
    m_comic.pages = PageList();
    m_layout.clear();
    m_current = -1;
    m_comic.sourcePath.clear();
    m_comic.isExtendedFormat = false;
}

int Reader::pageOfFile(const QString& path) const
{
    // The current page is tried first, which saves the search in the common case and settles
    // duplicates: if two entries share a path, the current one wins, otherwise the lowest index.
    const int current = currentPage();
    if (current >= 0 && current < pageCount() && pageFile(current) == path)
        return current;
    for (int i = 0; i < pageCount(); ++i) {
        if (pageFile(i) == path)
            return i;
    }
    return -1;
}

void Reader::resumeUnpacking()
{
    if (m_comic.session)
        m_comic.session->resumeUnpacking();
}

void Reader::setLayout(const ReadingLayout& layout)
{
    // The page is read from the old layout before it is replaced, since the same index means
    // another place in the new one. Page 5 is index 5 in a single-page layout, but index 3 in 0,
    // 1-2, 3-4, 5-6. Going back from the spread 5-6 to single pages lands on page 5, its first
    // page.
    const int page = currentPage();
    m_layout = layout;
    m_current = page >= 0 ? positionOfPage(m_layout, page) : -1;
    if (m_current >= 0)
        Q_EMIT positionChanged(currentPosition());
}

ReadingPosition Reader::currentPosition() const
{
    // Without a valid index the default position is returned, and its page of -1 is what
    // currentPage() reports.
    return m_current >= 0 && m_current < m_layout.count() ? m_layout.at(m_current) : ReadingPosition();
}

void Reader::goToPage(int page)
{
    goToPlace(positionOfPage(m_layout, page));
}

void Reader::goToPlace(int index)
{
    if (index < 0 || index >= m_layout.count())
        return;
    m_current = index;
    const ReadingPosition position = currentPosition();
    if (m_comic.session) {
        for (int p = position.page; p <= position.lastPage(); ++p) {
            if (!m_comic.isPageReady(p))
                m_comic.session->want(p);
        }
    }
    Q_EMIT positionChanged(position);
}

void Reader::goToNext()
{
    if (hasNext())
        goToPlace(m_current + 1);
}

void Reader::goToPrevious()
{
    if (hasPrevious())
        goToPlace(m_current - 1);
}

void Reader::goToFirst()
{
    if (!m_layout.isEmpty())
        goToPage(m_layout.first().page);
}

void Reader::goToLast()
{
    if (!m_layout.isEmpty())
        goToPage(m_layout.last().page);
}

QVector<int> Reader::readAhead() const
{
    QVector<int> pages;
    const auto add = [&](int index) {
        if (index < 0 || index >= m_layout.count())
            return;
        const ReadingPosition p = m_layout.at(index);
        for (int page = p.page; page <= p.lastPage(); ++page)
            pages << page;
    };
    if (m_current >= 0) {
        // The order of the calls is the order of priority. Standing on 3-4 in the layout 0, 1-2,
        // 3-4, 5-6 gives 5, 6, 1, 2; at either end the missing neighbour is skipped by the range
        // check in add.
        add(m_current + 1);
        add(m_current - 1);
    }
    return pages;
}

void Reader::onPageUnpacked(int page)
{
    Q_EMIT pageReady(page);
}

void Reader::onUnpackingFinished()
{
    // Pages were listed from the archive's names; when not one of them could be unpacked
    // (wrong password, every member damaged) there is nothing to show after all.
    bool any = false;
    for (int i = 0; i < pageCount() && !any; ++i)
        any = m_comic.isPageReady(i);
    Q_EMIT unpackingFinished(any);
}

} // namespace strivela
