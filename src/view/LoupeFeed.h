#pragma once

#include "decoder/PageFile.h"
#include "view/Loupe.h"
#include "view/LoupeMath.h"

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class QWheelEvent;
class QWidget;

namespace strivela {


class PageDecoder;

// The loupe of one view and what feeds it: where it stands, its look, and the file's pixels
// under it, read a region at a time on the decoder's threads. A move within the same pixels
// asks for nothing, and pixels asked for before a later move are not read at all. Each view
// says only which page file, and which point of it, lies under the pointer.
class LoupeFeed {
public:
    // What lies under the loupe: a page file and the point on it (its own pixels).
    struct Under {
        PageFile page;
        QPointF onFile;
    };

    LoupeFeed(PageDecoder& decoder, QWidget* view);

    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    // The next place() reads its pixels afresh.
    void setLook(LoupeLook look);
    LoupeLook look() const { return m_look; }
    // The look Ctrl or Shift with the wheel gives while the loupe is shown; none otherwise.
    std::optional<LoupeLook> lookAfterWheel(const QWheelEvent& wheel) const;

    // The loupe centred on at (the view's coordinates), over what lies there; with nothing
    // under it, it stands empty. ratio: device pixels a view pixel.
    void place(QPoint at, const std::optional<Under>& under, qreal ratio);
    QPoint at() const { return m_at; }
    // Drops the pixels shown and any still on their way.
    void empty();

    Loupe* loupe() const { return m_loupe; }
    bool isPending() const { return m_pending; }

private:
    PageDecoder& m_decoder;
    QPointer<Loupe> m_loupe;
    bool m_shown = false;
    LoupeLook m_look;
    QPoint m_at;
    QString m_file;
    QRect m_wanted;
    bool m_pending = false;
    // Raised by every move: pixels asked for before a later one are not read at all.
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
};

} // namespace strivela
