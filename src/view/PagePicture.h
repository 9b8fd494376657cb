#pragma once

#include <QImage>
#include <QWidget>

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
    void clearPicture();
    bool hasPicture() const { return !m_image.isNull(); }
    const QImage& picture() const { return m_image; }
    bool isStretched() const { return m_stretched; }

Q_SIGNALS:
    void dragStarted(QPoint position);
    void dragMoved(QPoint position);
    void dragEnded();
    void contextMenuWanted(QPoint globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_image;
    bool m_stretched = false;
};

} // namespace strivela
