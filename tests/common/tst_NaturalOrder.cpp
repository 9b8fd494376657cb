/*
 * Checks the order in which NaturalOrder puts file names: runs of digits compare by value, the
 * text between them by the locale without regard to case. Two data-driven tests sort lists and
 * compare the outcome, one with names that have a single right order, the other with names that
 * compare equal and must stay as they came. Another calls compare directly on every pair and
 * triple of a mixed list to prove that it is a consistent order, which sorting depends on.
 */
#include "common/NaturalOrder.h"

#include <QTest>

#include <algorithm>

using namespace strivela;

class tst_NaturalOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortsAsAReaderCounts_data();
    void sortsAsAReaderCounts();
    void equalNamesKeepTheirOrder_data();
    void equalNamesKeepTheirOrder();
    void comparisonIsAConsistentOrder_data();
    void comparisonIsAConsistentOrder();
    void textFollowsTheLocale();
};

// Each row lists names in the order expected; the test feeds them reversed and rotated.
void tst_NaturalOrder::sortsAsAReaderCounts_data()
{
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("bare numbers") << QStringList{"1.jpg", "2.jpg", "10.jpg", "11.jpg", "100.jpg"};
    QTest::newRow("text before numbers") << QStringList{"p1.jpg", "p2.jpg", "p9.jpg", "p10.jpg", "p101.jpg"};
    // Read as 0, 9, 10, 11 and 12; compared as plain characters, "p0011" would come before "p010".
    QTest::newRow("leading zeros count for nothing")
        << QStringList{"p0.jpg", "p9.jpg", "p010.jpg", "p0011.jpg", "p12.jpg"};
    // All three have the value 1, so the number of zeros breaks the tie and the order stays
    // definite.
    QTest::newRow("fewer zeros first when the values agree") << QStringList{"p1.jpg", "p01.jpg", "p001.jpg"};
    QTest::newRow("numbers at several places")
        << QStringList{"ch1 p2.jpg", "ch1 p10.jpg", "ch2 p1.jpg", "ch10 p1.jpg", "ch10 p3.jpg"};
    // 2 against 10 settles it; the 100 and the 1 behind them are never weighed.
    QTest::newRow("earlier number decides before a later one")
        << QStringList{"v2-100.jpg", "v10-1.jpg"};
    // With capitals sorted apart, B1 would come before a10.
    QTest::newRow("letter case ignored") << QStringList{"A2.jpg", "a10.jpg", "B1.jpg", "b3.jpg"};
    QTest::newRow("shorter name first, punctuation before digits")
        << QStringList{"p", "p.jpg", "p1", "p1.jpg", "p2a.jpg", "p2b.jpg", "pa.jpg"};
    // The first name holds the largest unsigned 64-bit value and the second is one more, so
    // converting to an integer would overflow. The last pair is 300 nines against a 1 with 300
    // zeros: among runs without leading zeros, the longer one is the larger.
    QTest::newRow("digit runs beyond 64 bits")
        << QStringList{"p18446744073709551615.jpg", "p18446744073709551616.jpg",
                       "p999999999999999999999999999999.jpg", "p1000000000000000000000000000000.jpg",
                       "p" + QString(300, '9') + ".jpg", "p1" + QString(300, '0') + ".jpg"};
    QTest::newRow("cyrillic names") << QStringList{"Глава 1.jpg", "глава 2.jpg", "Глава 10.jpg", "Том 1.jpg"};
    // Digits of other scripts are numbers too: fullwidth and Arabic-Indic.
    QTest::newRow("fullwidth digits") << QStringList{"p９.jpg", "p１０.jpg"};
    QTest::newRow("arabic-indic digits") << QStringList{"p٢.jpg", "p١٠.jpg"};
    // The values are 9, 10 and 11: a run may change script in the middle and is still one number.
    QTest::newRow("scripts mixed in one number") << QStringList{"p9.jpg", "p1٠.jpg", "p１1.jpg"};
    QTest::newRow("empty name first") << QStringList{"", "0", "a"};
}

void tst_NaturalOrder::sortsAsAReaderCounts()
{
    QFETCH(QStringList, expected);
    const NaturalOrder order;
    // Starting from the reverse, a sort that did nothing would fail.
    QStringList reversed = expected;
    std::reverse(reversed.begin(), reversed.end());
    order.sort(reversed);
    QCOMPARE(reversed, expected);
    // Starts at 1, because a shift of 0 would be the expected list itself. With five names, shifts
    // 1 to 4 follow, and each must lead to the same order.
    for (int shift = 1; shift < expected.size(); ++shift) {
        QStringList rotated = expected.mid(shift) + expected.mid(0, shift);
        order.sort(rotated);
        QCOMPARE(rotated, expected);
    }
}

void tst_NaturalOrder::equalNamesKeepTheirOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    // Names that differ only in case count as equal, so the result is the input. The next row
    // gives them in the opposite order, which rules out a hidden tie-break by case.
    QTest::newRow("case only") << QStringList{"Page1.JPG", "page1.jpg", "PAGE1.jpg"}
                               << QStringList{"Page1.JPG", "page1.jpg", "PAGE1.jpg"};
    QTest::newRow("case only, the other way") << QStringList{"PAGE1.jpg", "page1.jpg", "Page1.JPG"}
                                              << QStringList{"PAGE1.jpg", "page1.jpg", "Page1.JPG"};
    QTest::newRow("case only, among others") << QStringList{"b.jpg", "x2.jpg", "a.jpg", "X2.jpg", "x10.jpg"}
                                             << QStringList{"a.jpg", "b.jpg", "x2.jpg", "X2.jpg", "x10.jpg"};
    QTest::newRow("case only, among others, the other way")
        << QStringList{"b.jpg", "X2.jpg", "a.jpg", "x2.jpg", "x10.jpg"}
        << QStringList{"a.jpg", "b.jpg", "X2.jpg", "x2.jpg", "x10.jpg"};
    // Fewer zeros go first, so the two names with "1" lead; within each pair case decides nothing
    // and the input order stays: p1 before P1, P01 before p01.
    QTest::newRow("case and zeros") << QStringList{"P01.jpg", "p1.jpg", "P1.jpg", "p01.jpg"}
                                    << QStringList{"p1.jpg", "P1.jpg", "P01.jpg", "p01.jpg"};
}

void tst_NaturalOrder::equalNamesKeepTheirOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    NaturalOrder().sort(names);
    QCOMPARE(names, expected);
}

// Both with code points (the C locale) and with a real collation.
void tst_NaturalOrder::comparisonIsAConsistentOrder_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia);
}

void tst_NaturalOrder::comparisonIsAConsistentOrder()
{
    // Mixes the cases that could contradict each other: the empty name, leading zeros, punctuation
    // before digits, digits of two scripts, accents, and Cyrillic beside Latin.
    QFETCH(QLocale, locale);
    const QStringList names{"",   "p",   "p1",  "p01", "P1", "p1.jpg", "p10", "p2",  "p-1", "p.1", "p_1",
                            "1p", "10",  "p١٠", "ё1",  "е2", "Ё10",    "pa",  "p a", "pá2", "PA1"};
    const NaturalOrder order(locale);
    // Sorting algorithms require a consistent comparison and may misbehave without one. The loops
    // check that each name equals itself, that swapping two names flips the sign, and that a < b
    // and b < c give a < c.
    for (const QString& a : names) {
        QCOMPARE(order.compare(a, a), 0);
        for (const QString& b : names) {
            const int ab = order.compare(a, b);
            const int ba = order.compare(b, a);
            // Tests signs only, since compare need not return exactly -1 or 1.
            QVERIFY2((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0), qPrintable(a + " / " + b));
            for (const QString& c : names) {
                if (ab < 0 && order.compare(b, c) < 0)
                    QVERIFY2(order.compare(a, c) < 0, qPrintable(a + " < " + b + " < " + c));
            }
        }
    }
}

// The text between numbers is the locale's business: an accented letter sits beside its
// plain one in English collation, where code points would put it after every plain letter.
void tst_NaturalOrder::textFollowsTheLocale()
{
    QStringList names{"f1.jpg", "é2.jpg", "e10.jpg", "é10.jpg", "E3.jpg"};
    NaturalOrder(QLocale(QLocale::English, QLocale::UnitedStates)).sort(names);
    // E and e count as the same text, so 3 comes before 10. é differs from e, so é2 follows e10
    // although 2 is smaller, and f comes after both.
    QCOMPARE(names, QStringList({"E3.jpg", "e10.jpg", "é2.jpg", "é10.jpg", "f1.jpg"}));
}

// Nothing here needs a window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_NaturalOrder)
#include "tst_NaturalOrder.moc"
