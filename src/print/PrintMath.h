#pragma once

#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace strivela::PrintMath {

// The preview box for a sheet whose printable area is sheet: longSide on the sheet's longer
// side, the other side in the sheet's proportion.
QSize previewBox(const QSizeF& sheet, int longSide);
// The size picture takes when it fills area as far as its proportions allow.
QSize fitPicture(const QSize& picture, const QSize& area);
// Where a picture of size picture stands centred in area.
QPoint centredOrigin(const QSize& picture, const QSize& area);

constexpr int kMinCopies = 1;
constexpr int kMaxCopies = 99;
// The number of copies a typed text means: its leading number, rounded (halves to even),
// kept within 1 and 99; a text without a number means one copy.
int copiesFromText(const QString& text);

} // namespace strivela::PrintMath
