#pragma once

#include <QString>

// Numbers typed by the user or read from the options file, read as the program always has.
namespace strivela {

// The leading number of a text as a BASIC Val() reads it: leading blanks skipped, an
// optional sign, digits and one decimal point; text that does not begin with a number is 0.
double leadingNumber(const QString& text);
// Rounds to the nearest whole number, halves to the even neighbour.
qint64 roundHalfEven(double value);

} // namespace strivela
