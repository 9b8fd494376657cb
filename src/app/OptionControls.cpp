/*
 * Copies an Options value into the toolbar buttons, boxes and check items and back again, and
 * gives the window its starting frame. show and read mirror each other field by field, so an
 * option added to one belongs in the other too. Fields with no control here, such as the loupe's
 * numbers and the window placement, pass through read unchanged from its argument.
 */
#include "app/OptionControls.h"

#include "app/CommandBar.h"
#include "app/QuietCheck.h"
#include "app/ViewMenu.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QWidget>

namespace strivela {

namespace {

// A list entry, or with index -1 a value the user typed.
void selectOrType(QComboBox* box, int index, const QString& text)
{
    // The index goes first: in an editable box, setting it to -1 empties the edit field, so a
    // typed value such as "85 %" has to be put in afterwards.
    box->setCurrentIndex(index >= 0 ? index : -1);
    if (index < 0)
        box->setEditText(text);
}


} // namespace

void OptionControls::show(const Options& o) const
{
    m_c.mainBar->setPressed(Command::Thumbs, o.thumbs);
    m_c.mainBar->setPressed(Command::SmoothScaling, o.smoothScaling);
    m_c.mainBar->setPressed(Command::ColourCorrection, o.colourCorrection);
    selectOrType(m_c.zoomBox, o.zoomIndex, o.zoomText);
    selectOrType(m_c.intervalBox, o.intervalIndex, o.intervalText);
    // Set by plain setChecked, so a change of state is signalled, unlike the items below.
    m_c.viewMenu->fsmPanel->setChecked(o.navPanel);
    checkQuietly(m_c.viewMenu->mnuSpread, o.pageSpread);
    checkQuietly(m_c.viewMenu->mnuMangaOrder, o.mangaOrder);
    checkQuietly(m_c.viewMenu->mnuResume, o.resumeReading);
    checkQuietly(m_c.viewMenu->mnuPrivate, o.privateReading);
    checkQuietly(m_c.viewMenu->mnuContinuous, o.continuous);
    checkQuietly(m_c.viewMenu->mnuCropMargins, o.cropMargins);
    checkQuietly(m_c.viewMenu->mnuSplitSpreads, o.splitSpreads);
    checkQuietly(m_c.viewMenu->mnuPanels, o.panels);
    checkQuietly(m_c.viewMenu->mnuClickTurn, o.clickTurn);
    checkQuietly(m_c.viewMenu->mnuKeyScroll, o.keyScroll);
}

Options OptionControls::read(Options o) const
{
    o.thumbs = m_c.mainBar->isPressed(Command::Thumbs);
    o.smoothScaling = m_c.mainBar->isPressed(Command::SmoothScaling);
    o.colourCorrection = m_c.mainBar->isPressed(Command::ColourCorrection);
    // With a list entry selected, the text is that entry's caption; readOptions looks at the
    // stored text only when the index is -1.
    o.zoomIndex = m_c.zoomBox->currentIndex();
    o.zoomText = m_c.zoomBox->currentText();
    o.intervalIndex = m_c.intervalBox->currentIndex();
    o.intervalText = m_c.intervalBox->currentText();
    o.navPanel = m_c.viewMenu->fsmPanel->isChecked();
    o.pageSpread = m_c.viewMenu->mnuSpread->isChecked();
    o.mangaOrder = m_c.viewMenu->mnuMangaOrder->isChecked();
    o.resumeReading = m_c.viewMenu->mnuResume->isChecked();
    o.privateReading = m_c.viewMenu->mnuPrivate->isChecked();
    o.continuous = m_c.viewMenu->mnuContinuous->isChecked();
    o.cropMargins = m_c.viewMenu->mnuCropMargins->isChecked();
    o.splitSpreads = m_c.viewMenu->mnuSplitSpreads->isChecked();
    o.panels = m_c.viewMenu->mnuPanels->isChecked();
    o.clickTurn = m_c.viewMenu->mnuClickTurn->isChecked();
    o.keyScroll = m_c.viewMenu->mnuKeyScroll->isChecked();
    return o;
}

void OptionControls::placeWindow(QWidget& window, const WindowPlacement& placement)
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    // Without a usable frame only the size is set, and the position is left to the window system.
    if (const std::optional<QRect> frame = usableWindowFrame(placement.normal, screens, window.minimumSize()))
        window.setGeometry(*frame);
    else
        window.resize(679, 473);
    // Added to the state after the normal geometry is set, so that leaving the maximized state has
    // a frame to return to.
    if (placement.maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

} // namespace strivela
