/*
 * Builds the thumbnail strip, the page view and their frames once, then places them by a geometry
 * computed from the area's size. A resize lays them out again by itself; after the strip's frame
 * is shown or hidden, layoutParts() has to be called, since that frame decides whether the strip
 * takes room.
 */
#include "app/ClientArea.h"

#include "app/WindowLayout.h"
#include "thumbs/ThumbnailPanel.h"
#include "view/ContinuousView.h"
#include "view/PageView.h"

#include <QFrame>

namespace strivela {

ClientArea::ClientArea(PageDecoder& decoder, ThumbnailHost& host, QWidget* parent)
    : QWidget(parent)
{
    m_thumbFrame = sunkenFrame(QStringLiteral("Text1"));
    m_thumbFrame->setEnabled(false);
    m_thumbPanel = new ThumbnailPanel(host, decoder, this);
    m_thumbPanel->ThumbInit();
    m_viewFrame = sunkenFrame(QStringLiteral("Text2"));
    m_view = new PageView(decoder, this);
    m_view->setObjectName(QStringLiteral("Picture1"));
    // A child of the page view, it goes wherever the viewport goes (full screen too).
    m_continuous = new ContinuousView(decoder, m_view);
    m_continuous->hide();
}

QFrame* ClientArea::sunkenFrame(const QString& name)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    return frame;
}

void ClientArea::layoutParts()
{
    // isVisibleTo() leaves the area's own state out, so the answer holds even before the window is
    // shown, when isVisible() would be false.
    const bool thumbsShown = m_thumbFrame->isVisibleTo(this);
    const WindowLayout l = computeWindowLayout(size(), thumbsShown);
    m_thumbFrame->setGeometry(l.thumbFrame);
    m_thumbPanel->setGeometry(l.thumbPanel);
    m_thumbPanel->setVisible(thumbsShown);
    m_viewFrame->setGeometry(l.viewportFrame);
    m_view->setGeometry(l.viewport);
}

void ClientArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

} // namespace strivela
