/*
 * Keeps one ViewOptions value in step with the toolbar, the menu and the zoom box. Changes made in
 * the controls are read into m_options; set() goes the other way and writes the value out through
 * show(). Both ways end by handing the whole value to the page view.
 */
#include "app/ViewOptionControls.h"

#include "app/CommandBar.h"
#include "app/QuietCheck.h"
#include "app/ViewMenu.h"
#include "view/PageView.h"

#include <QAction>
#include <QComboBox>
#include <QSignalBlocker>

namespace strivela {

ViewOptionControls::ViewOptionControls(CommandBar& bar, ViewMenu& menu, QComboBox& zoomBox, PageView& view,
                                       QObject* parent)
    : QObject(parent)
    , m_bar(bar)
    , m_menu(menu)
    , m_zoomBox(zoomBox)
    , m_view(view)
{
    connect(&m_zoomBox, &QComboBox::currentTextChanged, this, &ViewOptionControls::takeZoomFromBox);
    // The crop item is the one control of these that is a plain menu check; the others are
    // commands, whose handlers set the value.
    connect(m_menu.mnuCropMargins, &QAction::toggled, this, [this](bool on) {
        m_options.cropMargins = on;
        m_view.setOptions(m_options);
        Q_EMIT cropChanged();
    });
    // Gives the view its first options from the controls as they stand, so they must exist by now.
    takeFromControls();
}

void ViewOptionControls::set(const ViewOptions& options)
{
    m_options = options;
    show();
    m_view.setOptions(m_options);
}

// For a listed zoom the text is taken from the box and zoom.text is ignored; any negative index
// becomes -1 and keeps the given text.
void ViewOptionControls::setZoom(const ZoomChoice& zoom)
{
    ViewOptions options = m_options;
    options.zoomIndex = zoom.index >= 0 ? zoom.index : -1;
    options.zoomText = zoom.index >= 0 ? m_zoomBox.itemText(zoom.index) : zoom.text;
    set(options);
}

ZoomChoice ViewOptionControls::zoom() const
{
    return ZoomChoice{m_options.zoomIndex, m_options.zoomIndex < 0 ? m_options.zoomText : QString()};
}

void ViewOptionControls::takeFromControls()
{
    // The three toggles are read from the toolbar, not from their menu items. cropChanged is not
    // emitted here.
    m_options.smoothScaling = m_bar.isPressed(Command::SmoothScaling);
    m_options.colourCorrection = m_bar.isPressed(Command::ColourCorrection);
    m_options.sharpening = m_bar.isPressed(Command::Sharpening);
    m_options.cropMargins = m_menu.mnuCropMargins->isChecked();
    m_options.zoomIndex = m_zoomBox.currentIndex();
    m_options.zoomText = m_zoomBox.currentText();
    m_view.setOptions(m_options);
}

void ViewOptionControls::takeZoomFromBox()
{
    m_options.zoomIndex = m_zoomBox.currentIndex();
    m_options.zoomText = m_zoomBox.currentText();
    m_view.setOptions(m_options);
}

void ViewOptionControls::show()
{
    for (const auto& [command, on] : {std::pair{Command::SmoothScaling, m_options.smoothScaling},
                                      std::pair{Command::ColourCorrection, m_options.colourCorrection},
                                      std::pair{Command::Sharpening, m_options.sharpening}}) {
        if (m_bar.isPressed(command) != on)
            m_bar.setPressed(command, on);
    }
    checkQuietly(m_menu.fsmInterpolation, m_options.smoothScaling);
    checkQuietly(m_menu.mnuColorCorr, m_options.colourCorrection);
    checkQuietly(m_menu.fsmSharpen, m_options.sharpening);
    checkQuietly(m_menu.mnuCropMargins, m_options.cropMargins);
    // The text is compared too: two typed zooms, say "130%" and "140%", both have index -1.
    if (m_zoomBox.currentIndex() != m_options.zoomIndex || m_zoomBox.currentText() != m_options.zoomText) {
        // Without the blocker, setCurrentIndex() would call takeZoomFromBox() and overwrite
        // m_options halfway through.
        const QSignalBlocker block(&m_zoomBox);
        m_zoomBox.setCurrentIndex(m_options.zoomIndex);
        // Comes after setCurrentIndex(-1), which empties the edit field.
        if (m_options.zoomIndex < 0)
            m_zoomBox.setEditText(m_options.zoomText);
    }
}

} // namespace strivela
