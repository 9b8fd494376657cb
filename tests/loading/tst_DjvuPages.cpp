/*
 * Checks that a DjVu book is listed, measured, drawn and matched to page file names correctly,
 * also when several threads draw at once, a page claims an absurd size, or the book is closed
 * mid-drawing. Setup generates a six-page book once, and the path, thread and close tests open it
 * by its path; the others open fixture files. Each test builds its own DjvuPages, so closing one
 * leaves the rest unaffected. Pictures are judged by their size and share of dark pixels, or
 * compared whole with ones drawn earlier on a single thread.
 */
#include "loading/DjvuPages.h"

#include "common/Error.h"

#include "support/DjvuFixtures.h"
#include "support/RealFixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <sys/resource.h>

using namespace strivela;

namespace {

// The share of a picture's pixels darker than below: mid-grey for ink at full size; nearly
// white for a thumbnail, where each line of text is shrunk into a grey stroke.
double darkShare(const QImage& picture, int below = 128)
{
    // One byte per pixel after this, so a row can be compared with the threshold byte by byte.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    qint64 dark = 0;
    for (int y = 0; y < grey.height(); ++y) {
        // Rows are fetched one at a time because QImage may pad each to a multiple of four bytes.
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            dark += row[x] < below;
    }
    // A null picture gives 0/0, which is NaN; it fails the callers' range checks, as a wrong
    // picture should.
    return double(dark) / (qint64(grey.width()) * grey.height());
}

// Linux reports this in KiB, as a high-water mark that never falls: a difference of two readings
// shows growth beyond the earlier peak, not current use.
qint64 peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

const QString sampleBook = QStringLiteral("djvu/bundled_6pages_djvu3spec_p5-10.djvu");

} // namespace

class TestDjvuPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pagesOfTheSampleBookAreListedAtOnce();
    void sampleBookPageIsDrawnAtTheSizeShown_data();
    void sampleBookPageIsDrawnAtTheSizeShown();
    void thumbnailIsDrawnSmallFromTheDocument();
    void onlyTheImportsPageFilesStandForPages_data();
    void onlyTheImportsPageFilesStandForPages();
    void drawingsOnSeveralThreadsMatchDrawingsOneByOne();
    void absurdPageSizeIsRefusedWithoutAllocatingIt();
    void closeEndsADrawingUnderWay();

private:
    QTemporaryDir m_tools;
    QString m_book;
};

void TestDjvuPages::initTestCase()
{
    // A failure here makes QTest skip the tests that follow, so they need not check the path
    // again.
    m_book = fixtures::makeBilevelBook(QDir(m_tools.path()), QStringLiteral("book.djvu"), 6);
    QVERIFY(!m_book.isEmpty());
}

void TestDjvuPages::pagesOfTheSampleBookAreListedAtOnce()
{
    REQUIRE_REAL_FIXTURES();
    DjvuPages pages(fixtures::realFixture(sampleBook), QStringLiteral("/tmp/work"));
    QCOMPARE(pages.pageCount(), 6);
    QCOMPARE(pages.pageFileNames().first(), QStringLiteral("00001.png"));
    QCOMPARE(pages.pageFileNames().last(), QStringLiteral("00006.png"));
    // Every page's size is known without drawing it: the layout of any page can be had at once.
    for (int page = 0; page < pages.pageCount(); ++page)
        QCOMPARE(pages.pageSize(page), QSize(2539, 3295));
}

void TestDjvuPages::sampleBookPageIsDrawnAtTheSizeShown_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("size");
    // The sizes keep the page's 2539 x 3295 aspect: 2539 * 1080 / 3295 is 832.2, and 3295 * 1200 /
    // 2539 is 1557.3.
    QTest::newRow("first page fitted to a 1080 screen") << 0 << QSize(832, 1080);
    QTest::newRow("last page to the width of a window") << 5 << QSize(1200, 1557);
    // A default QSize is invalid (-1 x -1) and asks for the page's own size.
    QTest::newRow("own size") << 2 << QSize();
}

void TestDjvuPages::sampleBookPageIsDrawnAtTheSizeShown()
{
    QFETCH(int, page);
    QFETCH(QSize, size);
    REQUIRE_REAL_FIXTURES();
    DjvuPages pages(fixtures::realFixture(sampleBook), QStringLiteral("/tmp/work"));
    const QImage picture = pages.renderAt(page, size);
    QCOMPARE(picture.size(), size.isValid() ? size : QSize(2539, 3295));
    // Printed text on white paper: mostly light, with ink on it.
    const double dark = darkShare(picture);
    // A blank sheet (0) and a solid black one (1) both fall outside these bounds.
    QVERIFY2(dark > 0.005 && dark < 0.3, qPrintable(QString::number(dark)));
}

void TestDjvuPages::thumbnailIsDrawnSmallFromTheDocument()
{
    REQUIRE_REAL_FIXTURES();
    DjvuPages pages(fixtures::realFixture(sampleBook), QStringLiteral("/tmp/work"));
    // Width is the limit here: 76 across gives 3295 * 76 / 2539 = 98.6 down, expected as 98, while
    // filling 120 down would need about 92 across.
    const QImage thumbnail = pages.renderThumbnail(1, QSize(76, 120));
    // The page's aspect, within the strip's box.
    QCOMPARE(thumbnail.size(), QSize(76, 98));
    const double dark = darkShare(thumbnail, 240);
    QVERIFY2(dark > 0.02 && dark < 0.8, qPrintable(QString::number(dark)));
}

void TestDjvuPages::onlyTheImportsPageFilesStandForPages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("page");
    // File names count from 1 in five digits and pages from 0, so 00003.png is page 2; -1 means
    // the path stands for no page.
    QTest::newRow("first") << "/tmp/work/00001.png" << 0;
    QTest::newRow("last") << "/tmp/work/00006.png" << 5;
    QTest::newRow("folder written with a slash") << "/tmp/work//00003.png" << 2;
    QTest::newRow("past the last page") << "/tmp/work/00007.png" << -1;
    QTest::newRow("page 0") << "/tmp/work/00000.png" << -1;
    QTest::newRow("another folder") << "/tmp/other/00001.png" << -1;
    QTest::newRow("a folder inside") << "/tmp/work/sub/00001.png" << -1;
    QTest::newRow("unpadded name") << "/tmp/work/1.png" << -1;
    QTest::newRow("another ending") << "/tmp/work/00001.jpg" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestDjvuPages::onlyTheImportsPageFilesStandForPages()
{
    QFETCH(QString, path);
    QFETCH(int, page);
    // The work folder ends in a slash here, unlike in the other tests, and the rows must match all
    // the same.
    DjvuPages pages(m_book, QStringLiteral("/tmp/work/"));
    QCOMPARE(pages.pageOf(path), page);
}

void TestDjvuPages::drawingsOnSeveralThreadsMatchDrawingsOneByOne()
{
    DjvuPages pages(m_book, QStringLiteral("/tmp/work"));
    const QSize size(425, 550);
    // Drawn before any thread starts, these are the reference pictures.
    std::vector<QImage> alone;
    for (int page = 0; page < pages.pageCount(); ++page)
        alone.push_back(pages.renderAt(page, size));
    // Each page is drawn three times at once from its own thread, as the page box, the page
    // ahead and the strip do.
    std::vector<QImage> together(size_t(pages.pageCount()) * 3);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < together.size(); ++i) {
        // The index is captured by value because the loop changes it while earlier threads still
        // run.
        threads.emplace_back([&, i] {
            // An exception leaving a thread's function would terminate the whole program, so it is
            // counted here and checked after the joins.
            try {
                // Slots 1, 7 and 13 all draw page 1; the comparison below uses the same remainder
                // to find the reference.
                together[i] = pages.renderAt(int(i) % pages.pageCount(), size);
            } catch (const Error&) {
                ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(failures.load(), 0);
    for (size_t i = 0; i < together.size(); ++i)
        QCOMPARE(together[i], alone[i % alone.size()]);
    // The pages differ, so a mix-up between threads would have shown.
    QVERIFY(alone[0] != alone[1]);
}

void TestDjvuPages::absurdPageSizeIsRefusedWithoutAllocatingIt()
{
    REQUIRE_REAL_FIXTURES();
    // Read before the book is opened, so that memory taken by opening counts too. The limit at the
    // end, 64 * 1024 KiB, is 64 MiB.
    const qint64 before = peakResidentKiB();
    DjvuPages pages(fixtures::realFixture(QStringLiteral("djvu/damaged_huge_dimensions.djvu")),
                    QStringLiteral("/tmp/work"));
    QCOMPARE(pages.pageCount(), 1);
    // True only for an Error with both the right number and the right text; a call that returns
    // normally counts as not refused.
    const auto refused = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const Error& e) {
            return e.number == EFBIG && e.description.contains(QStringLiteral("немыслимый размер"));
        }
        return false;
    };
    // Asking the size, drawing to a box, drawing at own size and making a thumbnail are tried in
    // turn: a small requested size must not get round the refusal.
    QVERIFY(refused([&] { pages.pageSize(0); }));
    QVERIFY(refused([&] { pages.renderAt(0, QSize(800, 800)); }));
    QVERIFY(refused([&] { pages.renderAt(0, QSize()); }));
    QVERIFY(refused([&] { pages.renderThumbnail(0, QSize(76, 120)); }));
    // 65535 x 65535 grey pixels would be 4 GiB.
    QVERIFY2(peakResidentKiB() - before < 64 * 1024, qPrintable(QString::number(peakResidentKiB() - before)));
}

void TestDjvuPages::closeEndsADrawingUnderWay()
{
    auto pages = std::make_shared<DjvuPages>(m_book, QStringLiteral("/tmp/work"));
    // Atomic because the test thread polls it while the drawing thread counts; endedWith can be a
    // plain int, as it is read only after the join.
    std::atomic<int> drawn{0};
    int endedWith = 0;
    std::thread drawing([&] {
        // Draws until the book is closed; only the close ends this loop.
        for (;;) {
            try {
                pages->renderAt(drawn % pages->pageCount(), QSize(850, 1100));
                // Reached only when a drawing succeeds, so the count also moves on to the next
                // page, wrapping from 5 to 0.
                ++drawn;
            } catch (const Error& e) {
                endedWith = e.number;
                return;
            }
        }
    });
    // Closing waits for one finished drawing, which proves that the loop was running and not
    // refused from the start.
    QTRY_VERIFY(drawn.load() > 0);
    // Must come before the join, which would otherwise wait for a loop that nothing ends.
    pages->close();
    drawing.join();
    QCOMPARE(endedWith, ECANCELED);
    // The book stays closed: later drawings are refused as cancelled too.
    int thumbnailEndedWith = 0;
    // If nothing is thrown the number stays 0 and the comparison below fails.
    try {
        pages->renderThumbnail(0, QSize(76, 120));
    } catch (const Error& e) {
        thumbnailEndedWith = e.number;
    }
    QCOMPARE(thumbnailEndedWith, ECANCELED);
}

QTEST_GUILESS_MAIN(TestDjvuPages)
#include "tst_DjvuPages.moc"
