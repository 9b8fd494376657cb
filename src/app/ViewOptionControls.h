#pragma once

#include "loading/ComicSettings.h"
#include "view/ViewOptions.h"

#include <QObject>

class QComboBox;

namespace strivela {

class CommandBar;
class PageView;
class ViewMenu;

// The window's options of drawing, kept as a value: the toolbar's toggles, the menu's items
// and the zoom box show it, and the page view is given it whenever it changes. A zoom typed
// into the box is taken into it as it is typed, as the view would have read the box.
class ViewOptionControls : public QObject {
    Q_OBJECT
public:
    ViewOptionControls(CommandBar& bar, ViewMenu& menu, QComboBox& zoomBox, PageView& view, QObject* parent = nullptr);

    const ViewOptions& options() const { return m_options; }
    // The options from now on, shown in the controls without telling their listeners.
    void set(const ViewOptions& options);
    void setZoom(const ZoomChoice& zoom);
    // As a comic keeps it: a text only for a typed value.
    ZoomChoice zoom() const;
    // The controls were set from the options file: the value follows them.
    void takeFromControls();
    // The zoom the reader chose or typed in the box.
    void takeZoomFromBox();

Q_SIGNALS:
    // "Обрезать поля" was switched: the page is drawn again for it.
    void cropChanged();

private:
    void show();

    CommandBar& m_bar;
    ViewMenu& m_menu;
    QComboBox& m_zoomBox;
    PageView& m_view;
    ViewOptions m_options;
};

} // namespace strivela
