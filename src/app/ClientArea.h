#pragma once

#include <QWidget>

class QFrame;

namespace strivela {

class ContinuousView;
class PageDecoder;
class PageView;
class ThumbnailHost;
class ThumbnailPanel;

// The window's area below the toolbars: the thumbnail strip in its sunken frame on the left and
// the viewport in its own beside it, laid out again whenever the area changes size.
class ClientArea : public QWidget {
    Q_OBJECT
public:
    ClientArea(PageDecoder& decoder, ThumbnailHost& host, QWidget* parent);

    // Places the strip and the viewport for the area's size and whether the strip is shown.
    void layoutParts();

    QFrame* thumbFrame() const { return m_thumbFrame; }
    ThumbnailPanel* thumbPanel() const { return m_thumbPanel; }
    QFrame* viewFrame() const { return m_viewFrame; }
    PageView* view() const { return m_view; }
    // Pages one under the other, over the page view while continuous reading is on.
    ContinuousView* continuous() const { return m_continuous; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QFrame* sunkenFrame(const QString& name);

    QFrame* m_thumbFrame = nullptr;
    ThumbnailPanel* m_thumbPanel = nullptr;
    QFrame* m_viewFrame = nullptr;
    PageView* m_view = nullptr;
    ContinuousView* m_continuous = nullptr;
};

} // namespace strivela
