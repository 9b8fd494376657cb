/*
 * Carries the enablement rules over to the real toolbars, combo boxes and menu items. For a full
 * switch the buttons are copied into rules, the rule functions return a state for each, and the
 * states go back by position. Page turning is set on the button and the menu item together so that
 * they agree. The pointers given to setControls are used unchecked, so it has to be called first.
 */
#include "app/WindowEnablement.h"

#include "app/CommandBar.h"
#include "app/Enablement.h"
#include "app/ViewMenu.h"

#include <QAction>
#include <QComboBox>

namespace strivela {

namespace {

QVector<ButtonRule> rulesOf(const CommandBar* bar)
{
    QVector<ButtonRule> rules;
    for (const CommandBar::Button& b : bar->buttons())
        rules.push_back({b.command, b.availableWithoutComic});
    return rules;
}

void applyStates(CommandBar* bar, const QVector<bool>& states)
{
    // The states are matched to buttons by position, so they must come in the order rulesOf read
    // them, with one for each button.
    for (int i = 0; i < bar->buttons().size(); ++i)
        bar->setButtonEnabledAt(i, states.at(i));
}

} // namespace

CommandBar* WindowEnablement::barOf(Command command) const
{
    switch (CommandTable::of(command).bar) {
    case Toolbar::Main:
        return m_c.mainBar;
    case Toolbar::Page:
        return m_c.pageBar;
    case Toolbar::None:
        break;
    }
    return nullptr;
}

bool WindowEnablement::isAvailable(Command command) const
{
    const CommandBar* bar = barOf(command);
    // A command without a button has nothing that could switch it off, so it counts as available.
    return !bar || bar->isEnabled(command);
}

void WindowEnablement::AllEnabled(bool en)
{
    applyStates(m_c.mainBar, mainToolbarEnabled(rulesOf(m_c.mainBar), en));
    applyStates(m_c.pageBar, pageToolbarEnabled(rulesOf(m_c.pageBar), en));
    // The combo boxes sit where blank buttons were; they follow en themselves.
    m_c.pageBox->setEnabled(en);
    m_c.zoomBox->setEnabled(en);
    m_c.intervalBox->setEnabled(en);
    m_c.thumbPanel->setEnabled(en);
    for (QAction* item : m_c.viewMenu->mnuImageEffects) {
        if (!item->isSeparator())
            item->setEnabled(en);
    }
    // This must follow applyStates, which may have enabled the button: opening a comic does not
    // start a slideshow.
    m_c.mainBar->setButtonEnabled(Command::SlideStop, false);
    if (en) {
        // Reads the page box's index and count, so the box has to be filled before everything is
        // switched on.
        CheckNextPrev();
    } else {
        m_c.viewMenu->fsmForward->setEnabled(false);
        m_c.viewMenu->fsmBackward->setEnabled(false);
    }
}

void WindowEnablement::FSMenuEn(bool en)
{
    ViewMenu* v = m_c.viewMenu;
    for (QAction* item : {v->fsmZoomAction, v->fsmSavePage, v->fsmPrint, v->fsmCopy, v->mnuEffectsAction})
        item->setEnabled(en);
    // Each command listed must have a toolbar button, since the result of barOf is used directly.
    for (const Command command : slideshowSwitchedCommands())
        barOf(command)->setButtonEnabled(command, en);
    m_c.zoomBox->setEnabled(en);
}

void WindowEnablement::CheckNextPrev()
{
    // The qualified name picks the free function; a bare one would find this method.
    const PageTurning turning = strivela::CheckNextPrev(m_c.pageBox->currentIndex(), m_c.pageBox->count());
    setTurning(turning.next, turning.prev);
}

void WindowEnablement::setPageChanges(bool en)
{
    for (const Command command : {Command::RotateLeft, Command::RotateRight, Command::Rotate180,
                                  Command::FlipHorizontal, Command::FlipVertical})
        m_c.pageBar->setButtonEnabled(command, en);
}

void WindowEnablement::setTurning(bool next, bool previous)
{
    m_c.pageBar->setButtonEnabled(Command::Next, next);
    m_c.pageBar->setButtonEnabled(Command::Prev, previous);
    m_c.viewMenu->fsmForward->setEnabled(next);
    m_c.viewMenu->fsmBackward->setEnabled(previous);
}

} // namespace strivela
