#include "app/ReadingModes.h"

#include "app/CommandHandlers.h"
#include "app/CommandTable.h"
#include "app/DigitEntry.h"
#include "app/MainWindow.h"
#include "app/ViewMenu.h"
#include "chrome/IconSet.h"
#include "fullscreen/FullScreen.h"
#include "fullscreen/Slideshow.h"

#include <QAction>
#include <QComboBox>

namespace strivela {

ReadingModes::ReadingModes(MainWindow& window, CommandHandlers& handlers, const IconSet& icons, QWidget* viewport)
    : m_window(window)
    , m_handlers(handlers)
{
    buildSlideshow();
    buildFullScreen(icons, viewport);
}

void ReadingModes::buildSlideshow()
{
    MainWindow* w = &m_window;
    m_slideshow = new Slideshow(
        [w](int& current, int& count) {
            current = w->reader().currentIndex();
            count = int(w->reader().layout().count());
        },
        w);
    QObject::connect(m_slideshow, &Slideshow::turnWanted, w, [this](SlideTurn t) { turn(t); });
    auto* intervalTyping = new DigitEntry(w->intervalBox(), DigitEntry::Typed::OwnValue);
    QObject::connect(intervalTyping, &DigitEntry::enterPressed, w, [this] { m_handlers.confirmTypedInterval(); });
}

// The show turns pages as the page toolbar does, whatever that toolbar's enablement.
void ReadingModes::turn(SlideTurn t)
{
    if (t == SlideTurn::Next)
        m_handlers.nextPage();
    else if (t == SlideTurn::First)
        m_window.reader().goToFirst();
}

void ReadingModes::buildFullScreen(const IconSet& icons, QWidget* viewport)
{
    MainWindow* w = &m_window;
    m_fullScreen = new FullScreen(viewport, w,
                                  {icons.icon(CommandTable::of(Command::Prev).icon),
                                   icons.icon(CommandTable::of(Command::Next).icon),
                                   icons.icon(CommandTable::of(Command::LeaveFullScreen).icon)});
    NavigationPanel* panel = m_fullScreen->panel();
    QObject::connect(panel, &NavigationPanel::commandWanted, w, [this](const QString& key) {
        if (key == QLatin1String("prev"))
            m_handlers.previousPage();
        else if (key == QLatin1String("next"))
            m_handlers.nextPage();
        else
            m_window.SetFullScreen(false);
    });
    QObject::connect(panel, &NavigationPanel::pageMenuWanted, w,
                     [w](QPoint position) { w->viewMenu()->fsmGoPage->popup(position); });
    QObject::connect(w->viewMenu()->fsmPanel, &QAction::toggled, m_fullScreen, &FullScreen::setPanelShown);
}

} // namespace strivela
