/*
 * Runs whole DjVu imports into temporary folders and judges them by the page files left on disk
 * and by the failure reported. importBook() does this for the tests: it starts the import, waits
 * in an event loop for its end, then lists the folder. File lists are compared whole with
 * pageNames(), which also catches leftovers under other names. Where pixels matter, the PNG is
 * compared with what DjvuDocument draws for the same page. A full disk and a lack of memory are
 * brought about by replacing DiskSpaceGuard's freeBytes, which the import calls as it goes.
 */
#include "loading/DjvuDocument.h"
#include "loading/DjvuImport.h"

#include "support/DjvuFixtures.h"
#include "support/RealFixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

using namespace strivela;

namespace {

// The file list comes from the folder itself, not from signals. The failures are counted, so one
// told twice shows; number and text are those of the last.
struct Outcome {
    QStringList files;
    int failures = 0;
    int failureNumber = 0;
    QString failureText;
};

// Runs an import to its end; cancelAfter > 0 cancels from the worker as that page is written.
Outcome importBook(const QString& book, const QString& folder, int cancelAfter = 0,
                   const DiskSpaceGuard& guard = DiskSpaceGuard::unlimited())
{
    DjvuImport import(guard);
    if (cancelAfter > 0) {
        // The import object lives in the test's thread, so by default the slot would wait for that
        // thread's event loop while the worker went on to further pages. Direct, it runs on the
        // worker inside the signal, and cancel() is called before the next page can start.
        QObject::connect(
            &import, &DjvuImport::pageWritten, &import,
            [&import, cancelAfter](int page, int) {
                if (page == cancelAfter)
                    import.cancel();
            },
            Qt::DirectConnection);
    }
    Outcome outcome;
    QObject::connect(&import, &DjvuImport::failed, [&outcome](int number, const QString& text) {
        ++outcome.failures;
        outcome.failureNumber = number;
        outcome.failureText = text;
    });
    // Made before start(), so that an early signal is counted. The wait below gives up after two
    // minutes with a warning only; the caller's checks then decide on what was written by then.
    QSignalSpy finished(&import, &DjvuImport::finished);
    import.start(book, folder);
    if (!finished.wait(120000))
        qWarning("the import did not finish");
    // Every file, so that a page left half-written under another name shows too.
    outcome.files = QDir(folder).entryList(QDir::Files, QDir::Name);
    return outcome;
}

// Bit depth and colour type from a PNG's header.
std::pair<int, int> pngDepthAndColour(const QString& file)
{
    // The eight-byte signature is followed by a length, the name IHDR at byte 12, width and
    // height, and then depth at 24 and colour type at 25, hence 26 bytes to read. A file that
    // cannot be read gives -1, -1, which no expected pair equals.
    QFile png(file);
    if (!png.open(QIODevice::ReadOnly))
        return {-1, -1};
    const QByteArray header = png.read(26);
    if (header.size() < 26 || !header.startsWith("\x89PNG") || header.mid(12, 4) != "IHDR")
        return {-1, -1};
    return {int(uchar(header.at(24))), int(uchar(header.at(25)))};
}

// A page file read back, in the layout of a rendering of its page: a one-bit page comes back
// from Qt with a palette.
QImage inLayoutOf(const QImage& page, const QImage& rendering)
{
    return page.convertToFormat(rendering.format());
}

// In page order, from 1. As the folder listing is sorted by name, a match for 12 pages also needs
// names that sort in page order, with page 10 after page 2.
QStringList pageNames(int count)
{
    QStringList names;
    for (int n = 1; n <= count; ++n)
        names << DjvuImport::pageFileName(n);
    return names;
}

} // namespace

class TestDjvuImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void renderSizeCapsTheResolution_data();
    void renderSizeCapsTheResolution();
    void realBooksGiveOnePageFileEach_data();
    void realBooksGiveOnePageFileEach();
    void pagesKeepTheirColourDepth_data();
    void pagesKeepTheirColourDepth();
    void textPagesAtThreeHundredDpiTakeUnderOneMegabyte_data();
    void textPagesAtThreeHundredDpiTakeUnderOneMegabyte();
    void madeBookGivesItsPagesAtCappedResolution();
    void cancelAfterSecondPageKeepsTwoPages_data();
    void cancelAfterSecondPageKeepsTwoPages();
    void damagedRealSamplesEndWithAMessageOrNoPages_data();
    void damagedRealSamplesEndWithAMessageOrNoPages();
    void badFilesEndWithAMessage_data();
    void badFilesEndWithAMessage();
    void indirectBookWithMissingFilesKeepsWhatRenders();
    void fullDiskStopsWithThePagesWritten();
    void outOfMemoryStopsWithThePagesWritten();
};

void TestDjvuImport::renderSizeCapsTheResolution_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("expected");
    // A resolution below 300 is not raised: the cap only reduces.
    QTest::newRow("100 dpi as it is") << 181 << 240 << 100 << QSize(181, 240);
    QTest::newRow("300 dpi as it is") << 2550 << 3300 << 300 << QSize(2550, 3300);
    QTest::newRow("600 dpi halved") << 5100 << 6600 << 600 << QSize(2550, 3300);
    // 1001 x 300 / 400 is 750.75 and goes up to 751; 1399 x 300 / 400 is 1049.25 and goes down to
    // 1049.
    QTest::newRow("400 dpi rounded") << 1001 << 1399 << 400 << QSize(751, 1049);
    // A resolution of 0 must not become a divisor; the size stays as it is.
    QTest::newRow("no resolution taken as is") << 640 << 480 << 0 << QSize(640, 480);
    // One side of zero or below makes the whole result the invalid QSize().
    QTest::newRow("zero width") << 0 << 480 << 300 << QSize();
    QTest::newRow("negative height") << 640 << -1 << 300 << QSize();
}

void TestDjvuImport::renderSizeCapsTheResolution()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, dpi);
    QFETCH(QSize, expected);
    QCOMPARE(DjvuDocument::renderSize(width, height, dpi), expected);
}

void TestDjvuImport::realBooksGiveOnePageFileEach_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<int>("pages");
    QTest::newRow("1 page 600 dpi") << "djvu/bundled_1page_cyrillic_ids_600dpi.djvu" << 1;
    QTest::newRow("2 pages bilevel") << "djvu/bundled_2pages_bilevel_cable_1973.djvu" << 2;
    QTest::newRow("2 pages photo") << "djvu/bundled_2pages_boy_chicken.djvu" << 2;
    QTest::newRow("2 pages landscape") << "djvu/bundled_2pages_landscape_deutsch.djvu" << 2;
    QTest::newRow("6 pages") << "djvu/bundled_6pages_djvu3spec_p5-10.djvu" << 6;
    QTest::newRow("single compound") << "djvu/single_page_compound_happy_birthday.djvu" << 1;
}

void TestDjvuImport::realBooksGiveOnePageFileEach()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, book);
    QFETCH(int, pages);
    QTemporaryDir folder;
    const Outcome outcome = importBook(fixtures::realFixture(book), folder.path());
    QCOMPARE(outcome.failures, 0);
    QCOMPARE(outcome.files, pageNames(pages));
    for (const QString& file : outcome.files)
        QVERIFY2(!QImage(QDir(folder.path()).filePath(file)).isNull(), qPrintable(file));
}

void TestDjvuImport::pagesKeepTheirColourDepth_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<int>("depth");    // bits a sample in the PNG
    QTest::addColumn<int>("colour");   // the PNG's colour type: 0 grey, 2 RGB
    QTest::addColumn<QSize>("size");
    QTest::newRow("bilevel") << "djvu/single_page_bilevel_ccitt_text.djvu" << 1 << 0 << QSize(1728, 2376);
    // Drawn at 300 of its 600 dpi, its edges take shades of grey.
    QTest::newRow("bilevel reduced") << "djvu/bundled_1page_cyrillic_ids_600dpi.djvu" << 8 << 0 << QSize(1565, 2561);
    QTest::newRow("grey photo") << "djvu/single_page_iw44_gray_boy.djvu" << 8 << 0 << QSize(192, 256);
    QTest::newRow("colour photo") << "djvu/single_page_iw44_color_progressive_chicken.djvu" << 8 << 2 << QSize(181, 240);
}

// Each page is as compact as it stays lossless: its pixels are those DjVuLibre draws.
void TestDjvuImport::pagesKeepTheirColourDepth()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, book);
    QFETCH(int, depth);
    QFETCH(int, colour);
    QFETCH(QSize, size);
    QTemporaryDir folder;
    const Outcome outcome = importBook(fixtures::realFixture(book), folder.path());
    // Has to hold before first() below, which needs a list that is not empty.
    QCOMPARE(outcome.files, pageNames(1));
    const QString file = QDir(folder.path()).filePath(outcome.files.first());
    QCOMPARE(pngDepthAndColour(file), std::make_pair(depth, colour));
    const QImage page(file);
    QCOMPARE(page.size(), size);
    DjvuDocument document(fixtures::realFixture(book));
    const QImage rendering = document.renderPage(0);
    // The depth check alone would pass a page that lost shades on the way down to fewer bits;
    // equal pixels rule that out.
    QCOMPARE(inLayoutOf(page, rendering), rendering);
}

void TestDjvuImport::textPagesAtThreeHundredDpiTakeUnderOneMegabyte_data()
{
    QTest::addColumn<bool>("real");
    QTest::newRow("sample book, 2539 x 3295") << true;
    QTest::newRow("made text page, 2550 x 3300") << false;
}

void TestDjvuImport::textPagesAtThreeHundredDpiTakeUnderOneMegabyte()
{
    QFETCH(bool, real);
    QTemporaryDir tools;
    QString book;
    if (real) {
        REQUIRE_REAL_FIXTURES();
        book = fixtures::realFixture(QStringLiteral("djvu/bundled_6pages_djvu3spec_p5-10.djvu"));
    } else {
        book = fixtures::bundleBook(QDir(tools.path()), QStringLiteral("text.djvu"),
                                    {fixtures::makeTextPage(QDir(tools.path()), 1)});
        QVERIFY(!book.isEmpty());
    }
    QTemporaryDir folder;
    const Outcome outcome = importBook(book, folder.path());
    QCOMPARE(outcome.failures, 0);
    QVERIFY(!outcome.files.isEmpty());
    DjvuDocument document(book);
    for (int i = 0; i < outcome.files.size(); ++i) {
        const QString file = QDir(folder.path()).filePath(outcome.files.at(i));
        const QImage page(file);
        // A page drawn smaller would meet the byte limit without effort, so full size is checked
        // first: 2539 x 3295 passes.
        QVERIFY2(page.width() > 2500 && page.height() > 3200, qPrintable(file));
        // One bit a pixel is not enough by itself: 2550 x 3300 pixels are 8,415,000 bits, about
        // 1.05 million bytes before compression.
        QVERIFY2(QFileInfo(file).size() <= 1'000'000, qPrintable(QStringLiteral("%1: %2 bytes").arg(file).arg(QFileInfo(file).size())));
        // The sample's first page has coloured text on a background layer; the others are
        // black and white only.
        if (!(real && i == 0))
            QCOMPARE(pngDepthAndColour(file), std::make_pair(1, 0));
        const QImage rendering = document.renderPage(i);
        QCOMPARE(inLayoutOf(page, rendering), rendering);
    }
}

void TestDjvuImport::madeBookGivesItsPagesAtCappedResolution()
{
    QTemporaryDir tools;
    const QString book300 = fixtures::makeBilevelBook(QDir(tools.path()), QStringLiteral("b300.djvu"), 12, 300);
    const QString book600 = fixtures::makeBilevelBook(QDir(tools.path()), QStringLiteral("b600.djvu"), 2, 600);
    QVERIFY2(!book300.isEmpty() && !book600.isEmpty(), "cjb2 and djvm make the books");

    QTemporaryDir folder300;
    const Outcome at300 = importBook(book300, folder300.path());
    QCOMPARE(at300.files, pageNames(12));
    const QImage first(QDir(folder300.path()).filePath(at300.files.first()));
    QCOMPARE(first.size(), QSize(850, 1100));
    QCOMPARE(pngDepthAndColour(QDir(folder300.path()).filePath(at300.files.first())), std::make_pair(1, 0));
    // Pages are rendered in their order: the last file shows the mark of the last page,
    // so it differs from the first.
    QVERIFY(QImage(QDir(folder300.path()).filePath(at300.files.last())) != first);

    QTemporaryDir folder600;
    const Outcome at600 = importBook(book600, folder600.path());
    QCOMPARE(at600.files, pageNames(2));
    // Half of 850 x 1100, since 600 dpi is brought down by 300 / 600.
    QCOMPARE(QImage(QDir(folder600.path()).filePath(at600.files.first())).size(), QSize(425, 550));
}

void TestDjvuImport::cancelAfterSecondPageKeepsTwoPages_data()
{
    QTest::addColumn<bool>("real");
    QTest::newRow("real 6-page book") << true;
    QTest::newRow("made 12-page book") << false;
}

void TestDjvuImport::cancelAfterSecondPageKeepsTwoPages()
{
    QFETCH(bool, real);
    QTemporaryDir tools;
    QString book;
    if (real) {
        REQUIRE_REAL_FIXTURES();
        book = fixtures::realFixture(QStringLiteral("djvu/bundled_6pages_djvu3spec_p5-10.djvu"));
    } else {
        book = fixtures::makeBilevelBook(QDir(tools.path()), QStringLiteral("book.djvu"), 12);
        QVERIFY(!book.isEmpty());
    }
    QTemporaryDir folder;
    // The worker is stopped from within the signal for page 2, so the third page must leave no
    // file, whole or partial. Being cancelled is not a failure, so the count stays 0.
    const Outcome outcome = importBook(book, folder.path(), 2);
    QCOMPARE(outcome.failures, 0);
    QCOMPARE(outcome.files, pageNames(2));
}

void TestDjvuImport::damagedRealSamplesEndWithAMessageOrNoPages_data()
{
    QTest::addColumn<QString>("book");
    QTest::newRow("chunk length overflow") << "djvu/damaged_chunk_length_overflow.djvu";
    QTest::newRow("empty djvm") << "djvu/damaged_empty_djvm.djvu";
    QTest::newRow("huge dimensions") << "djvu/damaged_huge_dimensions.djvu";
    QTest::newRow("iw44 dimension mismatch") << "djvu/damaged_iw44_dimension_mismatch.djvu";
    QTest::newRow("truncated mid chunk") << "djvu/damaged_truncated_mid_chunk.djvu";
    QTest::newRow("zero dimensions") << "djvu/damaged_zero_dimensions.djvu";
}

void TestDjvuImport::damagedRealSamplesEndWithAMessageOrNoPages()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, book);
    QTemporaryDir folder;
    const Outcome outcome = importBook(fixtures::realFixture(book), folder.path());
    // A page that did render is a real page; without one, the reason must be told, unless
    // the book simply has no pages (the no-pages message then follows).
    for (const QString& file : outcome.files)
        QVERIFY2(!QImage(QDir(folder.path()).filePath(file)).isNull(), qPrintable(file));
    // The reason must come in one report, however many pages were bad. The empty book may pass
    // without one.
    if (outcome.files.isEmpty() && !book.contains(QLatin1String("empty_djvm")))
        QCOMPARE(outcome.failures, 1);
    if (outcome.failures) {
        QVERIFY(!outcome.failureText.isEmpty());
        // The library may post one fault from more than one of its threads; it is told once.
        const QStringList lines = outcome.failureText.split(QLatin1Char('\n'));
        // A set drops repeated lines: "A", "B", "A" is three lines but two in the set, and fails.
        QVERIFY2(QSet<QString>(lines.cbegin(), lines.cend()).size() == lines.size(), qPrintable(outcome.failureText));
    }
}

void TestDjvuImport::badFilesEndWithAMessage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("zero size") << QByteArray();
    QTest::newRow("not DjVu") << QByteArray("This is a plain text file, not a book.\n");
    QTest::newRow("truncated header") << QByteArray("AT&TFORM\x00\x00\x10\x00DJVU", 16);
}

void TestDjvuImport::badFilesEndWithAMessage()
{
    QFETCH(QByteArray, content);
    // The bad book lies in a folder apart from the import's, as importBook() lists every file it
    // finds there and the book would count as a page.
    QTemporaryDir folder;
    const QString book = QDir(folder.path()).filePath(QStringLiteral("bad.djvu"));
    QFile file(book);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Writes the buffered bytes to disk; until then the import could read an empty file.
    file.close();
    QTemporaryDir work;
    const Outcome outcome = importBook(book, work.path());
    QVERIFY(outcome.files.isEmpty());
    QCOMPARE(outcome.failures, 1);
    QVERIFY(!outcome.failureText.isEmpty());

    // The first import left the work folder empty, so it can serve again. A missing book has to
    // give ENOENT, not just some failure.
    const Outcome missing = importBook(QDir(folder.path()).filePath(QStringLiteral("none.djvu")), work.path());
    QCOMPARE(missing.failureNumber, ENOENT);
}

void TestDjvuImport::indirectBookWithMissingFilesKeepsWhatRenders()
{
    QTemporaryDir tools;
    const QDir dir(tools.path());
    const QString book = fixtures::makeBilevelBook(dir, QStringLiteral("bundled.djvu"), 3);
    QVERIFY(!book.isEmpty());
    // An indirect book is an index plus one file for each page, so a single page can be taken away
    // while the index still names it.
    const QDir indirect(dir.filePath(QStringLiteral("indirect")));
    QVERIFY(dir.mkpath(QStringLiteral("indirect")));
    QVERIFY(fixtures::runTool(QStringLiteral("djvmcvt"),
                              {QStringLiteral("-i"), book, indirect.path(), QStringLiteral("index.djvu")}));
    // The pattern leaves out index.djvu, and sorting by name puts the second page at index 1.
    const QStringList components = indirect.entryList({QStringLiteral("p*.djvu")}, QDir::Files, QDir::Name);
    QCOMPARE(components.size(), 3);
    QVERIFY(QFile::remove(indirect.filePath(components.at(1))));

    QTemporaryDir folder;
    const Outcome outcome = importBook(indirect.filePath(QStringLiteral("index.djvu")), folder.path());
    // Page 3 keeps its number: the gap shows which page is missing, and later pages do not move
    // up.
    QCOMPARE(outcome.files, (QStringList{DjvuImport::pageFileName(1), DjvuImport::pageFileName(3)}));
    QCOMPARE(outcome.failures, 1);
    QVERIFY(outcome.failureText.contains(QLatin1String("2")));
}

void TestDjvuImport::fullDiskStopsWithThePagesWritten()
{
    QTemporaryDir tools;
    const QString book = fixtures::makeBilevelBook(QDir(tools.path()), QStringLiteral("book.djvu"), 4);
    QVERIFY(!book.isEmpty());
    // The page files' sizes, from an import with no limit.
    QTemporaryDir measured;
    // Measured rather than fixed, since the sizes depend on how the PNGs are compressed. The
    // second import has to produce the same sizes for the sum below to hold.
    const Outcome whole = importBook(book, measured.path());
    QCOMPARE(whole.files, pageNames(4));
    const auto sizeOf = [&measured](int page) {
        return QFileInfo(QDir(measured.path()).filePath(DjvuImport::pageFileName(page))).size();
    };
    QTemporaryDir folder;
    // Room for two pages and half of a third.
    const qint64 room = sizeOf(1) + sizeOf(2) + sizeOf(3) / 2;
    DiskSpaceGuard guard;
    // Plays a disk that fills up: free space is the room less what the folder holds at the moment
    // of asking, so it shrinks with each page file. The lambda holds the folder by reference, so
    // the folder has to outlive the import.
    guard.freeBytes = [&folder, room](const QString&) {
        qint64 used = 0;
        for (const QFileInfo& file : QDir(folder.path()).entryInfoList(QDir::Files))
            used += file.size();
        return room - used;
    };
    const Outcome outcome = importBook(book, folder.path(), 0, guard);
    QCOMPARE(outcome.files, pageNames(2));
    QCOMPARE(outcome.failureNumber, ENOSPC);
    QCOMPARE(outcome.failureText, DiskSpaceGuard::message());
}

// Running out of memory on the worker ends the import like any other failure: the pages
// written stay, the reason comes as the failure, and the import still finishes.
void TestDjvuImport::outOfMemoryStopsWithThePagesWritten()
{
    QTemporaryDir tools;
    const QString book = fixtures::makeBilevelBook(QDir(tools.path()), QStringLiteral("book.djvu"), 3);
    QVERIFY(!book.isEmpty());
    QTemporaryDir folder;
    DiskSpaceGuard guard;
    int asked = 0;
    guard.freeBytes = [&asked](const QString&) -> qint64 {
        // The first call lets page 1 be written, the second throws on the worker while page 2 is
        // due. The expected single file rests on one call for each page; a further call per page
        // would move the point of failure.
        if (++asked == 2)
            throw std::bad_alloc();
        // A negative answer does not hold the page up, as the first page shows.
        return -1;
    };
    const Outcome outcome = importBook(book, folder.path(), 0, guard);
    QCOMPARE(outcome.files, pageNames(1));
    QCOMPARE(outcome.failures, 1);
    QCOMPARE(outcome.failureNumber, ENOMEM);
    // The reason is a fixed phrase followed by the system's own text for ENOMEM, which can depend
    // on the locale, so the test builds that half with strerror() instead of spelling it out.
    QCOMPARE(outcome.failureText, (QStringLiteral("Не хватает памяти: ") + QString::fromLocal8Bit(std::strerror(ENOMEM))));
}

QTEST_MAIN(TestDjvuImport)
#include "tst_DjvuImport.moc"
