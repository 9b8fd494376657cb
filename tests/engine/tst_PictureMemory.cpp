// Page pictures live in blocks of their own: they hold the picture as QImage lays it out, every
// row apart from the others, copies do not share changes, and each block is given back when its
// last picture goes.
#include "engine/PictureMemory.h"
#include "support/PeakMemory.h"

#include <QTest>

#include <cstring>

using namespace strivela;

class tst_PictureMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void holdsThePictureAsQImageLaysItOut_data();
    void holdsThePictureAsQImageLaysItOut();
    void copyChangedLeavesTheOriginal();
    void blocksAreGivenBack();
    void pictureTooLargeIsNull();
};

void tst_PictureMemory::holdsThePictureAsQImageLaysItOut_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("small, three bytes a pixel") << 33 << 20 << QImage::Format_RGB888;
    QTest::newRow("page, three bytes a pixel, rows padded") << 1761 << 2642 << QImage::Format_RGB888;
    QTest::newRow("page, words") << 1763 << 2644 << QImage::Format_RGB32;
    QTest::newRow("page with alpha") << 1200 << 1800 << QImage::Format_ARGB32;
    QTest::newRow("exactly one huge page") << 512 << 1024 << QImage::Format_RGB32;
}

void tst_PictureMemory::holdsThePictureAsQImageLaysItOut()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QImage::Format, format);
    QImage image = PictureMemory::newImage(width, height, format);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(width, height));
    QCOMPARE(image.format(), format);
    QCOMPARE(image.bytesPerLine(), QImage(width, height, format).bytesPerLine());
    // Every byte of every row is there and belongs to that row alone.
    const qsizetype rowBytes = qsizetype(width) * image.depth() / 8;
    for (int y = 0; y < height; ++y)
        std::memset(image.scanLine(y), y % 251, size_t(rowBytes));
    for (int y = 0; y < height; ++y) {
        const uchar* row = image.constScanLine(y);
        QCOMPARE(int(row[0]), y % 251);
        QCOMPARE(int(row[rowBytes - 1]), y % 251);
    }
    image.setPixelColor(width - 1, height - 1, QColor(10, 20, 30));
    QCOMPARE(image.pixelColor(width - 1, height - 1), QColor(10, 20, 30));
}

void tst_PictureMemory::copyChangedLeavesTheOriginal()
{
    QImage original = PictureMemory::newImage(1500, 1500, QImage::Format_RGB32);
    QVERIFY(!original.isNull());
    original.fill(Qt::red);
    QImage copy = original;
    copy.fill(Qt::blue);
    QCOMPARE(original.pixelColor(700, 700), QColor(Qt::red));
    QCOMPARE(copy.pixelColor(700, 700), QColor(Qt::blue));
    // The original outlives its first holder.
    const QImage kept = original;
    original = QImage();
    QCOMPARE(kept.pixelColor(1499, 1499), QColor(Qt::red));
}

// Forty pages of 32 MiB each, written whole and dropped: a block kept after its picture went
// would leave the process holding over a GiB.
void tst_PictureMemory::blocksAreGivenBack()
{
    const qint64 before = fixtures::PeakMemory::kib("VmRSS:");
    QVERIFY(before > 0);
    for (int i = 0; i < 40; ++i) {
        QImage page = PictureMemory::newImage(2048, 4096, QImage::Format_RGB32);
        QVERIFY(!page.isNull());
        page.fill(QColor(i, i, i));
        QCOMPARE(page.pixelColor(2047, 4095), QColor(i, i, i));
    }
    const qint64 grown = fixtures::PeakMemory::kib("VmRSS:") - before;
    QVERIFY2(grown < 64 * 1024, qPrintable(QString::number(grown)));
}

void tst_PictureMemory::pictureTooLargeIsNull()
{
    QVERIFY(PictureMemory::newImage(100000, 100000, QImage::Format_RGB32).isNull());
    QVERIFY(PictureMemory::newImage(0, 100, QImage::Format_RGB888).isNull());
}

QTEST_MAIN(tst_PictureMemory)
#include "tst_PictureMemory.moc"
