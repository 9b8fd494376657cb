#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

class QPainter;

namespace strivela {

// The page picture inside the viewport. It shows one QImage, either at its own size or
// stretched to the widget's size with plain sampling (no smoothing); only the exposed part
// is painted, so a large zoom costs no more than the screen.
class PagePicture : public QWidget {
    Q_OBJECT
public:
    explicit PagePicture(QWidget* parent = nullptr);

    // Drawn 1:1 from (0, 0) in device pixels: a picture for a 2x screen has twice the
    // widget's logical size.
    void setPicture(const QImage& picture);
    void setStretched(const QImage& source);  // drawn stretched to the widget's size
    // A part of the page drawn at the widget's size, laid 1:1 over the picture at area (device
    // pixels): the picture stands in for the page where the part does not reach. The part
    // belongs to the widget's size now and is not drawn once that changes.
    void setPart(const QImage& part, const QRect& area);
    void clearPart();
    void clearPicture();
    bool hasPicture() const { return !m_image.isNull(); }
    const QImage& picture() const { return m_image; }
    bool isStretched() const { return m_stretched; }
    const QImage& part() const { return m_part; }
    QRect partArea() const { return m_partArea; }
    bool hasPart() const { return !m_part.isNull() && m_partFor == size(); }

Q_SIGNALS:
    void dragStarted(QPoint position);
    void dragMoved(QPoint position);
    void dragEnded();
    // A press and release of the left button that moved less than a drag does.
    void clicked(QPoint position);
    void doubleClicked();
    void contextMenuWanted(QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void paintPicture(QPainter& painter, const QRect& exposed);
    void paintPart(QPainter& painter, const QRect& exposed);

    // Whether the picture as painted fills the whole widget.
    bool coversWidget() const;

    QImage m_image;
    bool m_stretched = false;
    QImage m_part;
    QRect m_partArea;
    QSize m_partFor;
    QPoint m_pressedAt;
    bool m_dragged = false;
};

} // namespace strivela
