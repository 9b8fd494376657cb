#pragma once

#include "common/ComicKind.h"
#include "common/Error.h"
#include "loading/ComicFileCheck.h"
#include "loading/ComicInfo.h"
#include "loading/ComicState.h"
#include "loading/SessionReaper.h"
#include "reading/ReadingPosition.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace strivela {

class CTKUnrar;
class DjvuImport;
class PageSource;
class ExtractionUi;

// The open comic and where the reader stands in it. It owns the comic's session, work folder
// and page list, the place being read and the choice of what to read ahead; the page box, the
// strip, the caption, the full-screen panel and the slideshow only watch it and ask it to go
// somewhere. It has no widget: what needs one (the DjVu import window, message boxes) comes in
// through the importer and the extraction interface, and failures leave as signals.
class Reader : public QObject {
    Q_OBJECT
public:
    // Shows the progress of a DjVu book's import, which runs on while the book is read.
    using DjvuImportShown = std::function<void(DjvuImport& import)>;

    Reader(CTKUnrar& unrar, ExtractionUi& ui, QObject* parent = nullptr);
    ~Reader() override;

    void setDjvuImportShown(DjvuImportShown shown) { m_showDjvuImport = std::move(shown); }
    // Unpacks the pages after the first only once it is on screen (or after a second).
    void setPauseAfterFirstPage(bool pause) { m_pauseAfterFirstPage = pause; }

    // Opens a comic file or a folder of pages: listed() follows with the pages found (none
    // when nothing could be read, after failed() said why). The comic before is closed first.
    // A folder is listed at once; an archive on the unpacking worker, and listed() comes
    // from the event loop (isListing() until then).
    void open(const QString& path, bool folder);
    // Runs on the worker before an archive's listing reads it; a listing can be held there.
    void setListingGate(std::function<void()> gate) { m_listingGate = std::move(gate); }
    bool isListing() const { return m_listing; }
    // The archive being listed; empty while none is.
    QString listingPath() const { return m_listing ? m_listingPath : QString(); }
    // What is wrong with the file being opened, when no reader could be given it: readable
    // when one could, a folder was opened, or nothing is open.
    const ComicFileCheck& fileCheck() const { return m_fileCheck; }
    // The open archive's ComicInfo.xml, read with its listing; empty for anything else.
    const ComicInfo& info() const { return m_info; }
    // Closed comics still being put away (their workers ended, their work folders deleted).
    SessionReaper& reaper() { return m_reaper; }
    // Takes a folder's pages as the comic's.
    void listFolder(const QString& folder);
    void setPages(const PageList& pages);
    // The comic counts as open from here: its source path is the one shown and remembered.
    void confirmOpen(const QString& sourcePath) { m_comic.sourcePath = sourcePath; }
    // Stops unpacking and forgets the pages and the place at once; the worker is waited for
    // and the work folder removed off this thread, and nothing the closed comic would still
    // tell (messages, password questions, signals) arrives after this.
    void close();

    const ComicState& comic() const { return m_comic; }
    const PageList& pages() const { return m_comic.pages; }
    int pageCount() const { return m_comic.pages.count(); }
    bool isOpen() const { return m_comic.isOpen(); }
    bool isExtendedFormat() const { return m_comic.isExtendedFormat; }
    bool isPageReady(int page) const { return m_comic.isPageReady(page); }
    QString pageFile(int page) const { return m_comic.pageFile(page); }
    // The page whose file this is, or -1.
    int pageOfFile(const QString& path) const;
    // True while an archive's pages are still being unpacked, or a DjVu book's imported.
    bool isUnpacking() const
    {
        return (m_comic.session && !m_comic.session->isFinished()) || (m_comic.djvu && m_comic.djvu->isImporting());
    }
    // What draws the pages that are not read from their files (a DjVu book's); none otherwise.
    std::shared_ptr<PageSource> pageSource() const;
    // The first page is on screen: the rest of the archive may be unpacked now.
    void resumeUnpacking();

    // Where the reader stands: a place of the layout, -1 before any was chosen.
    const ReadingLayout& layout() const { return m_layout; }
    void setLayout(const ReadingLayout& layout);
    int currentIndex() const { return m_current; }
    ReadingPosition currentPosition() const;
    // The first page of the current place, -1 when none.
    int currentPage() const { return currentPosition().page; }
    bool hasNext() const { return m_current >= 0 && m_current + 1 < m_layout.count(); }
    bool hasPrevious() const { return m_current > 0; }

    // Goes to the place holding the page; positionChanged() follows even when it is the
    // place already current, so a caller that asks always gets an answer. A page still to be
    // unpacked is unpacked next.
    void goToPage(int page);
    // Goes to a place of the layout by its index, as goToPage does: the second half of a
    // wide page has no page of its own to be reached by.
    void goToPlace(int index);
    void goToNext();
    void goToPrevious();
    void goToFirst();
    void goToLast();

    // The pages worth decoding before they are asked for, most likely first: the next place,
    // then the one before (readers mostly go forward).
    QVector<int> readAhead() const;

Q_SIGNALS:
    // The page list is set (possibly empty).
    void listed();
    void positionChanged(const strivela::ReadingPosition& position);
    // A page's file can be read now.
    void pageReady(int page);
    // Every member of the archive was tried; with none readable there is nothing to show.
    void unpackingFinished(bool anyPage);
    // Something went wrong; where names the step, as the program's messages do.
    void failed(const strivela::Error& error, const QString& where);

private:
    bool openArchive(const QString& path, ComicKind kind);
    void onSessionListed();
    void importDjvu(const QString& path);
    void onPageUnpacked(int page);
    void onUnpackingFinished();

    CTKUnrar& m_unrar;
    ExtractionUi& m_ui;
    DjvuImportShown m_showDjvuImport;
    bool m_pauseAfterFirstPage = true;
    std::function<void()> m_listingGate;
    SessionReaper m_reaper;
    ComicState m_comic;
    ComicInfo m_info;
    ComicFileCheck m_fileCheck;
    bool m_listing = false;
    QString m_listingPath;
    ReadingLayout m_layout;
    int m_current = -1;
};

} // namespace strivela
