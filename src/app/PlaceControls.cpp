/*
 * Keeps the page box, pages menu, thumbnail strip and full-screen panel in step with the reader.
 * Choices made in the box or strip go to the reader through signals, while list() and follow()
 * write the other way. The box's signals are blocked during those writes, so showing a place is
 * never taken for choosing one. followText() copies from the box and therefore has to run after
 * the box has been updated.
 */
#include "app/PlaceControls.h"

#include "app/ViewMenu.h"
#include "fullscreen/NavigationPanel.h"
#include "loading/PageList.h"
#include "reading/Reader.h"
#include "thumbs/ThumbnailPanel.h"

#include <QComboBox>

namespace strivela {

PlaceControls::PlaceControls(Reader& reader, QComboBox& pageBox, ViewMenu& menu, ThumbnailPanel& strip,
                             NavigationPanel& panel, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_pageBox(pageBox)
    , m_menu(menu)
    , m_strip(strip)
    , m_panel(panel)
{
    connect(&m_pageBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &PlaceControls::onPageBoxSelected);
    connect(&m_strip, &ThumbnailPanel::pageChosen, &m_reader, &Reader::goToPage);
}

void PlaceControls::list(int pageCount, const QVector<int>& bookmarks)
{
    clearPages();
    m_strip.prepareForComic();
    m_strip.setBookmarks(bookmarks);
    QStringList entries;
    entries.reserve(pageCount);
    for (int n = 1; n <= pageCount; ++n)
        entries << pageLabel(n);
    {
        // Adding entries to an empty box selects the first one, which unblocked would send the
        // reader to page 0. Index -1 then leaves no page chosen.
        const QSignalBlocker block(&m_pageBox);
        m_pageBox.addItems(entries);
        m_pageBox.setCurrentIndex(-1);
    }
    m_menu.fillPagesMenu(entries);
}

void PlaceControls::follow(const ReadingPosition& position)
{
    {
        const QSignalBlocker block(&m_pageBox);
        m_pageBox.setCurrentIndex(position.page);
        // The entry's own text names one whole page, so a spread or a half page needs its label
        // written over it. This comes after setCurrentIndex(), which resets the text.
        if (position.pageCount > 1 || position.half > 0)
            m_pageBox.setEditText(positionLabel(position));
    }
    m_strip.GotoThumb(position.page);
    // For a spread the last page is marked beside the first; -1 stands for no second page.
    m_strip.markAlsoSelected(position.pageCount > 1 ? position.lastPage() : -1);
}

void PlaceControls::followText()
{
    m_panel.setPageText(m_pageBox.currentText());
    m_menu.CheckMenuPage(m_pageBox.currentIndex());
}

void PlaceControls::pageReady(int page)
{
    m_strip.pageReady(page);
}

void PlaceControls::setBookmarks(const QVector<int>& pages)
{
    m_strip.setBookmarks(pages);
}

void PlaceControls::clear()
{
    clearPages();
    m_strip.clear();
}

void PlaceControls::clearPages()
{
    {
        const QSignalBlocker block(&m_pageBox);
        m_pageBox.clear();
    }
    m_menu.ClearPagesMenu();
}

void PlaceControls::onPageBoxSelected(int index)
{
    // An emptied box reports index -1, which is no page.
    if (index >= 0 && index < m_reader.pageCount())
        m_reader.goToPage(index);
}

} // namespace strivela
