#pragma once

#include "loading/PageSource.h"
#include "panels/PanelDetector.h"

#include <QRect>
#include <QString>
#include <QVector>

#include <memory>

namespace strivela {

// A page's panels as reading by panels needs them: the page decoded straight at about a
// megapixel (shrink-on-load, so a large scan costs little more than a small one), its panels
// found there and given back in the page's own pixels, as its file has them. Any thread;
// a page that cannot be decoded throws Error.
class PanelFinder {
public:
    static constexpr qint64 AnalysedPixels = 1'000'000;

    static QVector<QRect> find(const QString& path, const std::shared_ptr<PageSource>& document,
                               PanelDetector::Order order);
    // Panels found on a copy of small size, brought to a page of size.
    static QVector<QRect> scaledTo(const QVector<QRect>& panels, QSize small, QSize size);
};

} // namespace strivela
