/*
 * Shows one region of a page by answering the view's request for a framing and having the view lay
 * itself out again whenever the region changes. showRegion() sets the target and either jumps
 * there or starts the animation, whose ticks blend m_from into m_target and store the result in
 * m_shown. framing() turns m_shown into the layout, so m_shown must be up to date before layOut()
 * is called. Regions are kept in the file's uncropped pixels and shifted by the crop only in
 * framing().
 */
#include "view/PanelCamera.h"

#include "decoder/PageParts.h"
#include "view/PageView.h"

#include <QEasingCurve>
#include <QVariantAnimation>

namespace strivela {

PanelCamera::PanelCamera(PageView& view, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_viewAlive(&view)
    , m_move(new QVariantAnimation(this))
{
    m_move->setDuration(MoveMilliseconds);
    m_move->setStartValue(0.0);
    m_move->setEndValue(1.0);
    m_move->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
        // A value reported outside a running move must not overwrite the m_shown that showRegion()
        // or release() has set.
        if (m_move->state() != QAbstractAnimation::Running)
            return;
        m_shown = regionBetween(m_from, m_target, t.toDouble());
        layOut(false);
    });
    connect(m_move, &QVariantAnimation::finished, this, [this] {
        // Takes the target itself, not the last blended value, so the final pass is drawn at
        // exactly the region asked for. A move stopped halfway doesn't come here.
        m_shown = m_target;
        layOut(true);
        Q_EMIT moveFinished();
    });
    m_view.setFramer([this] { return framing(); });
}

PanelCamera::~PanelCamera()
{
    // The framer captures this object, so a view that outlives the camera must drop it.
    if (m_viewAlive)
        m_viewAlive->setFramer({});
}

bool PanelCamera::isMoving() const
{
    return m_move->state() == QAbstractAnimation::Running;
}

QRectF PanelCamera::wholePage() const
{
    const QMargins crop = m_view.cropMargins();
    // With a crop of 10 left and 20 top, an 800 x 1200 page gives the rectangle at (10, 20), as
    // regions count from the uncropped corner.
    return QRectF(QPointF(crop.left(), crop.top()), QSizeF(m_view.pageSize()));
}

void PanelCamera::showRegion(const QString& file, const QRectF& region, bool animated)
{
    const bool onScreen = m_view.hasPage() && m_view.currentPageFile() == file;
    const bool samePage = m_active && onScreen && file == m_file;
    // Read before anything is overwritten: a move that interrupts another starts from the region
    // reached so far. An empty region is made the whole page, to have a rectangle to blend from.
    const QRectF from = samePage ? (m_shown.isEmpty() ? wholePage() : m_shown) : QRectF();
    m_move->stop();
    m_active = true;
    m_file = file;
    // Off screen, the size of this file's page isn't at hand, so an empty target stays empty.
    m_target = region.isEmpty() && onScreen ? wholePage() : region;
    if (!onScreen) {
        // Laid out when the view shows the page.
        m_shown = m_target;
        return;
    }
    if (!animated || !samePage || from == m_target) {
        m_shown = m_target;
        layOut(false);
        layOut(true);
        return;
    }
    m_from = from;
    m_shown = from;
    m_move->start();
}

void PanelCamera::release()
{
    const bool wasActive = m_active;
    // The state is cleared before resizeHandler(), so that framing() gives none if asked during
    // that layout.
    m_move->stop();
    m_active = false;
    m_file.clear();
    m_shown = m_target = m_from = QRectF();
    if (!wasActive || !m_view.hasPage())
        return;
    m_view.forgetLastSize();
    m_view.resizeHandler();
}

std::optional<PageFraming> PanelCamera::framing() const
{
    // A spread is read a page at a time in page mode only.
    if (!m_active || !m_view.hasPage() || !m_view.currentSecondFile().isEmpty())
        return std::nullopt;
    const QSize page = m_view.pageSize();
    const QSize viewport = m_view.size();
    const QMargins crop = m_view.cropMargins();
    QRectF region;
    // A page turned a quarter no longer has its panels where they were found: it is shown whole.
    const bool asFound = page == croppedSize(m_view.sourceSize(), crop);
    if (m_view.currentPageFile() == m_file && asFound && !m_view.isBroken())
        region = m_shown.translated(-crop.left(), -crop.top());
    // Scales are per logical pixel: at a ratio of 2 the limit is 1.5, which is 3 device pixels per
    // page pixel.
    const double maxScale = MaxZoom / m_view.devicePixelRatioF();
    return frameRegion(QSizeF(page), region, viewport, framingMargin(viewport), maxScale);
}

void PanelCamera::layOut(bool finalPass)
{
    if (!m_view.hasPage())
        return;
    m_view.ResizePicture(finalPass ? PageView::Pass::Final : PageView::Pass::Quick);
}

} // namespace strivela
