#pragma once

#include "view/PageFraming.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>

class QVariantAnimation;

namespace strivela {

class PageView;

// Reading by panels in the single-page view: the view shows one region of its page (a panel),
// fitted to the viewport with a small margin and centred, in place of the zoom box's layout.
// A move to another region of the same page is a pan and zoom of about 200 ms at the screen's
// frame rate: each frame stretches the picture at hand, and the picture at the final size is
// drawn by the view on the decoder's threads once the move ends, so the last frame is sharp
// and the window's thread never waits for a decode.
class PanelCamera : public QObject {
    Q_OBJECT
public:
    static constexpr int MoveMilliseconds = 200;
    // Device pixels per page pixel at most: the zoom box's own upper bound, so that a tiny
    // panel is not blown up into a blur.
    static constexpr double MaxZoom = 3.0;

    explicit PanelCamera(PageView& view, QObject* parent = nullptr);
    ~PanelCamera() override;

    // Shows region of file's page (in the page's pixels as its file has them, before any crop;
    // empty for the whole page). Laid out at once when the view shows that file, else as soon as
    // the view lays that file out. Animated only within the page on screen.
    void showRegion(const QString& file, const QRectF& region, bool animated);
    // The view is laid out by its zoom box again.
    void release();

    bool isActive() const { return m_active; }
    bool isMoving() const;
    // The region the view shows now, in the file's pixels (empty: the whole page).
    QRectF shownRegion() const { return m_shown; }
    QRectF targetRegion() const { return m_target; }
    QString file() const { return m_file; }
    // What the view is laid out as now; none while it follows its zoom box.
    std::optional<PageFraming> framing() const;

Q_SIGNALS:
    // A move reached its region; the view is drawing its picture there.
    void moveFinished();

private:
    QRectF wholePage() const;
    void layOut(bool finalPass);

    PageView& m_view;
    // The view may go first when both belong to one window: it is let go of only while it lives.
    QPointer<PageView> m_viewAlive;
    QVariantAnimation* m_move = nullptr;
    bool m_active = false;
    QString m_file;
    QRectF m_from;
    QRectF m_target;
    QRectF m_shown;
};

} // namespace strivela
