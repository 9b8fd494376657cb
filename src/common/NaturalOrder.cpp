#include "common/NaturalOrder.h"

#include <algorithm>

namespace strivela {

namespace {

bool isDigitAt(QStringView text, qsizetype at)
{
    return text.at(at).isDigit();
}

// Where the run that starts at begin ends: digits run on while digits follow, text while text.
qsizetype runEnd(QStringView text, qsizetype begin)
{
    const bool digits = isDigitAt(text, begin);
    qsizetype end = begin + 1;
    while (end < text.size() && isDigitAt(text, end) == digits)
        ++end;
    return end;
}

QStringView withoutLeadingZeros(QStringView digits)
{
    qsizetype first = 0;
    while (first < digits.size() - 1 && digits.at(first).digitValue() == 0)
        ++first;
    return digits.mid(first);
}

// Digit runs of any script compare by the values their digits stand for; a run longer than
// any machine number still compares, digit by digit, once the leading zeros are gone.
int compareNumbers(QStringView a, QStringView b)
{
    const QStringView x = withoutLeadingZeros(a);
    const QStringView y = withoutLeadingZeros(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    for (qsizetype i = 0; i < x.size(); ++i) {
        const int dx = x.at(i).digitValue();
        const int dy = y.at(i).digitValue();
        if (dx != dy)
            return dx < dy ? -1 : 1;
    }
    return 0;
}

int sign(qsizetype value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

NaturalOrder::NaturalOrder()
    : NaturalOrder(QLocale())
{
}

NaturalOrder::NaturalOrder(const QLocale& locale)
    : m_collator(locale)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numbers are this class's own business: the collation's numeric mode is not there in
    // every locale (the C locale has none) and stops at a few hundred digits.
    m_collator.setNumericMode(false);
}

int NaturalOrder::compareText(QStringView a, QStringView b) const
{
    // Most names of one comic share their text and differ in numbers; equal text needs no
    // collation.
    if (a == b)
        return 0;
    return m_collator.compare(a, b);
}

int NaturalOrder::compare(QStringView a, QStringView b) const
{
    qsizetype i = 0;
    qsizetype j = 0;
    int zerosDecide = 0;
    while (i < a.size() && j < b.size()) {
        const qsizetype endA = runEnd(a, i);
        const qsizetype endB = runEnd(b, j);
        const bool digitsA = isDigitAt(a, i);
        const bool digitsB = isDigitAt(b, j);
        if (digitsA && digitsB) {
            const int order = compareNumbers(a.mid(i, endA - i), b.mid(j, endB - j));
            if (order != 0)
                return order;
            if (zerosDecide == 0)
                zerosDecide = sign((endA - i) - (endB - j));
            i = endA;
            j = endB;
        } else if (digitsA != digitsB) {
            // A number against text: the collation places digits among the other characters
            // ("p.jpg" before "p1.jpg" before "pa.jpg"). Every number stands there as one digit,
            // whatever its script, or code points would put Arabic-Indic digits after letters
            // that Latin ones precede.
            const QString digit = QStringLiteral("0");
            const int order = digitsA ? compareText(digit, b.mid(j, endB - j)) : compareText(a.mid(i, endA - i), digit);
            return order != 0 ? order : (digitsA ? -1 : 1);
        } else {
            // Text against text as far as both go; where one gives way to a number and the
            // other goes on, the next round sets that number against the rest of the text.
            const qsizetype common = std::min(endA - i, endB - j);
            const int order = compareText(a.mid(i, common), b.mid(j, common));
            if (order != 0)
                return order;
            i += common;
            j += common;
        }
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return zerosDecide;
}

void NaturalOrder::sort(QStringList& names) const
{
    std::stable_sort(names.begin(), names.end(), *this);
}

} // namespace strivela
