#include "fullscreen/IntervalText.h"

#include "common/NumberParsing.h"
#include "common/PathHelpers.h"

#include <limits>

namespace strivela {

int Combo3toSeconds(const QString& text)
{
    const QString unit = text.right(4).trimmed().toLower();
    const bool minutes = unit == QStringLiteral("мин.") || unit == QStringLiteral("мин");
    // Either separator reads as a decimal point.
    double value = leadingNumber(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
    if (minutes)
        value *= 60.0;
    const qint64 seconds = roundHalfEven(value);
    // A typed run of digits can be longer than any interval; it stays far out of range.
    return int(qBound(qint64(std::numeric_limits<int>::min()), seconds, qint64(std::numeric_limits<int>::max())));
}

bool intervalAcceptable(int seconds)
{
    return seconds >= 3 && seconds <= 180;
}

QString typedIntervalText(int seconds)
{
    return QString::number(seconds) + QStringLiteral(" сек.");
}

QString intervalWarning()
{
    return QStringLiteral("Недопустимое значение временного интервала. Введите значение от 3 до 180 сек.");
}

} // namespace strivela
