#include "decoder/PageDecoder.h"
#include "engine/ImageEngine.h"
#include "thumbs/ThumbnailFeed.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace strivela;

// The strip's requests as the decoder sees them: asked for in the order the slots stand, and
// safe to drop after the decoder is gone, as the main window ends.
class tst_ThumbnailFeed : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void thumbnailsComeTopSlotFirst();
    void outlivesItsDecoder();
    void holdWithdrawsWhatWasAskedFor();

private:
    QVector<ThumbnailFeed::Wish> wishes(int count) const;

    QTemporaryDir m_dir;
};

void tst_ThumbnailFeed::initTestCase()
{
    initImageEngine("tst_ThumbnailFeed");
    QVERIFY(m_dir.isValid());
    for (int i = 0; i < 5; ++i) {
        QImage page(QSize(200, 300), QImage::Format_RGB32);
        page.fill(QColor::fromHsv(i * 60, 200, 200));
        QVERIFY(page.save(m_dir.filePath(QStringLiteral("%1.png").arg(i))));
    }
}

QVector<ThumbnailFeed::Wish> tst_ThumbnailFeed::wishes(int count) const
{
    QVector<ThumbnailFeed::Wish> out;
    for (int i = 0; i < count; ++i) {
        DecodeKey key;
        key.kind = DecodeKind::Thumbnail;
        key.page = i;
        key.file = m_dir.filePath(QStringLiteral("%1.png").arg(i));
        key.drawnSize = QSize(76, 120);
        out.push_back({key.file, key});
    }
    return out;
}

void tst_ThumbnailFeed::thumbnailsComeTopSlotFirst()
{
    PageDecoder decoder;
    ThumbnailFeed feed(decoder);
    QSignalSpy made(&feed, &ThumbnailFeed::thumbnailMade);
    decoder.hold();
    const QVector<ThumbnailFeed::Wish> slots = wishes(5);
    feed.want(slots);
    QCOMPARE(decoder.queuedCount(), 5);
    decoder.resume();
    QTRY_COMPARE(made.count(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(made.at(i).at(0).toString(), slots.at(i).file);
        const QImage picture = made.at(i).at(1).value<QImage>();
        QCOMPARE(picture.size(), QSize(76, 114));
        QCOMPARE(picture.pixelColor(38, 57).rgb(), QColor::fromHsv(i * 60, 200, 200).rgb());
    }
    QVERIFY(!feed.isPending());
    // Kept by the strip, so the same slots again ask for nothing.
    feed.want(slots);
    QCOMPARE(decoder.queuedCount(), 0);
    QCOMPARE(decoder.decodesRun(), 5);
}

// The page the reader asked for is decoded alone: the thumbnails asked for before it wait for
// its drawing, and then come all the same.
void tst_ThumbnailFeed::holdWithdrawsWhatWasAskedFor()
{
    PageDecoder decoder;
    ThumbnailFeed feed(decoder);
    QSignalSpy made(&feed, &ThumbnailFeed::thumbnailMade);
    decoder.hold();
    feed.want(wishes(4));
    QCOMPARE(decoder.queuedCount(), 4);
    feed.hold();
    QCOMPARE(decoder.queuedCount(), 0);
    decoder.resume();
    QVERIFY(feed.isPending());
    feed.release();
    QTRY_COMPARE(made.count(), 4);
    QCOMPARE(decoder.decodesRun(), 4);
    QVERIFY(!feed.isPending());
}

// Regression: the main window's decoder is a member, destroyed before the window's child
// widgets, so the strip's feed still had requests to forget with a decoder that was gone.
void tst_ThumbnailFeed::outlivesItsDecoder()
{
    auto decoder = std::make_unique<PageDecoder>();
    ThumbnailFeed feed(*decoder);
    decoder->hold();
    feed.want(wishes(3));
    QVERIFY(feed.isPending());
    decoder.reset();
    feed.clear();
    QVERIFY(!feed.isPending());
}

QTEST_GUILESS_MAIN(tst_ThumbnailFeed)
#include "tst_ThumbnailFeed.moc"
