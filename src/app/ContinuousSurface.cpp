/*
 * Puts the strip of pages on screen in place of the single page picture and keeps it in step with
 * the reader. Scrolling reports the page at the middle, which becomes the reader's current page; a
 * move made elsewhere comes in through show() and scrolls the strip. A flag tells the two
 * directions apart. Work on the shown page goes through a separate whole-page loader, whose source
 * follows the current page's file.
 */
#include "app/ContinuousSurface.h"

#include "app/PageCaption.h"
#include "decoder/PageFile.h"
#include "reading/Reader.h"
#include "thumbs/ThumbnailPanel.h"
#include "view/ContinuousView.h"

namespace strivela {

ContinuousSurface::ContinuousSurface(Reader& reader, ContinuousView& view, QWidget& pagePicture, PageDecoder& decoder,
                                     ThumbnailPanel& strip, PageCaption& caption, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_view(view)
    , m_pagePicture(pagePicture)
    , m_strip(strip)
    , m_caption(caption)
    , m_hooks(std::move(hooks))
    , m_middlePage(new WholePage(decoder, this))
{
    connect(m_middlePage, &WholePage::failed, this, [this](const Error& e) { m_hooks.workFailed(e); });
    connect(&m_view, &ContinuousView::middlePageChanged, this, &ContinuousSurface::onMiddlePageChanged);
    connect(&m_view, &ContinuousView::pageWanted, &m_reader, &Reader::goToPage);
    connect(&m_view, &ContinuousView::pageFailed, this, &ContinuousSurface::onPageFailed);
    connect(&m_view, &ContinuousView::pageDrawn, &m_reader, &Reader::resumeUnpacking);
    // The caption's size of the page comes with its header.
    connect(&m_view, &ContinuousView::sizesRead, this, [this] {
        // Sizes can arrive while the strip is off screen or before a page is chosen, when the
        // caption is not this object's to write.
        if (m_onScreen && m_reader.currentPage() >= 0)
            describe();
    });
}

void ContinuousSurface::enter(bool pageHadFocus)
{
    m_onScreen = true;
    m_view.show();
    // Whoever gives the page the focus gives it to the strip of pages.
    m_pagePicture.setFocusProxy(&m_view);
    // Hands over the pages and also has the zoom applied, so a strip just shown does not keep an
    // old one.
    setOutPages();
    if (pageHadFocus)
        m_pagePicture.setFocus();
}

void ContinuousSurface::leave(bool pageHadFocus)
{
    m_onScreen = false;
    // The proxy has to go first, or the setFocus() below would send the focus back to the strip.
    m_pagePicture.setFocusProxy(nullptr);
    // Before the strip is hidden: a hidden focus widget passes the focus on down the tab
    // chain, into the page box, whose text it selects.
    if (pageHadFocus)
        m_pagePicture.setFocus();
    m_view.clear();
    m_view.hide();
}

bool ContinuousSurface::holdsFocus() const
{
    // The window is asked for its focus widget because hasFocus() is false while the window is
    // inactive.
    return m_view.window()->focusWidget() == &m_view;
}

void ContinuousSurface::setOutPages()
{
    QStringList files;
    files.reserve(m_reader.pageCount());
    // A page not ready holds its place with an empty name, so that list index and page number stay
    // equal: with page 1 of three missing, page 2 is still at index 2. pageReady() fills the gap
    // later.
    for (int page = 0; page < m_reader.pageCount(); ++page)
        files << (m_reader.isPageReady(page) ? m_reader.pageFile(page) : QString());
    m_view.setPages(files);
    m_hooks.applyZoom();
}

void ContinuousSurface::pageReady(int page)
{
    m_view.setPageFile(page, m_reader.pageFile(page));
}

void ContinuousSurface::show(const ReadingPosition& position)
{
    // While the move comes from the strip's own scrolling, showPage() would pull the view away
    // from where the user has it.
    if (!m_followingScroll)
        m_view.showPage(position.page);
    m_hooks.followPlace();
}

bool ContinuousSurface::applyZoom(const Zoom& zoom)
{
    m_view.setZoom(zoom);
    return m_reader.currentPage() >= 0;
}

void ContinuousSurface::describe()
{
    const int page = m_reader.currentPage();
    // An earlier page's failure is dropped first, since the caption may now be for a page that can
    // be read.
    m_caption.forgetFailure();
    if (m_view.isPageBroken(page)) {
        m_caption.showFailure(m_view.pageFile(page), m_view.failureOf(page));
        return;
    }
    m_caption.showPage(m_view.pageFile(page), m_view.pageSourceSize(page));
}

QString ContinuousSurface::shownPageFile() const
{
    return m_view.pageFile(m_reader.currentPage());
}

void ContinuousSurface::workOnShown(WholePage::Work work)
{
    // The page at the middle, read as the single view reads its page whole: as its file has it,
    // a huge one held reduced.
    const QString file = shownPageFile();
    if (file.isEmpty())
        return;
    // The source is replaced only when the file differs, so further work on the same page keeps
    // the loader's present source. The lambda holds its own file name and document and does not go
    // back to this object.
    if (file != m_middleFile) {
        m_middleFile = file;
        m_middlePage->setSource([file, document = m_reader.pageSource()] {
            return loadWholePage(PageFile::read(file, false, document), std::nullopt, false, false);
        });
    }
    m_middlePage->run(std::move(work));
}

void ContinuousSurface::clear()
{
    // Without this, the same file opened again would look unchanged in workOnShown() and the
    // loader would be left with its empty source.
    m_middleFile.clear();
    m_middlePage->setSource({});
    m_view.clear();
}

void ContinuousSurface::onMiddlePageChanged(int page)
{
    // The flag covers just this call, so a show() made within it leaves the scroll position alone.
    m_followingScroll = true;
    m_reader.goToPage(page);
    m_followingScroll = false;
}

void ContinuousSurface::onPageFailed(int page, const Error& e)
{
    // Any broken page is marked among the thumbnails, but the caption speaks only of the current
    // one.
    m_strip.markBroken(page);
    if (page == m_reader.currentPage())
        m_caption.showFailure(m_view.pageFile(page), e.description);
}

} // namespace strivela
