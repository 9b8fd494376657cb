#pragma once

#include <QWidget>

namespace strivela {

// A sunken one-pixel frame, or an etched line when it is 2 pixels high or wide: top and left
// in the shadow colour, bottom and right in the light one. Placed in dialogs like any control.
class Panel3d : public QWidget {
    Q_OBJECT
public:
    explicit Panel3d(QWidget* parent = nullptr);

    // A horizontal etched line across its layout cell, or a vertical one.
    static Panel3d* horizontalLine(QWidget* parent);
    static Panel3d* verticalLine(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace strivela
