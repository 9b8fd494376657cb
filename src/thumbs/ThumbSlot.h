#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QLabel;

namespace strivela {

// One place in the thumbnail strip: a frame drawn by the panel, a picture and a caption.
// The widgets belong to the panel; a slot only points at them.
struct ThumbSlot {
    QRect frame;
    QColor frameColour;
    bool frameShown = false;
    QLabel* picture = nullptr;
    QLabel* caption = nullptr;
    int page = -1;       // page index shown here; -1 for a slot without a page
    QString file;        // the file to show for that page; empty for a slot without a page
};

} // namespace strivela
