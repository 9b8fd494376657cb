#pragma once

#include <QString>

namespace strivela {

// The seconds the interval box's text stands for: "10 сек." is 10, "1,5 мин." is 90; a
// text with no number is 0. Rounded to the nearest whole number, halves to even.
int Combo3toSeconds(const QString& text);

// Whether a value typed into the interval box may be confirmed.
bool intervalAcceptable(int seconds);
// The box's text for a confirmed typed value: 45 gives "45 сек.".
QString typedIntervalText(int seconds);

QString intervalWarning();

} // namespace strivela
