/*
 * Checks the background decoding of pages: the order in which queued work runs, what is dropped
 * from the queue, and which pictures are kept within a byte bound. Many tests hold the decoder,
 * queue requests or jobs, resume it, and then wait in the event loop, through which results
 * arrive. Decodes report through the decoded signal; other jobs are plain functions sharing the
 * queue. WholePage builds on the same decoder to run a chain of changes on one full page. The page
 * files come from initTestCase, which has to run before the tests that use them.
 */
#include "decoder/PageDecoder.h"
#include "decoder/PageSizeReader.h"
#include "decoder/WholePage.h"
#include "engine/ImageEngine.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <new>

using strivela::DecodeKey;
using strivela::DecodeResult;
using strivela::Error;
using strivela::ImageEngine;
using strivela::WholePage;
using strivela::PageDecoder;
using Priority = strivela::PageDecoder::Priority;

Q_DECLARE_METATYPE(Priority)

namespace {

// The value as four bytes, highest first, as PNG stores its numbers: 1000000 is 0x000F4240 and
// gives 00 0F 42 40. Starting from a QByteArray makes each + append a byte; between chars alone it
// would add numbers.
QByteArray be32(quint32 value)
{
    return QByteArray(1, char(value >> 24)) + char(value >> 16) + char(value >> 8) + char(value);
}

// A PNG of one colour, size pixels, at path.
QString writePage(const QString& path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path);
    return path;
}

// Collects the results the decoder hands over, in the order it hands them.
struct Results {
    // The decoder is also the context of the connection, so the handler runs in the thread the
    // decoder lives in and the list needs no lock.
    explicit Results(PageDecoder& decoder)
    {
        QObject::connect(&decoder, &PageDecoder::decoded, &decoder, [this](const DecodeResult& r) { list << r; });
    }
    QVector<DecodeResult> list;
    // Page numbers in the order of arrival. That is the order of decoding only while the decoder
    // has a single thread, so tests that compare the order set the thread count to 1.
    QVector<int> pages() const
    {
        QVector<int> out;
        for (const DecodeResult& r : list)
            out << r.key.page;
        return out;
    }
};

} // namespace

// The tests share the page files, but each makes its own decoder, so counters and cache start from
// nothing every time.
class tst_PageDecoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void decodesTheOnlyPageAtItsDrawnSize();
    void decodesOnlyThePartAsked();
    void prioritiesOrderTheQueue();
    void staleWorkIsDroppedUnread();
    void pagesFarAwayAreDroppedFromTheQueue();
    void theByteBoundHolds();
    void whatIsOnScreenIsEvictedLast();
    void aPictureLargerThanTheBoundIsHandedOverNotKept();
    void thumbnailsAreTheStripsToForget();
    void aBrokenFileYieldsAnErrorResult_data();
    void aBrokenFileYieldsAnErrorResult();
    void hugePagesAreDecodedInParts_data();
    void hugePagesAreDecodedInParts();
    void partsAreTilesMeetingTheView_data();
    void partsAreTilesMeetingTheView();
    void headerSizesComeInBatchesNearestFirst();
    void jobsQueueAmongDecodesByPriority();
    void jobsOutliveSupersedeAndRunOnePageJobAtATime();
    void wholePageWorkRunsInOrderOnTheChangedPage();
    void wholePageWorkOfAPageLeftIsDropped();
    void wholePageFailuresAreReported_data();
    void wholePageFailuresAreReported();

private:
    QString page(int n) const { return m_pages.at(n); }
    // A request for the whole of page n, as the empty rectangle names no part. The default size is
    // a tenth of the 200 x 300 page and takes 20 * 30 * 4 = 2400 bytes decoded, the unit of the
    // cache tests. n must be 0 to 7.
    DecodeKey key(int n, QSize drawn = QSize(20, 30)) const { return DecodeKey{n, page(n), drawn, QRect(), {}}; }

    QTemporaryDir m_dir;
    QStringList m_pages;
};

// Qt Test runs this before the other tests. Hues step by 40 from 0 to 280, below the limit of 360,
// so each page has a colour of its own and a picture can be traced back to its page.
void tst_PageDecoder::initTestCase()
{
    strivela::initImageEngine("tst_PageDecoder");
    QVERIFY(m_dir.isValid());
    for (int n = 0; n < 8; ++n)
        m_pages << writePage(m_dir.filePath(QStringLiteral("p%1.png").arg(n)), QSize(200, 300),
                             QColor::fromHsv(n * 40, 200, 200));
}

void tst_PageDecoder::decodesTheOnlyPageAtItsDrawnSize()
{
    PageDecoder decoder;
    QSignalSpy spy(&decoder, &PageDecoder::decoded);
    // The spy is connected before the request, so the result cannot be missed.
    decoder.request(key(0, QSize(60, 90)), Priority::Shown);
    QVERIFY(spy.wait());
    const auto result = spy.at(0).at(0).value<DecodeResult>();
    QVERIFY(result.ok());
    QCOMPARE(result.image.size(), QSize(60, 90));
    QCOMPARE(result.sourceSize, QSize(200, 300));
    QCOMPARE(result.image.pixelColor(30, 45).rgb(), QColor::fromHsv(0, 200, 200).rgb());
    // Kept: asked again, it is not decoded again.
    QCOMPARE(decoder.cached(key(0, QSize(60, 90))).size(), QSize(60, 90));
    decoder.request(key(0, QSize(60, 90)), Priority::Shown);
    QCOMPARE(decoder.queuedCount(), 0);
    // The count stays at 1, which shows that the second request was answered from the cache and
    // did not merely finish quickly.
    QCOMPARE(decoder.decodesRun(), 1);
}

void tst_PageDecoder::decodesOnlyThePartAsked()
{
    PageDecoder decoder;
    QSignalSpy spy(&decoder, &PageDecoder::decoded);
    // The page is drawn at twice its size and the rectangle is in those drawn pixels, so the
    // picture measures 50 x 40 whatever the size of the file.
    decoder.request(DecodeKey{1, page(1), QSize(400, 600), QRect(100, 200, 50, 40), {}}, Priority::Shown);
    QVERIFY(spy.wait());
    const auto result = spy.at(0).at(0).value<DecodeResult>();
    QVERIFY(result.ok());
    QCOMPARE(result.image.size(), QSize(50, 40));
}

void tst_PageDecoder::prioritiesOrderTheQueue()
{
    PageDecoder decoder;
    // With one thread, results arrive in the order the requests were started; hold() keeps the
    // first one from starting before the others are queued.
    decoder.setThreadCount(1);
    Results results(decoder);
    decoder.hold();
    decoder.request(key(0), Priority::Rest);
    decoder.request(key(1), Priority::ReadAhead);
    decoder.request(key(2), Priority::Shown);
    decoder.request(key(3), Priority::VisibleThumbnail);
    decoder.request(key(4), Priority::Final);
    decoder.request(key(5), Priority::ReadAhead);
    // Asked again more urgently, a queued request moves up; within a priority, first asked goes first.
    decoder.request(key(0), Priority::Final);
    decoder.resume();
    QTRY_COMPARE(results.list.size(), 6);
    // Seven calls make six results, since page 0 is moved and not added twice. Shown gives 2,
    // Final 0 and 4, ReadAhead 1 and 5, VisibleThumbnail 3. Page 0 precedes 4 although it became
    // Final later, because it was first asked for earlier.
    QCOMPARE(results.pages(), (QVector<int>{2, 0, 4, 1, 5, 3}));
}

void tst_PageDecoder::staleWorkIsDroppedUnread()
{
    PageDecoder decoder;
    Results results(decoder);
    decoder.hold();
    decoder.request(key(0), Priority::Shown);
    decoder.request(key(1), Priority::ReadAhead);
    // Drops what is queued so far whatever its priority, so even the Shown request goes. Page 2 is
    // asked for afterwards and stays.
    decoder.supersede();
    decoder.request(key(2), Priority::ReadAhead);
    decoder.resume();
    QTRY_COMPARE(results.list.size(), 1);
    QCOMPARE(results.pages(), QVector<int>{2});
    QCOMPARE(decoder.queuedCount(), 0);
    QCOMPARE(decoder.runningCount(), 0);
    QCOMPARE(decoder.decodesRun(), 1);
}

void tst_PageDecoder::pagesFarAwayAreDroppedFromTheQueue()
{
    PageDecoder decoder;
    Results results(decoder);
    decoder.hold();
    for (int n = 0; n < 8; ++n)
        decoder.request(key(n), Priority::ReadAhead);
    // Both ends of the range are kept, so 3 and 4 remain of eight. The queue shrinks at once,
    // while the decoder is still held.
    decoder.cancelOutside(3, 4);
    QCOMPARE(decoder.queuedCount(), 2);
    decoder.resume();
    QTRY_COMPARE(results.list.size(), 2);
    QCOMPARE(decoder.decodesRun(), 2);
    // The thread count is left at its default here, so the two may arrive in either order.
    QVERIFY(results.pages().contains(3) && results.pages().contains(4));
}

void tst_PageDecoder::theByteBoundHolds()
{
    PageDecoder decoder;
    decoder.setThreadCount(1);
    const qint64 pageBytes = 20 * 30 * 4;
    decoder.setByteBound(3 * pageBytes);
    Results results(decoder);
    for (int n = 0; n < 8; ++n) {
        decoder.request(key(n), Priority::Shown);
        // Waiting for each result before the next request makes the order of use the page order,
        // and the bound is tested after each addition.
        QTRY_COMPARE(results.list.size(), n + 1);
        QVERIFY(decoder.cachedBytes() <= decoder.byteBound());
    }
    QCOMPARE(decoder.cachedCount(), 3);
    // Least recently used went first: the last three are kept.
    for (int n = 0; n < 8; ++n)
        QCOMPARE(decoder.isCached(key(n)), n >= 5);
    // A lower bound evicts at once.
    decoder.setByteBound(pageBytes);
    QCOMPARE(decoder.cachedCount(), 1);
    QVERIFY(decoder.isCached(key(7)));
}

void tst_PageDecoder::whatIsOnScreenIsEvictedLast()
{
    PageDecoder decoder;
    decoder.setThreadCount(1);
    decoder.setByteBound(2 * 20 * 30 * 4);
    Results results(decoder);
    decoder.request(key(0), Priority::Shown);
    QTRY_COMPARE(results.list.size(), 1);
    // Page 0 is marked once it is in the cache. There is room for two, so page 2 pushes out page 1
    // although page 0 is older, and after page 4 the cache holds 0 and 4.
    decoder.setOnScreen({key(0)});
    for (int n = 1; n < 5; ++n) {
        decoder.request(key(n), Priority::ReadAhead);
        QTRY_COMPARE(results.list.size(), n + 1);
    }
    QVERIFY(decoder.isCached(key(0)));
    QVERIFY(decoder.isCached(key(4)));
    QCOMPARE(decoder.cachedCount(), 2);
}

void tst_PageDecoder::aPictureLargerThanTheBoundIsHandedOverNotKept()
{
    PageDecoder decoder;
    decoder.setByteBound(1000);
    QSignalSpy spy(&decoder, &PageDecoder::decoded);
    // 100 * 150 * 4 = 60000 bytes against a bound of 1000. The receiver still gets its picture,
    // and the cache must not go over its bound to keep it.
    decoder.request(key(0, QSize(100, 150)), Priority::Shown);
    QVERIFY(spy.wait());
    QCOMPARE(spy.at(0).at(0).value<DecodeResult>().image.size(), QSize(100, 150));
    QCOMPARE(decoder.cachedBytes(), 0);
}

// The strip's thumbnails are its own to forget: the pages' newer wishes leave them queued, and
// they are handed over and never kept, so that they take no room from the pages.
void tst_PageDecoder::thumbnailsAreTheStripsToForget()
{
    PageDecoder decoder;
    Results results(decoder);
    decoder.hold();
    DecodeKey thumbnail = key(3, QSize(76, 120));
    // The kind is part of the key. Without it the request below, for the same page and size, would
    // be taken for this one and the queue would hold one entry.
    thumbnail.kind = strivela::DecodeKind::Thumbnail;
    decoder.request(thumbnail, Priority::VisibleThumbnail);
    // The page itself at the same size is another picture, and a page's wish.
    decoder.request(key(3, QSize(76, 120)), Priority::ReadAhead);
    QCOMPARE(decoder.queuedCount(), 2);
    decoder.supersede();
    // Page 3 lies outside 0 to 1, so a page's request would be dropped here. The thumbnail has to
    // survive this call as well as the ones before and after it.
    decoder.cancelOutside(0, 1);
    decoder.clear();
    QCOMPARE(decoder.queuedCount(), 1);
    decoder.resume();
    QTRY_COMPARE(results.list.size(), 1);
    const DecodeResult made = results.list.first();
    QVERIFY(made.ok());
    QCOMPARE(made.key, thumbnail);
    // The size asked for is a box the page is fitted into: the width allows a scale of 0.38 and
    // the height 0.4, so the smaller gives 76 x 114.
    QCOMPARE(made.image.size(), QSize(76, 114));
    QCOMPARE(made.image.pixelColor(38, 57).rgb(), QColor::fromHsv(3 * 40, 200, 200).rgb());
    QVERIFY(!decoder.isCached(thumbnail));
    QCOMPARE(decoder.cachedBytes(), 0);

    decoder.hold();
    decoder.request(thumbnail, Priority::VisibleThumbnail);
    QVERIFY(decoder.isUnderWay(thumbnail));
    // Unlike the calls above, this one names the thumbnail itself and does take it out of the
    // queue.
    decoder.forget(thumbnail);
    QVERIFY(!decoder.isUnderWay(thumbnail));
    QCOMPARE(decoder.queuedCount(), 0);
}

void tst_PageDecoder::aBrokenFileYieldsAnErrorResult_data()
{
    QTest::addColumn<QByteArray>("content");   // empty: no file at all
    QFile whole(page(0));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    // The last row rebuilds the first 33 bytes, the 8 of the signature and the 25 of the IHDR
    // chunk, around a huge size and takes the rest from this file. Its literals hold zero bytes,
    // so their lengths, 16 and 5, are given explicitly.
    const QByteArray png = whole.readAll();
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a picture") << QByteArray("this is no picture at all, only text");
    QTest::newRow("png cut short") << png.left(png.size() / 2);
    // 10^12 pixels declared: refused from the header, never allocated.
    QTest::newRow("png of a million by a million") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + be32(1000000)
                                                          + be32(1000000) + QByteArray("\x08\x02\0\0\0", 5)
                                                          + be32(0) + png.mid(33);
}

void tst_PageDecoder::aBrokenFileYieldsAnErrorResult()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("broken.png"));
    // The rows share one path, so the file of the row before must go first; otherwise the missing
    // file would be found.
    QFile::remove(path);
    if (!content.isEmpty()) {
        // Closed at the end of this block, which writes the content out before the decoder opens
        // the file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    PageDecoder decoder;
    QSignalSpy spy(&decoder, &PageDecoder::decoded);
    decoder.request(DecodeKey{0, path, QSize(200, 300), QRect(), {}}, Priority::Shown);
    QVERIFY(spy.wait());
    const auto result = spy.at(0).at(0).value<DecodeResult>();
    // A failure comes through the same signal as a picture, so a receiver has to look at ok()
    // before using the image.
    QVERIFY(!result.ok());
    QVERIFY(result.image.isNull());
    QVERIFY(!result.error->description.isEmpty());
    QCOMPARE(decoder.cachedCount(), 0);
}

void tst_PageDecoder::hugePagesAreDecodedInParts_data()
{
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<bool>("inParts");
    QTest::newRow("a page fitted to the screen") << QSize(1000, 1500) << QSize(1000, 800) << false;
    // Four screens are the last size decoded whole: 1000 * 3200 is exactly 4 * 800000 pixels, and
    // one more row tips it over.
    QTest::newRow("exactly four screens") << QSize(1000, 3200) << QSize(1000, 800) << false;
    QTest::newRow("just over four screens") << QSize(1000, 3201) << QSize(1000, 800) << true;
    QTest::newRow("an 800x50000 strip fitted to 1900") << QSize(1900, 118750) << QSize(1900, 1000) << true;
    QTest::newRow("a 12000x16000 page at 100 %") << QSize(12000, 16000) << QSize(1900, 1000) << true;
    // An empty viewport needs its own answer, as any page is larger than four times nothing.
    QTest::newRow("no viewport yet") << QSize(2, 2) << QSize(0, 0) << false;
}

void tst_PageDecoder::hugePagesAreDecodedInParts()
{
    QFETCH(QSize, drawn);
    QFETCH(QSize, viewport);
    QFETCH(bool, inParts);
    QCOMPARE(PageDecoder::decodesInParts(drawn, viewport), inParts);
}

void tst_PageDecoder::partsAreTilesMeetingTheView_data()
{
    using Rects = QVector<QRect>;
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<Rects>("parts");
    // Tiles are 100 x 100, so the columns of this page start at 0, 100 and 200, and the last is 50
    // wide. A view from y = 150 to 249 touches rows 1 and 2, which are listed from the top down.
    const QSize page(250, 1000);
    QTest::newRow("inside one tile") << page << QRect(10, 10, 50, 50) << Rects{QRect(0, 0, 100, 100)};
    QTest::newRow("across a row boundary") << page << QRect(0, 150, 100, 100)
                                           << Rects{QRect(0, 100, 100, 100), QRect(0, 200, 100, 100)};
    // The view runs to x = 309, past the page, yet the part ends at the page's edge, at x = 249.
    QTest::newRow("the last column is cut to the page") << page << QRect(210, 0, 100, 50) << Rects{QRect(200, 0, 50, 100)};
    QTest::newRow("above the page") << page << QRect(0, -300, 100, 200) << Rects{};
    QTest::newRow("the page's top edge seen") << page << QRect(0, -50, 100, 100) << Rects{QRect(0, 0, 100, 100)};
}

void tst_PageDecoder::partsAreTilesMeetingTheView()
{
    using Rects = QVector<QRect>;
    QFETCH(QSize, drawn);
    QFETCH(QRect, visible);
    QFETCH(Rects, parts);
    QCOMPARE(PageDecoder::partsMeeting(drawn, visible, QSize(100, 100)), parts);
}

void tst_PageDecoder::headerSizesComeInBatchesNearestFirst()
{
    strivela::PageSizeReader reader;
    QVector<strivela::PageSize> read;
    connect(&reader, &strivela::PageSizeReader::sizesRead, this,
            [&](const QVector<strivela::PageSize>& sizes) { read += sizes; });
    QVector<int> pages;
    QStringList files;
    for (int n = 0; n < 80; ++n) {
        pages << n;
        // Page 41 points to a file that does not exist. It is still reported, with an invalid
        // size, so the total stays 80 and a receiver can tell that the page was looked at.
        files << (n == 41 ? m_dir.filePath(QStringLiteral("none.png")) : page(n % 8));
    }
    // Reading spreads out from page 40, the next page before the previous one: 40, 41, 39. The
    // batches are joined in the order they come, so the list shows that order.
    reader.read(pages, files, 40);
    QTRY_VERIFY(!reader.isReading());
    QCOMPARE(read.size(), 80);
    QCOMPARE(read.first().page, 40);
    QCOMPARE(read.at(1).page, 41);
    QCOMPARE(read.at(2).page, 39);
    for (const strivela::PageSize& size : read)
        QCOMPARE(size.size, size.page == 41 ? QSize() : QSize(200, 300));
}

void tst_PageDecoder::jobsQueueAmongDecodesByPriority()
{
    PageDecoder decoder;
    decoder.setThreadCount(1);
    QStringList order;
    connect(&decoder, &PageDecoder::decoded, this,
            [&order](const DecodeResult& r) { order << QStringLiteral("decode %1").arg(r.key.page); });
    const auto job = [&order, this](const QString& name) {
        return [&order, name, this] {
            // The job runs on a worker thread, while the list belongs to the test's thread. The
            // append is therefore posted there and runs in its event loop.
            QMetaObject::invokeMethod(this, [&order, name] { order << name; }, Qt::QueuedConnection);
        };
    };
    decoder.hold();
    decoder.run(Priority::Rest, job(QStringLiteral("rest")));
    decoder.request(key(0), Priority::ReadAhead);
    decoder.run(Priority::VisibleThumbnail, job(QStringLiteral("thumbnail")));
    decoder.run(Priority::Shown, job(QStringLiteral("shown")));
    decoder.request(key(1), Priority::Final);
    // Held, nothing has started: a job is counted as it starts, apart from the decodes.
    QCOMPARE(decoder.jobsRun(), 0);
    decoder.resume();
    QTRY_COMPARE(order.size(), 5);
    // Jobs and decodes share one queue, so the order follows the priority alone: Shown, Final,
    // ReadAhead, VisibleThumbnail, Rest.
    QCOMPARE(order, (QStringList{"shown", "decode 1", "decode 0", "thumbnail", "rest"}));
    QCOMPARE(decoder.jobsRun(), 3);
    QCOMPARE(decoder.decodesRun(), 2);
}

void tst_PageDecoder::jobsOutliveSupersedeAndRunOnePageJobAtATime()
{
    PageDecoder decoder;
    decoder.setThreadCount(2);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> done{0};
    std::atomic<bool> thumbnailRan{false};
    // A plain bool is enough: the worker writes it before the atomic ++done, and the test reads it
    // after seeing the full count.
    bool thumbnailBeside = false;
    // The first page waits for the thumbnail, which only a second thread can run meanwhile.
    const auto firstPage = [&] {
        most = std::max(most.load(), ++running);
        // If the thumbnail never gets a thread beside this job, the wait ends after 5 seconds and
        // the test fails on thumbnailBeside instead of hanging.
        QDeadlineTimer deadline(5000);
        while (!thumbnailRan && !deadline.hasExpired())
            QThread::msleep(1);
        thumbnailBeside = thumbnailRan;
        --running;
        ++done;
    };
    const auto pageJob = [&] {
        most = std::max(most.load(), ++running);
        // Keeps the job running long enough for a second page job to overlap it, if the decoder
        // let one start.
        QThread::msleep(30);
        --running;
        ++done;
    };
    decoder.hold();
    decoder.run(Priority::Shown, firstPage);
    decoder.run(Priority::ReadAhead, pageJob);
    decoder.run(Priority::ReadAhead, pageJob);
    decoder.run(Priority::VisibleThumbnail, [&] {
        thumbnailRan = true;
        ++done;
    });
    // Thumbnails go one at a time as well: the second waits for the first, whatever thread is free.
    std::atomic<int> thumbnailsRunning{0};
    std::atomic<int> mostThumbnails{0};
    const auto thumbnail = [&] {
        mostThumbnails = std::max(mostThumbnails.load(), ++thumbnailsRunning);
        QThread::msleep(20);
        --thumbnailsRunning;
        ++done;
    };
    decoder.run(Priority::Rest, thumbnail);
    decoder.run(Priority::Rest, thumbnail);
    // Decodes go stale; jobs do not.
    decoder.supersede();
    decoder.clear();
    decoder.resume();
    // Three page jobs and three thumbnail jobs make 6. The limit of 10 seconds leaves room for the
    // 5 that the first page may spend waiting.
    QTRY_COMPARE_WITH_TIMEOUT(done.load(), 6, 10000);
    QCOMPARE(most.load(), 1);
    QCOMPARE(mostThumbnails.load(), 1);
    QVERIFY(thumbnailBeside);
    // A job raises done from inside itself, a moment before the decoder counts it as finished, so
    // this has to be waited for.
    QTRY_COMPARE(decoder.runningCount(), 0);
}

namespace {
// A page of 40 x 20 pixels, the left half black and the right half white.
ImageEngine halfBlackPage()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    ImageEngine page;
    page.LoadDrawn(image, image.size());
    return page;
}
} // namespace

void tst_PageDecoder::wholePageWorkRunsInOrderOnTheChangedPage()
{
    PageDecoder decoder;
    WholePage whole(decoder);
    std::atomic<int> reads{0};
    whole.setSource([&reads] {
        ++reads;
        return halfBlackPage();
    });
    QSignalSpy changed(&whole, &WholePage::changed);
    QStringList seen;
    // A turn, a flip, then a look at the result: each works on the one before's page.
    whole.run({[](ImageEngine& page) { page.Rotate(90, 0xFFFFFF); }, {}, true});
    whole.run({[](ImageEngine& page) { page.FlipVertical(); }, {}, true});
    QImage last;
    whole.run({[](ImageEngine&) {}, [&last](const ImageEngine& page) { last = page.toQImage(); }});
    QVERIFY(whole.isWorking());
    QTRY_VERIFY(!last.isNull());
    QCOMPARE(changed.count(), 2);
    // The source is read for the first entry, and the others work on the page already held.
    QCOMPARE(reads.load(), 1);
    QCOMPARE(last.size(), QSize(20, 40));
    // Turned left the black half is at the bottom; flipped it is at the top.
    QCOMPARE(qGray(last.pixel(10, 5)), 0);
    QCOMPARE(qGray(last.pixel(10, 35)), 255);
    QCOMPARE(whole.held().Width(), 20);
}

void tst_PageDecoder::wholePageWorkOfAPageLeftIsDropped()
{
    PageDecoder decoder;
    WholePage whole(decoder);
    whole.setSource([] {
        // Slows the reading down so that the next source is set while this page's work is still
        // under way.
        QThread::msleep(50);
        return halfBlackPage();
    });
    bool oldDone = false;
    whole.run({[](ImageEngine& page) { page.Rotate(90, 0xFFFFFF); }, [&oldDone](const ImageEngine&) { oldDone = true; },
               true});
    whole.run({[](ImageEngine&) {}, [&oldDone](const ImageEngine&) { oldDone = true; }});
    // The next page comes before the work on this one is done.
    whole.setSource([] { return halfBlackPage(); });
    int width = 0;
    whole.run({[](ImageEngine&) {}, [&width](const ImageEngine& page) { width = page.Width(); }});
    // A width of 40 shows that the turn queued for the old page was not applied to the new one,
    // which would then be 20 wide.
    QTRY_COMPARE(width, 40);
    QTRY_COMPARE(decoder.runningCount(), 0);
    // Delivers whatever the finished work may still have posted, so that a late callback of the
    // old page would show in oldDone.
    QCoreApplication::processEvents();
    QVERIFY(!oldDone);
    QCOMPARE(whole.held().Width(), 40);
}

void tst_PageDecoder::wholePageFailuresAreReported_data()
{
    QTest::addColumn<bool>("inReading");
    QTest::addColumn<bool>("outOfMemory");
    QTest::newRow("reading fails") << true << false;
    QTest::newRow("out of memory reading") << true << true;
    QTest::newRow("out of memory in the work") << false << true;
}

void tst_PageDecoder::wholePageFailuresAreReported()
{
    QFETCH(bool, inReading);
    QFETCH(bool, outOfMemory);
    PageDecoder decoder;
    WholePage whole(decoder);
    // One function serves both places of failure; the row decides whether the source or the work
    // calls it.
    const auto fail = [outOfMemory] {
        if (outOfMemory)
            throw std::bad_alloc();
        throw Error(ImageEngine::ErrorDecode, QStringLiteral("broken"));
    };
    whole.setSource([inReading, fail] {
        if (inReading)
            fail();
        return halfBlackPage();
    });
    QList<int> failures;
    connect(&whole, &WholePage::failed, this, [&failures](const Error& e) { failures << e.number; });
    bool done = false;
    whole.run({[inReading, fail](ImageEngine&) {
                   if (!inReading)
                       fail();
               },
               [&done](const ImageEngine&) { done = true; }, true});
    // Work after a failure is not done either: it would work on a page that is not what it was.
    whole.run({[](ImageEngine&) {}, [&done](const ImageEngine&) { done = true; }});
    QTRY_COMPARE(failures.size(), 1);
    // bad_alloc carries no error number of its own and is reported as ENOMEM, while an Error keeps
    // the number it was thrown with.
    QCOMPARE(failures.first(), outOfMemory ? ENOMEM : ImageEngine::ErrorDecode);
    QTRY_COMPARE(decoder.runningCount(), 0);
    QCoreApplication::processEvents();
    // Neither callback may have run: the first entry failed, and the second was dropped with it.
    // That is also why a single failure is reported for two entries.
    QVERIFY(!done);
    QVERIFY(!whole.isWorking());
    // The page is given up after a failure, as the work may have stopped halfway through changing
    // it.
    QVERIFY(!whole.isHeld());
}

// QImage needs no window system, so a QCoreApplication is enough; its event loop delivers the
// results.
QTEST_GUILESS_MAIN(tst_PageDecoder)
#include "tst_PageDecoder.moc"
