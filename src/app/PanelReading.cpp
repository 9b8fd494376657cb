/*
 * Makes Next and Prev go from panel to panel before they leave a page. A step inside the page
 * moves the camera; a step onto another page goes through the reader, whose positionChanged signal
 * leads back here to show it. Panels are found by jobs run on the decoder, which hand their
 * results to found through the event loop. A generation counter, raised on listing, clearing, an
 * order change and destruction, makes older jobs drop out, and each result carries its file and
 * reading order, so it is used only while both still match.
 */
#include "app/PanelReading.h"

#include "common/Error.h"
#include "decoder/PageDecoder.h"
#include "decoder/PanelFinder.h"
#include "reading/Reader.h"
#include "view/PageView.h"
#include "view/PanelCamera.h"

#include <QPointer>

namespace strivela {

namespace {
// The pages whose panels are found ahead of the reader: the one shown first, then the two
// read next, then the one before.
constexpr int kAheadPages = 2;
constexpr int kBehindPages = 1;
} // namespace

PanelReading::PanelReading(Reader& reader, PageView& view, PageDecoder& decoder, std::function<bool()> mangaOrder,
                           QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_view(view)
    , m_decoder(decoder)
    , m_mangaOrder(std::move(mangaOrder))
    , m_camera(new PanelCamera(view, this))
{
    // Connected before the window shows the page, so that the page is laid out at its panel
    // the first time it is drawn.
    connect(&m_reader, &Reader::listed, this, &PanelReading::onListed);
    connect(&m_reader, &Reader::positionChanged, this, &PanelReading::onPositionChanged);
    connect(&m_reader, &Reader::pageReady, this, &PanelReading::onPageReady);
}

PanelReading::~PanelReading()
{
    // Analyses still queued find themselves stale and do not run.
    ++*m_generation;
}

// Moves made while this was off were ignored, so switching on catches up with the reader's current
// page. Switching off releases the camera but keeps the panels found, to be used again later.
void PanelReading::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (!on) {
        m_camera->release();
        return;
    }
    const int page = m_reader.currentPage();
    if (m_navigator.pageCount() != m_reader.pageCount())
        onListed();
    // With no page open the switch still counts: the next valid position is picked up by
    // onPositionChanged.
    if (page < 0)
        return;
    m_navigator.enterPage(page);
    showPlace(false);
    analyseAround(page);
}

// False means the command was not used up here, as when panel reading is off or the navigator
// cannot go further.
bool PanelReading::take(Command command)
{
    switch (command) {
    case Command::Next: return step(Step::Next);
    case Command::Prev: return step(Step::Previous);
    case Command::FirstPanel: return step(Step::First);
    case Command::LastPanel: return step(Step::Last);
    default: return false;
    }
}

bool PanelReading::step(Step step)
{
    // Panels are stepped through only while navigator and reader stand on the same page; otherwise
    // the step would count from a page that is not shown.
    if (!m_on || m_reader.pageCount() == 0 || m_navigator.place().page != m_reader.currentPage())
        return false;
    const PanelNavigator::Place before = m_navigator.place();
    if (!m_navigator.go(step))
        return false;
    const PanelNavigator::Place after = m_navigator.place();
    if (after.page == before.page) {
        showPlace(true);
        return true;
    }
    // The navigator stands on the new page already: the reader's move shows it there.
    m_reader.goToPage(after.page);
    return true;
}

// The order of the panels depends on the reading direction, so everything found so far is dropped
// and the pages around the current one are analysed again.
void PanelReading::orderChanged()
{
    ++*m_generation;
    m_found.clear();
    // Outdated jobs return without reporting, so their pages would stay marked as under way and
    // never be analysed again.
    m_underWay.clear();
    m_navigator.forgetPanels();
    if (!m_on || m_navigator.place().page < 0)
        return;
    showPlace(false);
    analyseAround(m_navigator.place().page);
}

void PanelReading::clear()
{
    ++*m_generation;
    m_found.clear();
    m_underWay.clear();
    m_navigator.reset(0);
    m_analysesStarted = 0;
}

// mapped is the command the key already has, if any. With panels on, Home gives FirstPanel whether
// it was mapped to FirstPage or to nothing, while an unmapped Ctrl+Home stays without a command.
std::optional<Command> PanelReading::keyCommand(std::optional<Command> mapped, int key,
                                                Qt::KeyboardModifiers modifiers, bool panelsOn)
{
    if (mapped == Command::FirstPanel || mapped == Command::LastPanel)
        return panelsOn ? mapped : std::nullopt;
    if (panelsOn && mapped) {
        // The keys that scroll as in other readers read by panel instead.
        switch (*mapped) {
        case Command::FirstPage: return Command::FirstPanel;
        case Command::LastPage: return Command::LastPanel;
        case Command::ScreenDown: return Command::Next;
        case Command::ScreenUp: return Command::Prev;
        case Command::ScrollDown:
        case Command::ScrollUp: return std::nullopt;
        default: break;
        }
    }
    // The keypad modifier is ignored, since Qt sets it for keypad keys, which should act like the
    // others.
    if (mapped || !panelsOn || (modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return mapped;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Right: return Command::Next;
    case Qt::Key_Left:
    case Qt::Key_Backspace: return Command::Prev;
    case Qt::Key_Home: return Command::FirstPanel;
    case Qt::Key_End: return Command::LastPanel;
    default: return std::nullopt;
    }
}

// Nothing means not known yet, or found for another file or order. A single null rectangle means
// the page was analysed and no panels were found, so it is read whole.
std::optional<QVector<QRect>> PanelReading::panelsOf(int page) const
{
    const auto it = m_found.constFind(page);
    if (it == m_found.constEnd() || !isCurrent(page, it->file, it->rightToLeft))
        return std::nullopt;
    if (it->panels.isEmpty())
        return QVector<QRect>{QRect()};
    return it->panels;
}

// Runs with panel reading off as well, so results from the comic before never carry over.
void PanelReading::onListed()
{
    clear();
    m_navigator.reset(m_reader.pageCount());
}

void PanelReading::onPositionChanged(const ReadingPosition& position)
{
    if (!m_on || !position.isValid())
        return;
    if (m_navigator.pageCount() != m_reader.pageCount())
        onListed();
    // After step has crossed to another page the two already agree, and skipping enterPage keeps
    // the panel the navigator picked.
    if (position.page != m_navigator.place().page)
        m_navigator.enterPage(position.page);
    showPlace(false);
    analyseAround(position.page);
}

void PanelReading::onPageReady(int page)
{
    const int current = m_navigator.place().page;
    // With page 5 current, pages 4 to 7 are analysed as they become ready; others wait until the
    // reader comes near.
    if (m_on && current >= 0 && page >= current - kBehindPages && page <= current + kAheadPages)
        analyse(page);
}

// For page 5 the order is 5, 6, 7, 4. Pages before the first or after the last are turned away by
// analyse.
void PanelReading::analyseAround(int page)
{
    analyse(page);
    for (int ahead = 1; ahead <= kAheadPages; ++ahead)
        analyse(page + ahead);
    for (int behind = 1; behind <= kBehindPages; ++behind)
        analyse(page - behind);
}

bool PanelReading::isCurrent(int page, const QString& file, bool rightToLeft) const
{
    return file == m_reader.pageFile(page) && rightToLeft == (m_mangaOrder && m_mangaOrder());
}

void PanelReading::analyse(int page)
{
    // A page not ready yet is skipped here and comes back through onPageReady.
    if (page < 0 || page >= m_reader.pageCount() || !m_reader.isPageReady(page) || m_underWay.contains(page))
        return;
    const QString file = m_reader.pageFile(page);
    const bool rightToLeft = m_mangaOrder && m_mangaOrder();
    if (const auto it = m_found.constFind(page); it != m_found.constEnd() && isCurrent(page, it->file, it->rightToLeft))
        return;
    m_underWay.insert(page);
    ++m_analysesStarted;
    // The job gets copies of all it needs, so it does not read this object's members while it
    // works.
    const quint64 generation = m_generation->load();
    QPointer<PanelReading> self(this);
    // Below every page and thumbnail: the reader never waits for panels to see a page.
    m_decoder.run(PageDecoder::Priority::Rest, [self, live = m_generation, generation, page, file, rightToLeft,
                                                 document = m_reader.pageSource()] {
        if (live->load() != generation)
            return;
        Found result{file, rightToLeft, {}};
        // A page that cannot be decoded is read as one panel, the page itself.
        runCaught([&] {
            result.panels = PanelFinder::find(file, document,
                                              rightToLeft ? PanelDetector::Order::RightToLeft
                                                          : PanelDetector::Order::LeftToRight);
        }, [](const Error&) {});
        runCaught([&] {
            // Queued so that found runs in this object's own thread; the job itself touches
            // neither the stored results nor the navigator.
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, page, result] {
                    if (self)
                        self->found(generation, page, result);
                },
                Qt::QueuedConnection);
        }, [](const Error&) {});
    });
}

void PanelReading::found(quint64 generation, int page, const Found& result)
{
    // Checked again because the count may have risen while the job ran. m_underWay is left alone
    // then, as the page may be marked for a newer job.
    if (generation != m_generation->load())
        return;
    // Unmarked before the check below, because analyse passes over pages under way and the retry
    // would do nothing.
    m_underWay.remove(page);
    if (!isCurrent(page, result.file, result.rightToLeft)) {
        // The order changed meanwhile: looked for again if the page is still near.
        onPageReady(page);
        return;
    }
    m_found.insert(page, result);
    m_navigator.setPanelCount(page, int(result.panels.size()));
    Q_EMIT panelsFound(page);
    // The page shown moves from itself, whole, to its panel.
    if (m_on && page == m_navigator.place().page && page == m_reader.currentPage())
        showPlace(true);
}

// The region stays empty while the panels are unknown or the panel index is outside the list, and
// the camera then gets the page without a panel.
void PanelReading::showPlace(bool animated)
{
    const PanelNavigator::Place place = m_navigator.place();
    if (place.page < 0 || !m_reader.isPageReady(place.page))
        return;
    QRectF region;
    if (const std::optional<QVector<QRect>> panels = panelsOf(place.page)) {
        if (place.panel >= 0 && place.panel < panels->size())
            region = QRectF(panels->at(place.panel));
    }
    m_camera->showRegion(m_reader.pageFile(place.page), region, animated);
}

} // namespace strivela
