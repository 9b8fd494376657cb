/*
 * Computes page sizes, a centred offset and a copy count for printing, without keeping any state;
 * the size fitPicture() returns can be passed to centredOrigin() with the same area.
 */
#include "print/PrintMath.h"

#include <QRegularExpression>

#include <cmath>

namespace strivela::PrintMath {

QSize previewBox(const QSizeF& sheet, int longSide)
{
    if (sheet.width() <= 0 || sheet.height() <= 0)
        return {longSide, longSide};
    if (sheet.width() > sheet.height())
        return {longSide, int(std::lround(longSide * sheet.height() / sheet.width()))};
    if (sheet.width() < sheet.height())
        return {int(std::lround(longSide * sheet.width() / sheet.height())), longSide};
    return {longSide, longSide};
}

QSize fitPicture(const QSize& picture, const QSize& area)
{
    if (picture.isEmpty() || area.isEmpty())
        return {};
    const double w = picture.width();
    const double h = picture.height();
    const double aw = area.width();
    const double ah = area.height();
    // The side with the larger ratio fills the area and the other follows: 200 x 100 in 100 x 100
    // compares 2 with 1, giving 100 x 50. The floor of 1 keeps a very thin picture from rounding
    // away.
    if (w / aw > h / ah)
        return {area.width(), qMax(1, int(std::lround(aw * h / w)))};
    return {qMax(1, int(std::lround(ah * w / h))), area.height()};
}

QPoint centredOrigin(const QSize& picture, const QSize& area)
{
    return {(area.width() - picture.width()) / 2, (area.height() - picture.height()) / 2};
}

int copiesFromText(const QString& text)
{
    // The leading number as a reader of "12abc" or " 2.5" takes it.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return kMinCopies;
    const double value = std::nearbyint(match.captured(1).toDouble());
    // The limits are tested on the double, so a huge number never reaches the int conversion.
    // "0.5" rounds to 0 and ends as one copy.
    if (value >= 100)
        return kMaxCopies;
    if (value <= 0)
        return kMinCopies;
    return int(value);
}

} // namespace strivela::PrintMath
