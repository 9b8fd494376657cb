/*
 * Tests how one page is written to a picture file: the format comes from the file name, the
 * options come from a callback in place of a window, and the outcome is returned or an Error is
 * thrown. Pages are made by pageOf(), which passes a small PNG through the image engine, and the
 * written files are read back with Qt rather than with the engine. Sources and targets share one
 * temporary folder, so the tests use different names in it.
 */
#include "export/PageSaver.h"

#include "engine/ImageEngine.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace strivela;

class tst_PageSaver : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Draws a white picture with one black corner pixel, saves it and loads it through the engine,
    // so that the page has gone the way of a loaded file. The file is named by its size, so a
    // second page of the same size writes over the first one's source.
    ImageEngine pageOf(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixelColor(0, 0, Qt::black);
        const QString path = m_dir.filePath(QStringLiteral("src%1x%2.png").arg(width).arg(height));
        image.save(path);
        ImageEngine engine;
        engine.LoadFile(path);
        engine.NormalizeColorDepth();
        return engine;
    }

private Q_SLOTS:
    // Qt Test runs this before the other tests, so the engine is set up before pageOf() loads
    // anything.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        initImageEngine("tst_PageSaver");
    }

    void extensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("asks");
        QTest::newRow("jpg") << "page.jpg" << int(PageSaver::Kind::Jpeg) << true;
        // Letter case does not matter, but the spelling does: the longer "jpeg" and "tiff" below
        // are unknown.
        QTest::newRow("JPG") << "page.JPG" << int(PageSaver::Kind::Jpeg) << true;
        QTest::newRow("png") << "page.png" << int(PageSaver::Kind::Png) << true;
        QTest::newRow("tif") << "page.tif" << int(PageSaver::Kind::Tiff) << true;
        QTest::newRow("gif") << "page.gif" << int(PageSaver::Kind::Gif) << false;
        QTest::newRow("jpeg") << "page.jpeg" << int(PageSaver::Kind::Unknown) << false;
        QTest::newRow("tiff") << "page.tiff" << int(PageSaver::Kind::Unknown) << false;
        QTest::newRow("bmp") << "page.bmp" << int(PageSaver::Kind::Unknown) << false;
        QTest::newRow("none") << "page" << int(PageSaver::Kind::Unknown) << false;
    }

    // The format follows the extension; only JPEG, PNG and TIFF ask for options, and an
    // unknown extension writes nothing.
    void extensions()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(bool, asks);
        QCOMPARE(int(PageSaver::kindOf(name)), kind);
        ImageEngine page = pageOf(30, 40);
        const QString path = m_dir.filePath(name);
        int asked = 0;
        // Stands in for the options window: it counts the calls and answers for the format the
        // saver has preselected. GIF and unknown names must never get here.
        const auto outcome = PageSaver::SavePic(page, path, [&](const CompressionSetup& setup) {
            ++asked;
            CompressionChoice choice;
            choice.compressionFormat = setup.selected;
            // Values of the kind the window gives: a JPEG quality, a PNG level from 1 to 7, and
            // for TIFF 10 plus a list index.
            choice.compressionValue = setup.selected == CompressionFormat::Jpeg ? 80
                : setup.selected == CompressionFormat::Png                     ? 3
                                                                               : 11;
            // Only the extension's own format is offered.
            if (int(setup.jpegEnabled) + int(setup.pngEnabled) + int(setup.tiffEnabled) != 1)
                choice.compressionValue = 0;
            return choice;
        });
        QCOMPARE(asked, asks ? 1 : 0);
        const bool known = kind != int(PageSaver::Kind::Unknown);
        QCOMPARE(int(outcome), int(known ? PageSaver::Outcome::Saved : PageSaver::Outcome::UnknownFormat));
        // No two rows share a name, so a file found here was written by this row.
        QCOMPARE(QFile::exists(path), known);
        // The file must decode to the page's size; an unreadable one would give an empty size.
        if (known)
            QCOMPARE(QImage(path).size(), QSize(30, 40));
    }

    void cancelledOptionsWriteNothing()
    {
        ImageEngine page = pageOf(30, 40);
        const QString path = m_dir.filePath(QStringLiteral("cancelled.png"));
        // A choice left as constructed, with no format and no value, is what a cancelled window
        // gives back.
        QCOMPARE(int(PageSaver::SavePic(page, path, [](const CompressionSetup&) { return CompressionChoice(); })),
                 int(PageSaver::Outcome::Cancelled));
        QVERIFY(!QFile::exists(path));
    }

    // The page as shown: a turned page is written turned, at full size.
    void turnedPageAtFullSize()
    {
        ImageEngine page = pageOf(1200, 1800);
        page.Rotate(90, 0xFFFFFF);
        const QString path = m_dir.filePath(QStringLiteral("turned.png"));
        CompressionChoice choice;
        choice.compressionFormat = CompressionFormat::Png;
        choice.compressionValue = 3;
        PageSaver::SavePic(page, path, [&](const CompressionSetup&) { return choice; });
        // The reader takes the size from the file, 1800 by 1200 after the quarter turn of a 1200
        // by 1800 page. A file that was not written gives an invalid size, so the ignored outcome
        // is covered too.
        QCOMPARE(QImageReader(path).size(), QSize(1800, 1200));
    }

    // A failing save leaves the file that was there.
    void failedSaveKeepsTheOldFile()
    {
        // GIF asks for no options, so the empty callback passed below is never called.
        const QString path = m_dir.filePath(QStringLiteral("old.gif"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // An engine with no page loaded makes the save fail with an Error.
        ImageEngine empty;
        QVERIFY_THROWS_EXCEPTION(Error, PageSaver::SavePic(empty, path, {}));
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
    }

    // A folder that cannot take the file: the reason says in the reader's words which file could
    // not go into which folder, and why; no English text of the system's.
    void failedWriteNamesTheFile()
    {
        ImageEngine page = pageOf(30, 40);
        // Only the path is built; the folder is never created, and that is what makes the write
        // fail.
        const QString folder = m_dir.filePath(QStringLiteral("missing folder"));
        try {
            PageSaver::SavePic(page, folder + QStringLiteral("/page.gif"), {});
            QFAIL("a page was written into a folder that does not exist");
        } catch (const Error& e) {
            QCOMPARE(e.number, ENOENT);
            QCOMPARE(e.description,
                     QStringLiteral("Не удалось записать файл 'page.gif' в папку %1: такой папки нет.").arg(folder));
        }
    }

    // The page is encoded elsewhere and written beside its target under a temporary name: the
    // target gets the picture whole and nothing else is left in its folder.
    void savedPageLeavesNothingBeside()
    {
        ImageEngine page = pageOf(30, 40);
        const QString folder = m_dir.filePath(QStringLiteral("beside"));
        QVERIFY(QDir().mkpath(folder));
        PageSaver::SavePic(page, folder + QStringLiteral("/page.gif"), {});
        // Hidden files are listed as well, or a leftover whose name begins with a dot would go
        // unseen.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.gif")});
        QCOMPARE(QImageReader(folder + QStringLiteral("/page.gif")).size(), QSize(30, 40));
    }

    void proposedNames()
    {
        // The folder and the last extension go and the rest is put in lower case. Only the last
        // extension counts, so "00003.fullpic.jpg" keeps its ".fullpic".
        QCOMPARE(PageSaver::proposedName(QStringLiteral("/w/Page_07.JPG")), QStringLiteral("page_07"));
        QCOMPARE(PageSaver::proposedName(QStringLiteral("/w/00003.fullpic.jpg")), QStringLiteral("00003.fullpic"));
    }
};

// The options arrive through a callback, so no widgets are needed and the test runs without a
// display.
QTEST_GUILESS_MAIN(tst_PageSaver)
#include "tst_PageSaver.moc"
