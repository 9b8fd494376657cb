/*
 * Checks that DjvuDocument draws a page at the size it announced, at a size asked for, as a part
 * of such a drawing and as a thumbnail, and that absurd sizes and bad requests end in an Error
 * carrying an errno number. initTestCase() runs once and makes two small books that later tests
 * open but do not change. A data row names its book, and book() turns that name into a path:
 * "made" and "turned" are those two, other names are real fixtures. Each row opens its own
 * DjvuDocument.
 */
#include "loading/DjvuDocument.h"

#include "common/Error.h"

#include "support/DjvuFixtures.h"
#include "support/RealFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

using namespace strivela;

namespace {

using Call = std::function<void(DjvuDocument&)>;

// The sample book of pages 5 to 10 of the format's description, 300 dpi.
const QString SampleBook = QStringLiteral("djvu/bundled_6pages_djvu3spec_p5-10.djvu");

// A single-page book whose header is made to declare another size.
QString withDeclaredSize(const QString& page, const QDir& dir, quint16 width, quint16 height)
{
    QFile in(page);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = in.readAll();
    const int info = bytes.indexOf("INFO");
    if (info < 0)
        return {};
    // The chunk's name and its length take four bytes each, so the width starts 8 bytes after the
    // name begins and the height two bytes later, both high byte first: 65000 goes in as FD E8.
    // Only these four bytes change, so the chunk lengths in the file still hold.
    qToBigEndian(width, bytes.data() + info + 8);
    qToBigEndian(height, bytes.data() + info + 10);
    const QString path = dir.filePath(QStringLiteral("declared_%1x%2.djvu").arg(width).arg(height));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return path;
}

// Turns a thrown Error into its number, and a call that throws nothing into 0. Other exceptions
// pass through.
int errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& e) {
        return e.number;
    }
    return 0;
}

} // namespace

// Registers the function type with Qt's meta-type system, which test data columns go through. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Call)

class TestDjvuDocument : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tools;
    QString m_made;      // made here: 3 bilevel pages at 300 dpi, 850 x 1100
    QString m_turned;    // the same, its second page turned a quarter by the book

    QString book(const QString& name) const
    {
        if (name == QLatin1String("made"))
            return m_made;
        if (name == QLatin1String("turned"))
            return m_turned;
        return fixtures::realFixture(name);
    }
    bool needsRealFixtures(const QString& name) const { return name.startsWith(QLatin1String("djvu/")); }

private Q_SLOTS:
    void initTestCase();
    void pageSizeIsTheSizeDrawn_data();
    void pageSizeIsTheSizeDrawn();
    void drawsThePageAtTheSizeAsked_data();
    void drawsThePageAtTheSizeAsked();
    void partIsTheSamePartOfTheWholeDrawing_data();
    void partIsTheSamePartOfTheWholeDrawing();
    void thumbnailFitsItsBox_data();
    void thumbnailFitsItsBox();
    void absurdPageSizesGiveACalmError_data();
    void absurdPageSizesGiveACalmError();
    void badRequestsAreRefused_data();
    void badRequestsAreRefused();
};

void TestDjvuDocument::initTestCase()
{
    QVERIFY(m_tools.isValid());
    const QDir dir(m_tools.path());
    m_made = fixtures::makeBilevelBook(dir, QStringLiteral("made.djvu"), 3);
    QVERIFY2(!m_made.isEmpty(), "cjb2 and djvm make the book");
    m_turned = dir.filePath(QStringLiteral("turned.djvu"));
    // The turn is written into a copy, as djvused saves into the file it is given and m_made must
    // stay upright. It counts pages from 1, so its page 2 is index 1 here.
    QVERIFY(QFile::copy(m_made, m_turned));
    QVERIFY(fixtures::runTool(QStringLiteral("djvused"),
                              {QStringLiteral("-s"), QStringLiteral("-e"), QStringLiteral("select 2; set-rotation 1"), m_turned}));
}

void TestDjvuDocument::pageSizeIsTheSizeDrawn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("size");
    QTest::newRow("made, first page") << "made" << 0 << QSize(850, 1100);
    QTest::newRow("made, turned a quarter") << "turned" << 1 << QSize(1100, 850);
    QTest::newRow("made, next to the turned one") << "turned" << 2 << QSize(850, 1100);
    QTest::newRow("sample book, page 1") << SampleBook << 0 << QSize(2539, 3295);
    QTest::newRow("sample book, page 6") << SampleBook << 5 << QSize(2539, 3295);
    QTest::newRow("600 dpi, drawn at 300") << "djvu/bundled_1page_cyrillic_ids_600dpi.djvu" << 0 << QSize(1565, 2561);
    // An invalid QSize gives no size to expect; the row then checks only that the announced and
    // the drawn size agree.
    QTest::newRow("landscape, page 2") << "djvu/bundled_2pages_landscape_deutsch.djvu" << 1 << QSize();
    QTest::newRow("photo, page 2") << "djvu/bundled_2pages_boy_chicken.djvu" << 1 << QSize(181, 240);
}

// The size known before a page is decoded is the size it is drawn at, so a layout made from
// it does not move when the page arrives.
void TestDjvuDocument::pageSizeIsTheSizeDrawn()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QSize, size);
    if (needsRealFixtures(name))
        REQUIRE_REAL_FIXTURES();
    DjvuDocument document(book(name));
    // Asked first, while nothing of this page has been drawn yet; after renderPage() the answer
    // could come from the decoded page.
    const QSize known = document.pageSize(index);
    if (size.isValid())
        QCOMPARE(known, size);
    QCOMPARE(known, document.renderPage(index).size());
}

void TestDjvuDocument::drawsThePageAtTheSizeAsked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("size");
    // The height follows from the page's shape: 3295 x 1920 / 2539 is 2491.7, so 2492. In the next
    // row the width does: 2539 x 1080 / 3295 is 832.2, so 832.
    QTest::newRow("sample fitted to 1920 wide") << SampleBook << 1 << QSize(1920, 2492);
    QTest::newRow("sample whole in 1080 high") << SampleBook << 0 << QSize(832, 1080);
    QTest::newRow("made at 200 %") << "made" << 2 << QSize(1700, 2200);
    QTest::newRow("photo enlarged") << "djvu/single_page_iw44_color_progressive_chicken.djvu" << 0 << QSize(905, 1200);
    QTest::newRow("turned page") << "turned" << 1 << QSize(550, 425);
}

void TestDjvuDocument::drawsThePageAtTheSizeAsked()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QSize, size);
    if (needsRealFixtures(name))
        REQUIRE_REAL_FIXTURES();
    DjvuDocument document(book(name));
    const QImage drawn = document.renderPageAt(index, size);
    QCOMPARE(drawn.size(), size);
    // Reduced from the page's own drawing, the picture keeps its content: the same share of
    // dark pixels, within a little for the smoothing.
    const QImage own = document.renderPage(index).convertToFormat(QImage::Format_Grayscale8);
    const QImage small = drawn.convertToFormat(QImage::Format_Grayscale8);
    // Share of pixels darker than mid grey. The format holds one byte a pixel, so row[x] is pixel
    // x, and stopping at the width leaves out the bytes that pad a row. A share, not a count, lets
    // drawings of different sizes be compared: a tenth dark gives 0.1 at 850 x 1100 and at 1700 x
    // 2200 alike.
    const auto darkShare = [](const QImage& grey) {
        qint64 dark = 0;
        for (int y = 0; y < grey.height(); ++y) {
            const uchar* row = grey.constScanLine(y);
            for (int x = 0; x < grey.width(); ++x)
                dark += row[x] < 128;
        }
        return double(dark) / (qint64(grey.width()) * grey.height());
    };
    // The size alone says nothing of the content, so the two shares have to lie within two pixels
    // in a hundred of each other.
    QVERIFY2(std::abs(darkShare(own) - darkShare(small)) < 0.02,
             qPrintable(QStringLiteral("%1 against %2").arg(darkShare(own)).arg(darkShare(small))));
}

void TestDjvuDocument::partIsTheSamePartOfTheWholeDrawing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<int>("tolerance");   // in levels of a sample
    QTest::newRow("sample at 100 %, middle") << SampleBook << 1 << QSize(2539, 3295) << QRect(300, 1200, 1920, 1080) << 0;
    // Ends exactly at the bottom edge: 1412 + 1080 = 2492.
    QTest::newRow("sample fitted, last screen") << SampleBook << 2 << QSize(1920, 2492) << QRect(0, 1412, 1920, 1080) << 0;
    QTest::newRow("compound page fitted, first screen")
        << SampleBook << 0 << QSize(1920, 2492) << QRect(0, 0, 1920, 1080) << 0;
    // Runs 1220 pixels past the right edge and 380 past the bottom, so 700 x 700 is left to draw.
    QTest::newRow("made at 200 %, past the corner")
        << "made" << 0 << QSize(1700, 2200) << QRect(1000, 1500, 1920, 1080) << 0;
    // The wavelet picture enlarged from a part rounds a little differently near the part's edges.
    QTest::newRow("photo at 300 %") << "djvu/single_page_iw44_gray_boy.djvu" << 0 << QSize(576, 768)
                                    << QRect(100, 200, 300, 300) << 4;
}

void TestDjvuDocument::partIsTheSamePartOfTheWholeDrawing()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QSize, size);
    QFETCH(QRect, area);
    QFETCH(int, tolerance);
    if (needsRealFixtures(name))
        REQUIRE_REAL_FIXTURES();
    DjvuDocument document(book(name));
    // The area may reach past the page; what is expected is only the part of it on the page, not a
    // drawing padded to the area asked.
    const QRect part = area & QRect(QPoint(0, 0), size);
    const QImage drawn = document.renderPageAt(index, size, area);
    QCOMPARE(drawn.size(), part.size());
    const QImage whole = document.renderPageAt(index, size).copy(part);
    // Size and format must agree before the bytes are compared: the loop runs to the limits of the
    // drawn part and reads the other image with the same bounds.
    QCOMPARE(drawn.format(), whole.format());
    int largest = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        const uchar* a = drawn.constScanLine(y);
        const uchar* b = whole.constScanLine(y);
        for (int x = 0; x < drawn.bytesPerLine(); ++x)
            largest = std::max(largest, std::abs(int(a[x]) - int(b[x])));
    }
    QVERIFY2(largest <= tolerance, qPrintable(QStringLiteral("a sample differs by %1").arg(largest)));
}

void TestDjvuDocument::thumbnailFitsItsBox_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("size");
    // The fitted side is cut down to a whole number, not rounded: 76 x 3295 / 2539 is 98.6 and
    // gives 98, and for the made page 850 x 100 / 1100 is 77.3 and gives 77.
    QTest::newRow("strip slot") << SampleBook << 3 << QSize(76, 120) << QSize(76, 98);
    QTest::newRow("turned page in a tall box") << "turned" << 1 << QSize(76, 120) << QSize(76, 58);
    QTest::newRow("made page, wide box") << "made" << 0 << QSize(300, 100) << QSize(77, 100);
    // A thumbnail is never larger than the page.
    QTest::newRow("photo in a large box") << "djvu/single_page_iw44_gray_boy.djvu" << 0 << QSize(1000, 1000) << QSize(192, 256);
}

void TestDjvuDocument::thumbnailFitsItsBox()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QSize, box);
    QFETCH(QSize, size);
    if (needsRealFixtures(name))
        REQUIRE_REAL_FIXTURES();
    DjvuDocument document(book(name));
    QCOMPARE(document.renderThumbnail(index, box).size(), size);
}

void TestDjvuDocument::absurdPageSizesGiveACalmError_data()
{
    QTest::addColumn<QString>("name");   // "made:W:H" declares W x H on a made page
    QTest::addColumn<int>("number");
    // 0 asks for no particular number: any of the three errors the test accepts will do.
    QTest::newRow("sample declaring 65535 x 65535") << "djvu/damaged_huge_dimensions.djvu" << 0;
    QTest::newRow("sample declaring no size") << "djvu/damaged_zero_dimensions.djvu" << 0;
    QTest::newRow("made page declaring 65000 x 65000") << "made:65000:65000" << EFBIG;
    QTest::newRow("made page declaring 30000 x 30000") << "made:30000:30000" << EFBIG;
}

// Each way into a page says why it cannot draw it: nothing is allocated for the size declared.
void TestDjvuDocument::absurdPageSizesGiveACalmError()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QString path;
    if (name.startsWith(QLatin1String("made:"))) {
        const QStringList size = name.split(QLatin1Char(':'));
        const QDir dir(m_tools.path());
        // The size goes into the file's name, so each row gets a book of its own. The header field
        // has 16 bits, so 65535 is the largest size a row can declare.
        path = withDeclaredSize(fixtures::makeBilevelPage(dir, 9), dir, quint16(size.at(1).toInt()),
                                quint16(size.at(2).toInt()));
        QVERIFY(!path.isEmpty());
    } else {
        REQUIRE_REAL_FIXTURES();
        path = book(name);
    }
    std::unique_ptr<DjvuDocument> document;
    // If the constructor throws, document stays null, and the first half of the condition settles
    // it before pageCount() is called.
    if (errorOf([&] { document = std::make_unique<DjvuDocument>(path); }) != 0 || document->pageCount() == 0)
        return;   // refused as a book, or a book of no pages: nothing to draw
    const QList<std::function<void()>> calls = {
        [&] { document->pageSize(0); },
        [&] { document->renderPage(0); },
        [&] { document->renderPageAt(0, QSize(1920, 1080)); },
        [&] { document->renderThumbnail(0, QSize(76, 120)); },
    };
    for (const auto& call : calls) {
        const int error = errorOf(call);
        // No error gives 0, which is none of the three, so a call that draws something fails here
        // too.
        QVERIFY2(error == EFBIG || error == EINVAL || error == EIO, qPrintable(QString::number(error)));
        if (number)
            QCOMPARE(error, number);
    }
}

void TestDjvuDocument::badRequestsAreRefused_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("number");
    // The made book has 3 pages, so valid indexes are 0 to 2, and 3 is the first one past the end.
    QTest::newRow("page before the first") << Call([](DjvuDocument& d) { d.renderPageAt(-1, QSize(10, 10)); }) << EINVAL;
    QTest::newRow("page past the last") << Call([](DjvuDocument& d) { d.pageSize(3); }) << EINVAL;
    QTest::newRow("thumbnail past the last") << Call([](DjvuDocument& d) { d.renderThumbnail(3, QSize(76, 120)); }) << EINVAL;
    QTest::newRow("size of nothing") << Call([](DjvuDocument& d) { d.renderPageAt(0, QSize(0, 100)); }) << EINVAL;
    QTest::newRow("box of nothing") << Call([](DjvuDocument& d) { d.renderThumbnail(0, QSize(76, 0)); }) << EINVAL;
    // The page is 850 wide and the part starts at 900, so nothing of it is on the page. A part
    // that overlaps the page is clipped instead, as the row past the corner shows.
    QTest::newRow("part beside the page")
        << Call([](DjvuDocument& d) { d.renderPageAt(0, QSize(850, 1100), QRect(900, 0, 100, 100)); }) << EINVAL;
    // Refused for the page's side alone: the 10 x 10 part itself would be tiny.
    QTest::newRow("page drawn past any zoom")
        << Call([](DjvuDocument& d) { d.renderPageAt(0, QSize(850, DjvuDocument::kMaxDrawnSide + 1), QRect(0, 0, 10, 10)); })
        << EFBIG;
    // With no part given the whole is wanted, 400 million pixels.
    QTest::newRow("part too large to hold")
        << Call([](DjvuDocument& d) { d.renderPageAt(0, QSize(20000, 20000)); }) << EFBIG;
}

void TestDjvuDocument::badRequestsAreRefused()
{
    QFETCH(Call, call);
    QFETCH(int, number);
    DjvuDocument document(m_made);
    QCOMPARE(errorOf([&] { call(document); }), number);
    // The book still draws afterwards.
    QCOMPARE(document.renderPageAt(0, QSize(85, 110)).size(), QSize(85, 110));
}

QTEST_MAIN(TestDjvuDocument)
#include "tst_DjvuDocument.moc"
