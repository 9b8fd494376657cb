#include "app/ReadingModes.h"

#include "app/CommandHandlers.h"
#include "app/CommandHost.h"
#include "app/CommandTable.h"
#include "app/DigitEntry.h"
#include "app/ViewMenu.h"
#include "chrome/IconSet.h"
#include "fullscreen/FullScreen.h"
#include "fullscreen/Slideshow.h"
#include "reading/Reader.h"
#include "loading/ComicState.h"

#include <QAction>
#include <QComboBox>

namespace strivela {

ReadingModes::ReadingModes(CommandHost& host, CommandHandlers& handlers, Dispatch dispatch, const IconSet& icons,
                           QWidget* viewport, QComboBox& intervalBox, ViewMenu& menu)
    : m_host(host)
    , m_handlers(handlers)
    , m_dispatch(std::move(dispatch))
{
    buildSlideshow(intervalBox);
    buildFullScreen(icons, viewport, menu);
}

void ReadingModes::buildSlideshow(QComboBox& intervalBox)
{
    QWidget* w = m_host.dialogParent();
    CommandHost* host = &m_host;
    m_slideshow = new Slideshow(
        [host](int& current, int& count) {
            // The show goes by place: a spread is one. In continuous reading it goes by screen,
            // and only the strip's last screen counts as the end of the comic.
            current = host->reader().currentIndex();
            count = int(host->reader().layout().count());
            if (host->isContinuous() && count > 0) {
                current = host->isAtStripEnd() ? 1 : 0;
                count = 2;
            }
        },
        w);
    QObject::connect(m_slideshow, &Slideshow::turnWanted, w, [this](SlideTurn t) { turn(t); });
    auto* intervalTyping = new DigitEntry(&intervalBox, DigitEntry::Typed::OwnValue);
    QObject::connect(intervalTyping, &DigitEntry::enterPressed, w, [this] { m_handlers.confirmTypedInterval(); });
}

// The show turns pages as the page toolbar does, whatever that toolbar's enablement.
void ReadingModes::turn(SlideTurn t)
{
    if (t == SlideTurn::Next && m_host.isContinuous())
        m_host.scrollOneScreen();
    else if (t == SlideTurn::Next)
        m_handlers.nextPage();
    else if (t == SlideTurn::First)
        m_host.reader().goToFirst();
}

void ReadingModes::buildFullScreen(const IconSet& icons, QWidget* viewport, ViewMenu& viewMenu)
{
    QWidget* w = m_host.dialogParent();
    m_fullScreen = new FullScreen(viewport, w,
                                  {icons.icon(CommandTable::of(Command::Prev).icon),
                                   icons.icon(CommandTable::of(Command::Next).icon),
                                   icons.icon(CommandTable::of(Command::LeaveFullScreen).icon)});
    NavigationPanel* panel = m_fullScreen->panel();
    // The panel's "prev" and "next" are the page toolbar's buttons of those keys, and its
    // "inwin" leaves full screen.
    QObject::connect(panel, &NavigationPanel::commandWanted, w, [this](Command command) { m_dispatch(command); });
    ViewMenu* menu = &viewMenu;
    QObject::connect(panel, &NavigationPanel::pageMenuWanted, w,
                     [menu](QPoint position) { menu->fsmGoPage->popup(position); });
    QObject::connect(menu->fsmPanel, &QAction::toggled, m_fullScreen, &FullScreen::setPanelShown);
}

} // namespace strivela
