/*
 * Follows a comic all the way to its cover: makeComic builds one of a given kind,
 * CoverPicture::make returns the scaled picture and CoverPicture::savePng writes it out. The first
 * page is red and the other pages are blue, so the colour of the result tells which page was
 * drawn. Comics and PNG files go under m_inputs while TMPDIR points at m_temp, which keeps
 * leftover work folders apart from the test's own files.
 */
#include "archives/CTKUnrar.h"
#include "thumbnailer/CoverPicture.h"
#include "support/ArchiveFixtures.h"
#include "support/CoverFixtures.h"
#include "support/DjvuFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

using namespace strivela;
using fixtures::file;

class tst_CoverPicture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void coverOfEachKind_data();
    void coverOfEachKind();
    void realComicsGiveTheSameCover();

private:
    // Makes a comic of the given kind in dir and returns its path, or an empty string when the
    // kind is unknown or a file could not be written.
    QString makeComic(const QString& kind, const QDir& dir);

    QTemporaryDir m_temp;      // TMPDIR: where the work folders go
    QTemporaryDir m_inputs;
    CTKUnrar m_unrar;
};

void tst_CoverPicture::initTestCase()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    QVERIFY(m_temp.isValid() && m_inputs.isValid());
    // Has to come before the first cover is made, so that its work folder lands in m_temp.
    qputenv("TMPDIR", m_temp.path().toUtf8());
}

// Red first pages among blue ones, placed where archive order and page order differ.
QString tst_CoverPicture::makeComic(const QString& kind, const QDir& dir)
{
    const QByteArray red = fixtures::pagePicture(Qt::red, QSize(1200, 1800));
    const QByteArray blue = fixtures::pagePicture(Qt::blue, QSize(1200, 1800));
    const QList<fixtures::ZipMember> pages{file("p2.png", blue), file("p1.png", red), file("p3.png", blue)};
    if (kind == QLatin1String("cbz") || kind == QLatin1String("zip")) {
        const QString path = dir.filePath(QStringLiteral("comic.") + kind);
        return fixtures::writeZip(path, pages).isEmpty() ? path : QString();
    }
    // The page is smaller than the 256 asked for, to show that a cover is not enlarged.
    if (kind == QLatin1String("small page")) {
        const QString path = dir.filePath(QStringLiteral("small.cbz"));
        return fixtures::writeZip(path, {file("1.jpg", fixtures::pagePicture(Qt::red, QSize(100, 150), "JPEG"))}).isEmpty()
            ? path
            : QString();
    }
    if (kind == QLatin1String("folder")) {
        const QString path = dir.filePath(QStringLiteral("pages"));
        return fixtures::writeFolder(path, pages) ? path : QString();
    }
    if (kind == QLatin1String("mvok")) {
        // A small blue thumbnail beside the red full picture: the cover is drawn from the latter.
        const QString path = dir.filePath(QStringLiteral("comic.mvok"));
        const QByteArray thumb = fixtures::pagePicture(Qt::blue, QSize(60, 90), "JPEG");
        return fixtures::writeZip(path, {file("00001.thumb.jpg", thumb),
                                         file("00001.fullpic.jpg", fixtures::pagePicture(Qt::red, QSize(1200, 1800), "JPEG")),
                                         file("00002.thumb.jpg", thumb), file("00002.fullpic.jpg", blue)})
                   .isEmpty()
            ? path
            : QString();
    }
    if (kind == QLatin1String("djvu")) {
        // A 300 x 200 red photo page with a blue square in its left half, at 100 dpi.
        const QString page = fixtures::makePhotoPage(dir, QStringLiteral("photo"), true);
        // The photo page goes first in the book, so it is the one expected as the cover.
        return fixtures::bundleBook(dir, QStringLiteral("book.djvu"), {page, fixtures::makeBilevelPage(dir, 2)});
    }
    return {};
}

void tst_CoverPicture::coverOfEachKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QColor>("colour");
    // The longer side is brought to the size asked for and the other follows in proportion: 1200 x
    // 1800 at 256 gives 1200 * 256 / 1800 = 170.67, rounded to 171, and at 128 gives 85.33,
    // rounded to 85. The DjVu page is wider than high, so 300 x 200 at 150 becomes 150 x 100. Its
    // red is expected as 200, 40, 40 and not as pure red.
    QTest::newRow("cbz") << "cbz" << 256 << QSize(171, 256) << QColor(Qt::red);
    QTest::newRow("zip") << "zip" << 128 << QSize(85, 128) << QColor(Qt::red);
    QTest::newRow("folder") << "folder" << 256 << QSize(171, 256) << QColor(Qt::red);
    QTest::newRow("extended format") << "mvok" << 256 << QSize(171, 256) << QColor(Qt::red);
    QTest::newRow("djvu") << "djvu" << 150 << QSize(150, 100) << QColor(200, 40, 40);
    QTest::newRow("page smaller than asked") << "small page" << 256 << QSize(100, 150) << QColor(Qt::red);
}

void tst_CoverPicture::coverOfEachKind()
{
    QFETCH(QString, kind);
    QFETCH(int, size);
    QFETCH(QSize, expected);
    QFETCH(QColor, colour);
    // Each row gets a folder of its own, removed with its contents when the row ends, so file
    // names may repeat between rows.
    QTemporaryDir dir(m_inputs.filePath(QStringLiteral("XXXXXX")));
    const QString comic = makeComic(kind, QDir(dir.path()));
    QVERIFY2(!comic.isEmpty(), "the comic could not be made");

    const QImage cover = CoverPicture::make(comic, size, m_unrar);
    QCOMPARE(cover.size(), expected);
    // Far from the DjVu page's blue square and from any edge the scaling may soften.
    const QColor corner = cover.pixelColor(cover.width() - 8, cover.height() - 8);
    // A difference of 12 in each channel leaves room for lossy coding and scaling, while a pure
    // blue page in place of a pure red one would be off by 255. On the 150 x 100 DjVu cover the
    // sample is at 142, 92, well inside the right half.
    QVERIFY2(qAbs(corner.red() - colour.red()) <= 12 && qAbs(corner.green() - colour.green()) <= 12
                 && qAbs(corner.blue() - colour.blue()) <= 12,
             qPrintable(corner.name()));

    const QString png = dir.filePath(QStringLiteral("cover.png"));
    CoverPicture::savePng(cover, png);
    QImage written;
    // The format is named, so the file must really hold a PNG and not just carry the extension.
    QVERIFY(written.load(png, "PNG"));
    QCOMPARE(written.size(), expected);
    // The cover is still in use here, yet its work folder must already be gone: the picture does
    // not depend on the unpacked page.
    QCOMPARE(QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void tst_CoverPicture::realComicsGiveTheSameCover()
{
    REQUIRE_REAL_FIXTURES();
    // One comic packed three ways: 114 x 160 pages in a folder inside the archive.
    const QImage zip = CoverPicture::make(fixtures::realFixture(QStringLiteral("comics/Captain_Science_001.cbz")), 128, m_unrar);
    const QImage rar = CoverPicture::make(fixtures::realFixture(QStringLiteral("comics/Captain_Science_001-cbi.cbr")), 128, m_unrar);
    // 114 x 160 at 128 gives 114 * 128 / 160 = 91.2, rounded to 91.
    QCOMPARE(zip.size(), QSize(91, 128));
    // QImage's comparison takes the pixel format into account, so both are brought to the same one
    // and just the pixels decide.
    QCOMPARE(rar.convertToFormat(QImage::Format_RGB32), zip.convertToFormat(QImage::Format_RGB32));
}

QTEST_GUILESS_MAIN(tst_CoverPicture)
#include "tst_CoverPicture.moc"
