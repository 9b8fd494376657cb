/*
 * Tracks one place, a page and a panel, and works out where each step leads. Panel counts may
 * arrive after a page is entered, so a page entered from behind holds LastPanel until
 * setPanelCount replaces it with a real index. target only computes, while go also moves.
 */
#include "reading/PanelNavigator.h"

#include <algorithm>

namespace strivela {

void PanelNavigator::reset(int pageCount)
{
    m_counts.clear();
    m_pageCount = std::max(0, pageCount);
    m_place = Place();
}

void PanelNavigator::setPanelCount(int page, int count)
{
    if (page < 0 || page >= m_pageCount)
        return;
    const int panels = std::max(1, count);
    m_counts.insert(page, panels);
    if (m_place.page != page)
        return;
    // With 3 panels found, both LastPanel and an index of 4 become 2, the last valid one.
    if (m_place.panel == LastPanel || m_place.panel >= panels)
        m_place.panel = panels - 1;
}

void PanelNavigator::forgetPanels()
{
    m_counts.clear();
    // The panel stood on is found again among the new ones; the page stays.
    if (m_place.page >= 0)
        m_place.panel = 0;
}

void PanelNavigator::enterPage(int page, Step at)
{
    if (page < 0 || page >= m_pageCount)
        return;
    m_place.page = page;
    m_place.panel = at == Step::Last || at == Step::Previous ? lastOf(page) : 0;
}

std::optional<PanelNavigator::Place> PanelNavigator::target(Step step) const
{
    const int page = m_place.page;
    if (page < 0)
        return std::nullopt;
    // Standing on a last panel not known yet is standing on the page as one panel.
    const int panel = m_place.panel == LastPanel ? 0 : m_place.panel;
    // A page without a count is taken as one panel, so last is 0 and Next leaves the page at once.
    const int last = panelCount(page) - 1;
    switch (step) {
    case Step::First:
        return Place{page, 0};
    case Step::Last:
        // LastPanel is kept for an unknown page, so the real last panel is taken once its count
        // arrives.
        return Place{page, lastOf(page) == LastPanel ? LastPanel : last};
    case Step::Next:
        if (panel < last && isKnown(page))
            return Place{page, panel + 1};
        if (page + 1 < m_pageCount)
            return Place{page + 1, 0};
        return std::nullopt;
    case Step::Previous:
        if (panel > 0)
            return Place{page, panel - 1};
        if (page > 0)
            return Place{page - 1, lastOf(page - 1)};
        return std::nullopt;
    }
    return std::nullopt;
}

bool PanelNavigator::go(Step step)
{
    const std::optional<Place> to = target(step);
    if (!to)
        return false;
    m_place = *to;
    return true;
}

} // namespace strivela
