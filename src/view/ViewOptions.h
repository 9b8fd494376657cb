#pragma once

#include "view/RenderMath.h"

#include <QString>

namespace strivela {

// How the page is drawn, as the window's toolbars and menus set it: the views are given it
// and read nothing of the controls.
struct ViewOptions {
    // The zoom box: index 0 and 1 are the fit modes, a listed percentage has its index, and a
    // typed value has index -1 and its text.
    int zoomIndex = 0;
    QString zoomText;
    bool smoothScaling = false;
    bool colourCorrection = false;
    bool sharpening = false;
    // Uniform white or black borders are trimmed from each page before it is fitted.
    bool cropMargins = false;

    Zoom zoom() const { return zoomFromBox(zoomIndex, zoomText); }
};

} // namespace strivela
