#pragma once

#include "view/LoupeMath.h"

#include <QImage>
#include <QRect>
#include <QWidget>

namespace strivela {

// The magnifier laid over the page: a circle showing pixels of the page's file, each drawn as
// a square of power screen pixels, never smoothed, so that the finest detail of the file
// stays as it is. The pointer passes through it to the page beneath.
class Loupe : public QWidget {
    Q_OBJECT
public:
    explicit Loupe(QWidget* parent = nullptr);

    // Pixels of the file: those of wanted (file coordinates) that the file has, which are
    // got; the rest of wanted is off the page and stays empty.
    void setPixels(const QImage& got, const QRect& gotArea, const QRect& wanted, int power);
    void clearPixels();
    const QImage& pixels() const { return m_pixels; }
    QRect pixelsArea() const { return m_gotArea; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_pixels;
    QRect m_gotArea;
    QRect m_wanted;
    int m_power = LoupeLook::DefaultPower;
};

} // namespace strivela
