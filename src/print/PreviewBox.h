#pragma once

#include <QImage>
#include <QWidget>

namespace strivela {

// The white sheet of the print preview with the page drawn on it, centred.
class PreviewBox : public QWidget {
    Q_OBJECT
public:
    explicit PreviewBox(QWidget* parent = nullptr);

    // Sizes the box for the sheet and resamples page once to fit inside it.
    void showPage(const QImage& page, const QSize& boxSize);
    QSize pictureSize() const { return m_picture.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

} // namespace strivela
