#pragma once

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <QStringView>

namespace strivela {

// The order page files, sub-folders and sibling comics are listed in. A run of digits counts
// as the number it writes, of any length, so p2 comes before p10; the text between runs is
// compared as the locale's collation compares it, letter case ignored. Two names this order
// holds equal ("P1.jpg" and "p1.jpg") keep the order they came in when sorted. Where a run
// differs only in leading zeros, the shorter run goes first, so a folder lists the same way
// whatever order the file system returns.
class NaturalOrder {
public:
    // The user's locale.
    NaturalOrder();
    explicit NaturalOrder(const QLocale& locale);

    // Negative when a goes before b, positive when after, 0 when the two are held equal.
    int compare(QStringView a, QStringView b) const;
    bool operator()(const QString& a, const QString& b) const { return compare(a, b) < 0; }

    // A stable sort by this order.
    void sort(QStringList& names) const;

private:
    int compareText(QStringView a, QStringView b) const;

    QCollator m_collator;
};

} // namespace strivela
