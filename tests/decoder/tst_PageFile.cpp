/*
 * Draws whole, cut, mis-sized and stray-byte pages by eight routes and checks that the routes
 * agree: a good page comes out of each one, and a damaged page is refused with one and the same
 * error number. The first step writes the samples into a scratch folder, and the data table then
 * names them by file name, so its rows rest on that step having run. Rows with a "real:" prefix
 * take a sample from the real fixtures instead. A route refuses by throwing, so the closing loop
 * judges a returned picture and a caught Error separately.
 */
#include "decoder/PageFile.h"

#include "support/ClaimingJpeg.h"
#include "support/NoisePicture.h"
#include "support/RealFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <vips/vips8>

using strivela::Error;
using strivela::ImageEngine;
using strivela::PageFile;
using vips::VImage;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed check returns from this helper only: the test is marked as failed, but the caller
    // goes on to its next line.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

using Drawing = std::function<QImage(const PageFile&)>;

} // namespace

class tst_PageFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyWayOfDrawingAgrees_data();
    void everyWayOfDrawingAgrees();

private:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void tst_PageFile::initTestCase()
{
    strivela::initImageEngine("tst_PageFile");
    QVERIFY(m_dir.isValid());
    const VImage page = fixtures::noisePicture(600, 900);
    page.jpegsave(file("page.jpg").toUtf8().constData(), VImage::option()->set("Q", 90));
    page.pngsave(file("page.png").toUtf8().constData(), VImage::option()->set("compression", 1));
    for (const char* name : { "page.jpg", "page.png" }) {
        const QByteArray whole = readAll(file(name));
        writeAll(file(QStringLiteral("cut_") + name), whole.left(whole.size() / 2));
    }
    writeAll(file("tall.jpg"), fixtures::jpegClaiming(readAll(file("page.jpg")), 600, 1800));
    QByteArray stray = readAll(file("page.jpg"));
    // The five bytes go in just before the first FF DB marker, that is between two header
    // segments, so the compressed picture data itself is unchanged.
    writeAll(file("stray.jpg"), stray.insert(stray.indexOf("\xFF\xDB"), "\x12\x34\x56\x78\x9A"));
}

void tst_PageFile::everyWayOfDrawingAgrees_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("refusal");   // 0: every way draws the page
    // Only the rows decoded tell that a header claims more than the data holds: a part of
    // the page within its data is drawn, as libjpeg gives it without a warning.
    QTest::addColumn<bool>("topMayDraw");

    const int cut = ImageEngine::ErrorCutShort;
    QTest::newRow("whole jpeg") << "page.jpg" << 0 << true;
    QTest::newRow("whole png") << "page.png" << 0 << true;
    QTest::newRow("jpeg cut in half") << "cut_page.jpg" << cut << false;
    QTest::newRow("png cut in half") << "cut_page.png" << cut << false;
    QTest::newRow("jpeg claiming three times its height") << "tall.jpg" << cut << true;
    // libjpeg warns of the bytes it skips; the picture is whole.
    QTest::newRow("jpeg with stray bytes") << "stray.jpg" << 0 << true;
    QTest::newRow("real jpeg cut short") << "real:images/jpeg/damaged_truncated.jpg" << cut << false;
    QTest::newRow("real jpeg with junk in its header") << "real:images/jpeg/damaged_junk_header.jpg" << 0 << true;
}

// The page on screen, the page ahead, a part at 200 %, the strip's thumbnail, a copy or a
// print: each drawing either shows the page or refuses it, and all for the same reason.
void tst_PageFile::everyWayOfDrawingAgrees()
{
    QFETCH(QString, name);
    QFETCH(int, refusal);
    QFETCH(bool, topMayDraw);
    QString path = file(name);
    if (name.startsWith(QLatin1String("real:"))) {
        REQUIRE_REAL_FIXTURES();
        path = QStringLiteral(STRIVELA_REAL_FIXTURES "/") + name.mid(5);
    }
    // This runs outside the try below, so even a damaged page must yield its size here; an Error
    // thrown now would not be matched against the refusal.
    const PageFile page = PageFile::read(path, false, nullptr);
    const QSize size = page.size;
    // Held in a variable because the loop compares the pointer itself with the one in the list,
    // not the text.
    const char* const top = "its top at 200 %";
    const QList<std::pair<const char*, Drawing>> drawings = {
        { "smooth, fitted to the width", [&](const PageFile& p) { return p.drawSmoothly(false, false, size * 1.4); } },
        { "smooth, fitted to the page", [&](const PageFile& p) { return p.drawSmoothly(false, false, size / 3); } },
        { "sharpened", [&](const PageFile& p) { return p.drawSmoothly(false, true, size / 2); } },
        { "decoded at a third", [&](const PageFile& p) { return p.loadDrawn(size / 3); } },
        { top, [&](const PageFile& p) { return p.loadPart(size * 2, QRect(0, 0, 300, 200)); } },
        { "whole, for a copy", [&](const PageFile& p) { return strivela::loadWholePage(p, std::nullopt, false, false).toQImage(); } },
        { "thumbnail", [&](const PageFile& p) {
              ImageEngine thumbnail;
              thumbnail.LoadThumbnail(p.path, 76, 120);
              return thumbnail.toQImage(); } },
        { "crop search", [&](const PageFile& p) {
              // Only whether this throws counts. The crop found is dropped, and a one-pixel
              // picture is returned to pass the null check.
              PageFile::findCrop(p.path, p.size);
              return QImage(1, 1, QImage::Format_RGB32); } },
    };
    for (const auto& [way, draw] : drawings) {
        try {
            const QImage drawn = draw(page);
            // The part is 300 x 200 of a page doubled in size, so it needs only the page's top 150
            // x 100 pixels. Where topMayDraw is set, that route may draw or refuse; the others
            // must refuse whenever refusal is not 0.
            QVERIFY2(refusal == 0 || (way == top && topMayDraw), way);
            QVERIFY2(!drawn.isNull(), way);
        } catch (const Error& error) {
            QVERIFY2(refusal != 0, qPrintable(QStringLiteral("%1: %2").arg(way, error.description)));
            QVERIFY2(error.number == refusal, qPrintable(QStringLiteral("%1: %2 %3").arg(way).arg(error.number).arg(error.description)));
        }
    }
}

QTEST_GUILESS_MAIN(tst_PageFile)
#include "tst_PageFile.moc"
