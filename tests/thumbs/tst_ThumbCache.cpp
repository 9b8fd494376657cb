/*
 * Checks that ThumbCache holds no more pictures than its capacity and, when full, drops the one
 * added longest ago. The helpers turn a number into a key and a picture of its own, and addRange
 * adds them in rising order, so a lower number means an older entry. Each test builds its own
 * cache, so the order of the tests does not matter.
 */
#include "thumbs/ThumbCache.h"

#include <QTest>

using namespace strivela;

namespace {

QString keyOf(int i)
{
    return QStringLiteral("/pages/%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
}

// A picture that tells which entry it was made for.
QImage pictureOf(int i)
{
    QImage image(1, 1, QImage::Format_RGB32);
    // Red holds the number's low eight bits and green the next eight, so pictures differ for
    // numbers below 65536: 1000 gives red 232 and green 3.
    image.setPixel(0, 0, qRgb(i % 256, (i / 256) % 256, 7));
    return image;
}

// Adds from up to but not including to; the last one added is the newest.
void addRange(ThumbCache& cache, int from, int to)
{
    for (int i = from; i < to; ++i)
        cache.add(keyOf(i), pictureOf(i));
}

} // namespace

class tst_ThumbCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boundedAtCapacity_data();
    void boundedAtCapacity();
    void defaultCapacityIsAThousand();
    void droppedEntryIsMadeAgainAsNewest();
    void addingHeldKeyReplacesAndRenews();
    void shrinkingDropsOldest();
    void clearEmpties();
    void missingKeyGivesNullPicture();
};

void tst_ThumbCache::boundedAtCapacity_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<int>("oldestKept");

    // oldestKept is added less expectedCount: with 10 added and 3 held, numbers 7, 8 and 9 remain.
    QTest::newRow("below the bound") << 3 << 2 << 2 << 0;
    QTest::newRow("at the bound") << 3 << 3 << 3 << 0;
    QTest::newRow("one over") << 3 << 4 << 3 << 1;
    QTest::newRow("far over") << 3 << 10 << 3 << 7;
    QTest::newRow("capacity one") << 1 << 5 << 1 << 4;
}

void tst_ThumbCache::boundedAtCapacity()
{
    QFETCH(int, capacity);
    QFETCH(int, added);
    QFETCH(int, expectedCount);
    QFETCH(int, oldestKept);

    ThumbCache cache(capacity);
    addRange(cache, 0, added);
    QCOMPARE(cache.count(), expectedCount);
    for (int i = 0; i < added; ++i) {
        const bool kept = i >= oldestKept;
        QCOMPARE(cache.contains(keyOf(i)), kept);
        if (kept)
            QCOMPARE(cache.value(keyOf(i)), pictureOf(i));
    }
}

void tst_ThumbCache::defaultCapacityIsAThousand()
{
    ThumbCache cache;
    QCOMPARE(cache.capacity(), 1000);
    // Numbers 0 to 1000 are 1001 entries, one more than fits, so just number 0 goes.
    addRange(cache, 0, 1001);
    QCOMPARE(cache.count(), 1000);
    QVERIFY(!cache.contains(keyOf(0)));
    QVERIFY(cache.contains(keyOf(1)));
    QVERIFY(cache.contains(keyOf(1000)));
}

void tst_ThumbCache::droppedEntryIsMadeAgainAsNewest()
{
    ThumbCache cache(3);
    addRange(cache, 0, 4);
    QVERIFY(!cache.contains(keyOf(0)));

    // The cache holds 1, 2 and 3 here; adding 0 again pushes out 1 and leaves 2, 3, 0 from oldest
    // to newest.
    cache.add(keyOf(0), pictureOf(0));
    QCOMPARE(cache.count(), 3);
    QVERIFY(cache.contains(keyOf(0)));
    QVERIFY(!cache.contains(keyOf(1)));

    // Page 0 is now the newest, so two more additions leave it in place.
    addRange(cache, 4, 6);
    QVERIFY(cache.contains(keyOf(0)));
    QVERIFY(!cache.contains(keyOf(2)));
    QVERIFY(!cache.contains(keyOf(3)));
}

void tst_ThumbCache::addingHeldKeyReplacesAndRenews()
{
    ThumbCache cache(3);
    addRange(cache, 0, 3);
    // Number 99 stands for a new picture under the old key. The entry is replaced, not doubled,
    // and the order becomes 1, 2, 0.
    cache.add(keyOf(0), pictureOf(99));
    QCOMPARE(cache.count(), 3);
    QCOMPARE(cache.value(keyOf(0)), pictureOf(99));

    // Had the entry kept its old place, 0 would be dropped here instead of 1.
    cache.add(keyOf(3), pictureOf(3));
    QVERIFY(cache.contains(keyOf(0)));
    QVERIFY(!cache.contains(keyOf(1)));
}

void tst_ThumbCache::shrinkingDropsOldest()
{
    ThumbCache cache(5);
    addRange(cache, 0, 5);
    // The surplus goes at once, without waiting for the next addition: 0, 1 and 2 are dropped.
    cache.setCapacity(2);
    QCOMPARE(cache.count(), 2);
    QVERIFY(cache.contains(keyOf(3)));
    QVERIFY(cache.contains(keyOf(4)));
    QVERIFY(!cache.contains(keyOf(2)));
}

void tst_ThumbCache::clearEmpties()
{
    ThumbCache cache(5);
    addRange(cache, 0, 5);
    cache.clear();
    QCOMPARE(cache.count(), 0);
    QVERIFY(!cache.contains(keyOf(4)));
    // Six additions after the clearing leave five, so the capacity outlives clear.
    addRange(cache, 10, 16);
    QCOMPARE(cache.count(), 5);
}

void tst_ThumbCache::missingKeyGivesNullPicture()
{
    ThumbCache cache(2);
    cache.add(keyOf(1), pictureOf(1));
    QVERIFY(cache.value(keyOf(2)).isNull());
    // A page that could not be decoded is remembered as a null picture.
    cache.add(keyOf(2), QImage());
    // value gives a null picture in both cases; contains is what tells a failed page from one not
    // yet tried.
    QVERIFY(cache.contains(keyOf(2)));
    QVERIFY(cache.value(keyOf(2)).isNull());
}

QTEST_GUILESS_MAIN(tst_ThumbCache)
#include "tst_ThumbCache.moc"
