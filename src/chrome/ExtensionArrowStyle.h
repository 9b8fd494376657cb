#pragma once

#include <QProxyStyle>

namespace strivela {

// The desktop's style with the arrows of a toolbar's extension button drawn in code. The
// style's own arrows are PNG files, and reading the first PNG from a file makes Qt load every
// image-format plugin it has to probe it: a start-up cost paid before the first page for a
// button that shows only when a toolbar does not fit.
class ExtensionArrowStyle : public QProxyStyle {
    Q_OBJECT
public:
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // The double arrow pointing along a toolbar (horizontal: to the right), size pixels square.
    static QPixmap arrowPixmap(bool horizontal, int size);
};

} // namespace strivela
