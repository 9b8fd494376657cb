#pragma once

#include <QList>
#include <QRect>

#include <optional>

namespace strivela {

// Where the window stood when the program last ended.
struct WindowPlacement {
    QRect normal;            // its frame as restored (not maximised); empty when never saved
    bool maximized = false;
};

// The saved frame, when enough of it lies on one of the screens (their available areas) for
// the user to reach its title bar and move it; a frame left on a screen that has gone since is
// not used. A frame smaller than the minimum grows to it.
std::optional<QRect> usableWindowFrame(const QRect& saved, const QList<QRect>& screens, QSize minimum);

} // namespace strivela
