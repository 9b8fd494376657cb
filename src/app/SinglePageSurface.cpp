#include "app/SinglePageSurface.h"

#include "app/PageCaption.h"
#include "reading/Reader.h"
#include "reading/SpreadLayout.h"
#include "thumbs/ThumbnailPanel.h"
#include "view/PagePicture.h"
#include "view/PageView.h"

namespace strivela {

SinglePageSurface::SinglePageSurface(Reader& reader, PageView& view, ThumbnailPanel& strip, PageCaption& caption,
                                     Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_view(view)
    , m_strip(strip)
    , m_caption(caption)
    , m_hooks(std::move(hooks))
{
    connect(&m_view, &PageView::workFailed, this, [this](const Error& e) { m_hooks.workFailed(e); });
    connect(&m_view, &PageView::pageDrawn, this, &SinglePageSurface::onPageDrawn);
    connect(&m_view, &PageView::drawingFailed, this, &SinglePageSurface::onDrawingFailed);
    // A spread's size comes once its borders are found.
    connect(&m_view, &PageView::sourceSizeChanged, this, [this] { describe(); });
}

void SinglePageSurface::enter(bool)
{
}

void SinglePageSurface::leave(bool)
{
    m_view.clearPage();
}

bool SinglePageSurface::holdsFocus() const
{
    // Asked of the window, which keeps its focus widget while a menu has the keyboard.
    return m_view.window()->focusWidget() == m_view.picture();
}

void SinglePageSurface::comicListed()
{
    m_view.forgetLastFile();
    m_view.setPageSource(m_reader.pageSource());
}

void SinglePageSurface::pageReady(int page)
{
    if (page == m_waitingPage && m_reader.currentPosition().contains(page)) {
        m_waitingPage = -1;
        show(m_reader.currentPosition());
    } else if (page == m_reader.currentPage() + 1 && m_view.hasPage()) {
        readAhead();
    }
}

void SinglePageSurface::show(const ReadingPosition& position)
{
    if (position.pageCount > 1) {
        showSpread(position);
        return;
    }
    const QString file = m_reader.pageFile(position.page);
    // Back on the page still on screen after one that could not be shown: nothing is loaded
    // again, so its caption is put back here. A failure to draw this very page stays.
    if (file == m_view.currentPageFile() && m_view.currentSecondFile().isEmpty() && position.half == m_view.shownHalf()) {
        if (m_caption.hasFailure() && !m_caption.isFailureOf(file)) {
            m_caption.forgetFailure();
            describe();
        }
        return;
    }
    showPage(position.page, position.half);
}

void SinglePageSurface::showSpread(const ReadingPosition& position)
{
    const int first = position.page;
    const int second = position.lastPage();
    if (!m_reader.isPageReady(first) || !m_reader.isPageReady(second)) {
        m_waitingPage = m_reader.isPageReady(first) ? second : first;
        return;
    }
    // In manga order the later page stands on the left; turning still goes forward.
    const int leftPage = SpreadLayout::leftPage(position, direction());
    const QString left = m_reader.pageFile(leftPage);
    const QString right = m_reader.pageFile(SpreadLayout::rightPage(position, direction()));
    if (left == m_view.currentPageFile() && right == m_view.currentSecondFile())
        return;
    m_strip.holdThumbnails();
    m_shownPage = leftPage;
    try {
        m_view.ShowSpread(left, right);
    } catch (const std::exception& caught) {
        m_strip.releaseThumbnails();
        m_caption.showFailure(left, toError(caught).description);
        return;
    }
    m_caption.forgetFailure();
    m_hooks.applyZoom();
}

void SinglePageSurface::showPage(int index, int half)
{
    // The page asked for goes first; the strip's thumbnails follow once it is drawn.
    m_strip.holdThumbnails();
    if (index >= 0 && !m_reader.isPageReady(index)) {
        // Shown as soon as it is unpacked, which happens next.
        m_waitingPage = index;
        return;
    }
    const QString path = m_reader.pageFile(index);
    m_shownPage = index;
    try {
        if (half > 0)
            m_view.ShowHalf(path, half, direction());
        else
            m_view.ShowPic(path);
    } catch (const std::exception& caught) {
        // The page's broken mark stands in its place, and the next key reads on.
        const Error error = toError(caught);
        m_strip.releaseThumbnails();
        m_strip.markBroken(index);
        m_view.showBroken(path, error.description);
        m_caption.showFailure(path, error.description);
        m_hooks.applyZoom();
        readAhead();
        return;
    }
    m_caption.forgetFailure();
    m_hooks.applyZoom();
    readAhead();
}

void SinglePageSurface::readAhead()
{
    // Readers mostly go forward: have the next page decoded by the time they ask for it.
    for (const int page : m_reader.readAhead()) {
        if (page > m_reader.currentPage() && m_reader.isPageReady(page)) {
            m_view.prefetch(m_reader.pageFile(page));
            return;
        }
    }
}

void SinglePageSurface::showAgain()
{
    // The view forgets what it shows, so the place is drawn afresh with the options now set.
    m_view.forgetLastFile();
    if (m_reader.currentIndex() >= 0)
        show(m_reader.currentPosition());
}

bool SinglePageSurface::applyZoom(const Zoom&)
{
    // The view reads the zoom box itself as it lays the page out.
    m_view.forgetLastSize();
    m_view.resizeHandler();
    return m_view.hasPage();
}

void SinglePageSurface::describe()
{
    const ReadingPosition position = m_reader.currentPosition();
    const QSize size = m_view.sourceSize();
    if (position.pageCount > 1 || position.half > 0)
        m_caption.showText(positionLabel(position) + QStringLiteral(" (") + QString::number(size.width())
                         + QLatin1Char('x') + QString::number(size.height()) + QLatin1Char(')'));
    else
        m_caption.showPage(m_view.currentPageFile(), size);
}

QString SinglePageSurface::shownPageFile() const
{
    return m_view.currentPageFile();
}

void SinglePageSurface::workOnShown(WholePage::Work work)
{
    // The view already holds its page in the picture it was given, and only completes it.
    m_view.workOnPage(std::move(work));
}

void SinglePageSurface::clear()
{
    m_waitingPage = -1;
    m_view.clearPage();
}

void SinglePageSurface::onPageDrawn()
{
    m_strip.releaseThumbnails();
    if (m_caption.forgetFailureOf(m_view.currentPageFile()))
        describe();
    m_reader.resumeUnpacking();
}

void SinglePageSurface::onDrawingFailed(const Error& e)
{
    // The page's broken mark is on screen and reading goes on with the next key: the caption
    // says why this page is not shown, and its thumbnail is marked, with no box to dismiss.
    m_strip.releaseThumbnails();
    m_strip.markBroken(m_shownPage);
    m_caption.showFailure(m_view.currentPageFile(), e.description);
}

ReadingDirection SinglePageSurface::direction() const
{
    return m_hooks.mangaOrder() ? ReadingDirection::RightToLeft : ReadingDirection::LeftToRight;
}

} // namespace strivela
