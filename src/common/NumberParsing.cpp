/*
 * Both functions answer 0 for input they can make nothing of, so a caller cannot tell that from a
 * real 0.
 */
#include "common/NumberParsing.h"

#include <algorithm>
#include <cmath>

namespace strivela {

double leadingNumber(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    QString number;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        number += text[i++];
    bool seenDigit = false;
    bool seenPoint = false;
    // A second point ends the number: "12.5.3" gives 12.5.
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            number += c;
            seenDigit = true;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            number += c;
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0.0;
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0.0;
}

qint64 roundHalfEven(double value)
{
    // The clamp below would let NaN through, and casting it to an integer is undefined.
    if (!std::isfinite(value))
        return 0;
    // Keep far-out values representable; callers compare them against small ranges.
    value = std::clamp(value, -1e15, 1e15);
    // In the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    return static_cast<qint64>(std::nearbyint(value));
}

} // namespace strivela
