#pragma once

#include <QHash>

#include <optional>

namespace strivela {

// Where the reader stands when a comic is read a panel at a time, and where each step leads:
// on through the page's panels, and from its last panel to the first of the next page (from
// its first back to the last of the page before). A page whose panels are not known yet
// counts as one panel, the page itself. The panels come in reading order already (manga order
// included), so the steps never look at where a panel lies.
class PanelNavigator {
public:
    // The last panel of a page entered backwards before its panels are known.
    static constexpr int LastPanel = -1;

    struct Place {
        int page = -1;
        int panel = 0;   // LastPanel until the page's panels are known
        bool operator==(const Place& other) const { return page == other.page && panel == other.panel; }
        bool operator!=(const Place& other) const { return !(*this == other); }
    };
    enum class Step { Next, Previous, First, Last };

    // A comic of pageCount pages, no panels known, standing nowhere.
    void reset(int pageCount);
    int pageCount() const { return m_pageCount; }
    // The panels found on page; a page entered at its last panel before they were known now
    // stands on it. A page with none found has one, the page itself.
    void setPanelCount(int page, int count);
    // Every page's panels are to be found again (the reading order changed).
    void forgetPanels();
    bool isKnown(int page) const { return m_counts.contains(page); }
    int panelCount(int page) const { return m_counts.value(page, 1); }

    // Stands on page, at its first panel or at its last.
    void enterPage(int page, Step at = Step::First);
    Place place() const { return m_place; }
    // Where step leads from here; none past either end of the comic.
    std::optional<Place> target(Step step) const;
    // Takes the step; false, and nothing moves, when it leads nowhere.
    bool go(Step step);

private:
    int lastOf(int page) const { return isKnown(page) ? panelCount(page) - 1 : LastPanel; }

    QHash<int, int> m_counts;
    int m_pageCount = 0;
    Place m_place;
};

} // namespace strivela
