/*
 * Saves sets of page files through ComicSaver::SaveArc and reads the resulting archives back to
 * compare member names, pixels, passwords and metadata. Most tests make pages with makePage(),
 * describe the save with job(), adjust a few fields and then check the returned status. The
 * failing and cancelled saves also check that the target is as it was and that no temporary files
 * or folders remain. That check relies on initTestCase() pointing TMPDIR at m_tmp before a save
 * runs. RAR targets are tested with a small shell script in place of the real program.
 */
#include "export/ComicSaver.h"

#include "engine/ImageEngine.h"
#include "export/RarRunner.h"
#include "loading/ComicInfo.h"
#include "loading/DjvuImport.h"
#include "support/DjvuFixtures.h"
#include "support/RealFixtures.h"
#include "support/ZipReading.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>

using namespace strivela;

// Qt Test makes one object for the whole run, so the two folders outlive the single tests and
// files from earlier tests are still there in later ones.
class tst_ComicSaver : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_tmp;   // the user's temporary folder for this run: scratch folders land here
    // Holds the pages and the finished archives, apart from the scratch folders. Tests share it,
    // so a page name used twice is overwritten and a target name should belong to one test.
    QTemporaryDir m_dir;

    // Writes a page of one flat colour and returns its path. The encoder is chosen by format, not
    // by the name's extension, so a PNG page must pass "PNG" as well. A subfolder in the name has
    // to exist already.
    QString makePage(const QString& name, int width = 200, int height = 300, const char* format = "JPG")
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        const QString path = m_dir.filePath(name);
        image.save(path, format);
        return path;
    }

    QStringList scratchFolders() const
    {
        // Matches files as well as folders, hidden ones included, so whatever a save leaves under
        // this prefix is seen.
        return QDir(m_tmp.path()).entryList({ QStringLiteral("~rlq*") }, QDir::AllEntries | QDir::Hidden);
    }

    // What is left in a folder besides the files named.
    static QStringList leftovers(const QString& folder)
    {
        // The names begin with a dot, so without QDir::Hidden the list would be empty whatever was
        // left behind.
        return QDir(folder).entryList({ QStringLiteral(".~strivela-*") }, QDir::Files | QDir::Hidden);
    }

    // Describes a JPEG save with no password, RAR program or ComicInfo set; tests fill those in
    // afterwards. The quality argument goes into compressionValue, which the PNG tests use for a
    // compression level such as 3 or 6 instead.
    ComicSaver::Job job(const QStringList& sources, const QString& target, int quality = 80)
    {
        ComicSaver::Job j;
        j.sources = sources;
        j.target = target;
        j.choice.compressionValue = quality;
        j.choice.compressionFormat = CompressionFormat::Jpeg;
        return j;
    }

    // Writes a shell script that behaves enough like rar for the tests and returns its path. The
    // caller must set RAR_LOG before the script runs, since its records go to that file and to the
    // same name with .pw added.
    QString writeStandInRar(const QString& folder)
    {
        const QString script = folder + QStringLiteral("/rar");
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        // Records its arguments, asks for the password like rar does when given -hp alone,
        // and writes the names it was given as the "archive".
        f.write("#!/bin/sh\n"
                "printf '%s\\n' \"$@\" > \"$RAR_LOG\"\n"
                "for a; do if [ \"$a\" = -hp ]; then\n"
                "  printf 'Enter password (will not be echoed): '; stty -echo; IFS= read -r pw; stty echo; echo\n"
                "  printf 'Reenter password: '; stty -echo; IFS= read -r pw2; stty echo; echo\n"
                "  [ \"$pw\" = \"$pw2\" ] || exit 3\n"
                "  printf '%s' \"$pw\" > \"$RAR_LOG.pw\"\n"
                "fi; done\n"
                "while [ \"$1\" != -- ]; do shift; done; shift\n"
                "out=\"$1\"; shift\n"
                "for n; do basename \"$n\"; done > \"$out\"\n");
        f.close();
        // Without the owner's execute bit the script could not be started as a program.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid() && m_dir.isValid());
        // Qt takes its temporary folder from TMPDIR on Unix, so this has to be set before the
        // first save. m_tmp and m_dir were created earlier and so lie outside the folder that
        // scratchFolders() lists.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        initImageEngine("tst_ComicSaver");
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("path");
        // The kind travels as an int, so the enum needs no printing support for a failed
        // comparison.
        QTest::addColumn<int>("kind");
        QTest::newRow("cbz") << "/a/b.CBZ" << int(ComicSaver::Kind::Zip);
        QTest::newRow("zip") << "/a/b.zip" << int(ComicSaver::Kind::Zip);
        // Mixed case here and in the .CBZ row shows that the extension is matched without regard
        // to case.
        QTest::newRow("mvok") << "/a/b.MvOk" << int(ComicSaver::Kind::Extended);
        QTest::newRow("cbr") << "/a/b.cbr" << int(ComicSaver::Kind::Rar);
        QTest::newRow("rar") << "/a/b.rar" << int(ComicSaver::Kind::Rar);
        QTest::newRow("7z") << "/a/b.7z" << int(ComicSaver::Kind::None);
        QTest::newRow("none") << "/a/b" << int(ComicSaver::Kind::None);
    }

    void kinds()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QCOMPARE(int(ComicSaver::kindOf(path)), kind);
    }

    void proposedNames()
    {
        const QString folder = m_dir.filePath(QStringLiteral("Issue 5"));
        // The folder is created for real, so that the first case is an existing directory with a
        // dot-free name and a trailing slash.
        QDir().mkpath(folder);
        QCOMPARE(ComicSaver::proposedName(folder + QLatin1Char('/')), QStringLiteral("issue 5"));
        // The extension is dropped and the rest lowered in case; the path need not exist.
        QCOMPARE(ComicSaver::proposedName(QStringLiteral("/comics/Issue5.CBR")), QStringLiteral("issue5"));
        QCOMPARE(ComicSaver::proposedName(QStringLiteral("/comics/Issue5")), QStringLiteral("issue5"));
    }

    // Full picture then thumbnail for each page, renumbered from 00001; thumbnails fit
    // 76x120 and are made from the full pictures.
    void extendedMemberOrder()
    {
        // The pages differ in shape: 1200x1800 and 200x300 are upright and 300x200 is wide, so the
        // thumbnail box is tried both ways.
        const QStringList pages{ makePage(QStringLiteral("x.jpg"), 1200, 1800), makePage(QStringLiteral("y.png"), 300, 200, "PNG"),
                                 makePage(QStringLiteral("z.jpg")) };
        const QString target = m_dir.filePath(QStringLiteral("three.mvok"));
        int reported = 0;
        // Returning true cancels the save, so a total other than 3 would show up as a status other
        // than Saved. Progress counts pages, not the six members written.
        const auto result = ComicSaver::SaveArc(job(pages, target), [&](int done, int total) {
            reported = done;
            return total != 3;
        });
        QCOMPARE(int(result.status), int(ComicSaver::Status::Saved));
        QCOMPARE(reported, 3);
        const fixtures::ReadArchive back = fixtures::readArchive(target);
        QVERIFY2(back.ok, qPrintable(back.error));
        QCOMPARE(back.names(),
                 QStringList({ "00001.fullpic.jpg", "00001.thumb.jpg", "00002.fullpic.jpg", "00002.thumb.jpg",
                               "00003.fullpic.jpg", "00003.thumb.jpg" }));
        const QImage full = QImage::fromData(back.members.at(0).data);
        QCOMPARE(full.size(), QSize(1200, 1800));
        // Odd positions hold the thumbnails, as the names just compared show.
        for (int i : { 1, 3, 5 }) {
            const QImage thumb = QImage::fromData(back.members.at(i).data);
            QVERIFY(!thumb.isNull());
            QVERIFY(thumb.width() <= 76 && thumb.height() <= 120);
            // One side has to touch the box, so a thumbnail that is needlessly small fails too.
            // For 1200x1800 the width limits first: 76 wide gives a height of 114.
            QVERIFY(thumb.width() == 76 || thumb.height() == 120);
        }
        QVERIFY(scratchFolders().isEmpty());
    }

    // With the "corr" toggle down the full pictures are corrected and the thumbnails are not.
    void thumbnailsAreNeverCorrected()
    {
        // A dull picture, grey 100 to 150 from left to right, which correction stretches.
        QImage dull(400, 600, QImage::Format_RGB32);
        // Dividing by 8 over 400 columns adds 0 to 49, so the greys run from 100 to 149.
        for (int x = 0; x < dull.width(); ++x)
            for (int y = 0; y < dull.height(); ++y)
                dull.setPixel(x, y, qRgb(100 + x / 8, 100 + x / 8, 100 + x / 8));
        const QString page = m_dir.filePath(QStringLiteral("dull.png"));
        QVERIFY(dull.save(page));
        // Quality 100 keeps JPEG losses well inside the margins of the grey checks below.
        auto j = job({ page }, m_dir.filePath(QStringLiteral("corrected.mvok")), 100);
        j.correctColours = true;
        QCOMPARE(int(ComicSaver::SaveArc(j, {}).status), int(ComicSaver::Status::Saved));
        const fixtures::ReadArchive back = fixtures::readArchive(j.target);
        QCOMPARE(back.members.size(), 2);
        const QImage full = QImage::fromData(back.members.at(0).data);
        const QImage thumb = QImage::fromData(back.members.at(1).data);
        // Column 2 starts at grey 100 and column 397 at 149. Limits of 60 and 200 are out of reach
        // unless the range was really stretched.
        QVERIFY(qGray(full.pixel(2, 300)) < 60);
        QVERIFY(qGray(full.pixel(397, 300)) > 200);
        // The thumbnail's edges must still be near 100 and 149. The margin of 8 leaves room for
        // scaling and JPEG rounding.
        QVERIFY(qAbs(qGray(thumb.pixel(0, thumb.height() / 2)) - 100) < 8);
        QVERIFY(qAbs(qGray(thumb.pixel(thumb.width() - 1, thumb.height() / 2)) - 149) < 8);
    }

    // Page.JPG and page.png used to become one scratch file and one page was lost.
    void pagesDifferingInCaseOrExtensionAreKept()
    {
        // makePage() does not create folders, so the subfolder comes first.
        QDir().mkpath(m_dir.filePath(QStringLiteral("case")));
        const QStringList pages{ makePage(QStringLiteral("case/Page.JPG")), makePage(QStringLiteral("case/page.png"), 100, 100, "PNG"),
                                 makePage(QStringLiteral("case/page.jpg")) };
        const QString target = m_dir.filePath(QStringLiteral("case.cbz"));
        QCOMPARE(int(ComicSaver::SaveArc(job(pages, target), {}).status), int(ComicSaver::Status::Saved));
        const fixtures::ReadArchive back = fixtures::readArchive(target);
        // The three names become the same once lowered in case and given the .jpg extension, so
        // the second and third get _2 and _3 in page order.
        QCOMPARE(back.names(), QStringList({ "page.jpg", "page_2.jpg", "page_3.jpg" }));
        // The second page is the one 100x100 picture, so its size shows that the member holds its
        // own page and not a copy of a neighbour.
        QCOMPARE(QImage::fromData(back.members.at(1).data).size(), QSize(100, 100));
    }

    // Pages of the formats read through libvips's newer loaders, and a PSD whose layers no
    // reader here decodes, are sources like any other.
    void newerFormatPagesAreSaved_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QSize>("size");
        QTest::newRow("webp") << "images/webp/lossy_hopper.webp" << QSize(128, 128);
        QTest::newRow("avif") << "images/avif/hopper.avif" << QSize(128, 128);
        QTest::newRow("jpeg xl") << "images/jxl/example_stump.jxl" << QSize(550, 368);
        QTest::newRow("psd, 32-bit") << "images/psd/rgb32float_5x5.psd" << QSize(5, 5);
    }

    void newerFormatPagesAreSaved()
    {
        REQUIRE_REAL_FIXTURES();
        QFETCH(QString, sample);
        QFETCH(QSize, size);
        // The row's tag goes into the file name, so each format gets an archive of its own.
        const QString target = m_dir.filePath(QStringLiteral("newer %1.cbz").arg(QTest::currentDataTag()));
        const auto result = ComicSaver::SaveArc(job({ fixtures::realFixture(sample) }, target), {});
        QCOMPARE(int(result.status), int(ComicSaver::Status::Saved));
        const fixtures::ReadArchive back = fixtures::readArchive(target);
        QVERIFY2(back.ok, qPrintable(back.error));
        // job() asks for JPEG, so the source's extension is replaced: hopper.avif is stored as
        // hopper.jpg.
        QCOMPARE(back.names(), QStringList({ QFileInfo(sample).completeBaseName() + QStringLiteral(".jpg") }));
        QCOMPARE(QImage::fromData(back.members.at(0).data).size(), size);
    }

    // A DjVu book's pages come from its import as PNG files: black and white at one bit a
    // pixel, grey, colour. Saved as a comic, each becomes a picture of the same page.
    void importedDjvuPagesAreSaved_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("names");
        // PNG keeps samples exactly, hence 0, while JPEG may shift them, most of all around the
        // sharp edges of black and white pages.
        QTest::addColumn<int>("tolerance");   // per sample, against the page file
        QTest::newRow("cbz of jpeg") << "book.cbz" << int(CompressionFormat::Jpeg)
                                     << QStringList{ "00001.jpg", "00002.jpg", "00003.jpg" } << 40;
        QTest::newRow("cbz of png") << "book_png.cbz" << int(CompressionFormat::Png)
                                    << QStringList{ "00001.png", "00002.png", "00003.png" } << 0;
        QTest::newRow("extended") << "book.mvok" << int(CompressionFormat::Jpeg)
                                  << QStringList{ "00001.fullpic.jpg", "00001.thumb.jpg", "00002.fullpic.jpg",
                                                  "00002.thumb.jpg", "00003.fullpic.jpg", "00003.thumb.jpg" }
                                  << 40;
    }

    void importedDjvuPagesAreSaved()
    {
        QFETCH(QString, target);
        QFETCH(int, format);
        QFETCH(QStringList, names);
        QFETCH(int, tolerance);
        // The book and its parts go into one folder and the imported pages into the other, because
        // every file found in work is taken as a page below.
        QTemporaryDir tools, work;
        const QDir dir(tools.path());
        const QString book = fixtures::bundleBook(dir, QStringLiteral("book.djvu"),
                                                  { fixtures::makeBilevelPage(dir, 1),
                                                    fixtures::makePhotoPage(dir, QStringLiteral("grey"), false),
                                                    fixtures::makePhotoPage(dir, QStringLiteral("colour"), true) });
        QVERIFY2(!book.isEmpty(), "cjb2, c44 and djvm make the book");
        DjvuImport import(DiskSpaceGuard::unlimited());
        // The spy is connected before the import starts, so the signal cannot be missed.
        QSignalSpy finished(&import, &DjvuImport::finished);
        import.start(book, work.path());
        // Waiting runs the event loop the import needs to report back, for at most a minute.
        QVERIFY(finished.wait(60000));
        QStringList pages;
        // Sorting by name gives the book's page order, which the comparison by index further down
        // depends on.
        for (const QString& name : QDir(work.path()).entryList(QDir::Files, QDir::Name))
            pages << QDir(work.path()).filePath(name);
        QCOMPARE(pages.size(), 3);

        // The last argument means a compression level of 6 for PNG and a quality of 95 for JPEG.
        auto j = job(pages, m_dir.filePath(target), format == int(CompressionFormat::Png) ? 6 : 95);
        j.choice.compressionFormat = CompressionFormat(format);
        j.numberedNames = target.endsWith(QLatin1String(".mvok"));
        QCOMPARE(int(ComicSaver::SaveArc(j, {}).status), int(ComicSaver::Status::Saved));
        const fixtures::ReadArchive back = fixtures::readArchive(j.target);
        QVERIFY2(back.ok, qPrintable(back.error));
        QCOMPARE(back.names(), names);
        // An extended comic stores a thumbnail after each full picture, so page 2, counted from 0,
        // is member 4 there and member 2 in a plain archive.
        const int step = j.numberedNames ? 2 : 1;
        for (int i = 0; i < pages.size(); ++i) {
            // Both sides are brought to one pixel format, so one-bit and grey pages can be
            // compared with their saved pictures channel by channel.
            const QImage page = QImage(pages.at(i)).convertToFormat(QImage::Format_RGB32);
            const QImage saved = QImage::fromData(back.members.at(i * step).data).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(saved.size(), page.size());
            int largest = 0;
            // Looking at every seventh pixel both ways covers about one in 49, which keeps the
            // test quick. The largest difference in one channel decides.
            for (int y = 0; y < page.height(); y += 7) {
                for (int x = 0; x < page.width(); x += 7) {
                    const QRgb a = page.pixel(x, y), b = saved.pixel(x, y);
                    largest = std::max({ largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                         std::abs(qBlue(a) - qBlue(b)) });
                }
            }
            QVERIFY2(largest <= tolerance, qPrintable(QStringLiteral("page %1 differs by %2").arg(i + 1).arg(largest)));
        }
        QVERIFY(scratchFolders().isEmpty());
    }

    void pngPagesAndNumberedNames()
    {
        // The sources carry the names an extended comic gives its full pictures, and the expected
        // result has that middle part gone.
        auto j = job({ makePage(QStringLiteral("00001.fullpic.jpg")), makePage(QStringLiteral("00002.fullpic.jpg")) },
                     m_dir.filePath(QStringLiteral("numbered.zip")), 3);
        j.numberedNames = true;
        j.choice.compressionFormat = CompressionFormat::Png;
        QCOMPARE(int(ComicSaver::SaveArc(j, {}).status), int(ComicSaver::Status::Saved));
        const fixtures::ReadArchive back = fixtures::readArchive(j.target);
        QCOMPARE(back.names(), QStringList({ "00001.png", "00002.png" }));
        // The PNG signature shows that the page was really encoded anew and not just renamed from
        // its JPEG source.
        QVERIFY(back.members.at(0).data.startsWith("\x89PNG"));
    }

    void encryptedComic()
    {
        // Spaces and both kinds of quote would come out changed if the password were passed
        // through a shell or a quoted command line unescaped.
        const QString password = QStringLiteral("pass \"word\" 'x'");
        auto j = job({ makePage(QStringLiteral("e1.jpg")) }, m_dir.filePath(QStringLiteral("enc.cbz")));
        j.choice.currentPassword = password;
        QCOMPARE(int(ComicSaver::SaveArc(j, {}).status), int(ComicSaver::Status::Saved));
        const fixtures::ReadArchive back = fixtures::readArchive(j.target, password.toUtf8());
        QVERIFY2(back.ok, qPrintable(back.error));
        // Reading with the right password would also succeed on an unencrypted archive, so the
        // member's own flag is checked as well.
        QVERIFY(back.members.first().encrypted);
    }

    // The old file used to be deleted before the new one existed.
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("ext");
        // Tells the two ways a save can stop early apart: an unreadable page or a cancel from the
        // progress report.
        QTest::addColumn<bool>("cancel");
        QTest::newRow("bad page, cbz") << "cbz" << false;
        QTest::newRow("bad page, mvok") << "mvok" << false;
        QTest::newRow("cancelled, cbz") << "cbz" << true;
    }

    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, ext);
        QFETCH(bool, cancel);
        // The flag is appended as 0 or 1, giving keep-cbz0, keep-mvok0 and keep-cbz1, so what one
        // row leaves cannot be mistaken for another's.
        const QString folder = m_dir.filePath(QStringLiteral("keep-") + ext + QString::number(cancel));
        QDir().mkpath(folder);
        const QString target = folder + QStringLiteral("/old.") + ext;
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old file is plain text and no archive, so a reader that opens it successfully would
        // mean it had been replaced.
        old.write("old contents");
        old.close();
        const QString broken = folder + QStringLiteral("/broken.jpg");
        QFile bad(broken);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The first bytes are those of a JPEG but no picture follows, so the page looks right by
        // its signature and fails when decoded.
        bad.write("\xFF\xD8\xFF\xE0 not really a picture");
        bad.close();

        // The good page comes first, so there is already finished work to throw away. In the
        // cancelled row the report stops the save after that page, and the broken one behind it
        // must not turn the result into Failed.
        const auto result = ComicSaver::SaveArc(job({ makePage(QStringLiteral("good.jpg")), broken }, target),
                                                [&](int done, int) { return cancel && done == 1; });
        QCOMPARE(int(result.status), int(cancel ? ComicSaver::Status::Cancelled : ComicSaver::Status::Failed));
        if (!cancel)
            QVERIFY(!result.error.description.isEmpty());
        QCOMPARE(fixtures::readArchive(target).ok, false);
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Byte for byte the same contents, so the target was neither truncated nor partly written.
        QCOMPARE(kept.readAll(), QByteArray("old contents"));
        QVERIFY(leftovers(folder).isEmpty());
        QVERIFY(scratchFolders().isEmpty());
    }

    void workerFailureIsTheResult_data()
    {
        // The column holds the code to run inside the progress report, so one test body can raise
        // quite different failures.
        QTest::addColumn<std::function<void()>>("failure");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("description");
        // The system's text is looked up at run time instead of being written out, since it
        // depends on the platform and its language.
        QTest::newRow("out of memory") << std::function<void()>([] { throw std::bad_alloc(); }) << ENOMEM
                                       << (QStringLiteral("Не хватает памяти: ") + QString::fromLocal8Bit(std::strerror(ENOMEM)));
        // A thrown int has neither a message nor an error number, so the result falls back to 0
        // and a general sentence.
        QTest::newRow("not an exception class") << std::function<void()>([] { throw 3; }) << 0
                                                << QStringLiteral("Неизвестная ошибка.");
    }

    // The save runs on a worker: what fails there, the progress report's own code included,
    // comes back as a failed result, with the old file and no scratch folder left behind.
    void workerFailureIsTheResult()
    {
        QFETCH(std::function<void()>, failure);
        const QString folder = m_dir.filePath(QStringLiteral("worker-") + QTest::currentDataTag());
        QDir().mkpath(folder);
        const QString target = folder + QStringLiteral("/comic.cbz");
        const QStringList pages{ makePage(QStringLiteral("w1.jpg")), makePage(QStringLiteral("w2.jpg")) };
        // The failure is raised once the first of two pages is done, so the save is under way and
        // has something to clean up.
        const ComicSaver::Result result = ComicSaver::SaveArc(job(pages, target), [&failure](int done, int) {
            if (done == 1)
                failure();
            return false;
        });
        QCOMPARE(int(result.status), int(ComicSaver::Status::Failed));
        // QTEST compares with the value of the named column in the current row.
        QTEST(result.error.number, "number");
        QTEST(result.error.description, "description");
        // There was no file at the target before this save, so a failed one must not create it.
        QVERIFY(!QFile::exists(target));
        QVERIFY(leftovers(folder).isEmpty());
        QVERIFY(scratchFolders().isEmpty());
    }

    // A folder that cannot be written to is found before any page is encoded.
    void unwritableFolderIsFoundFirst()
    {
        const QString target = m_dir.filePath(QStringLiteral("no-such-folder/x.cbz"));
        // Counts the progress reports. Zero at the end shows that no page was reported done before
        // the folder was found to be missing.
        int encoded = 0;
        const auto result = ComicSaver::SaveArc(job({ makePage(QStringLiteral("u1.jpg")) }, target), [&](int, int) {
            ++encoded;
            return false;
        });
        QCOMPARE(int(result.status), int(ComicSaver::Status::Failed));
        // The number is the system's own code, which lets callers tell failures apart without
        // reading the Russian text.
        QCOMPARE(result.error.number, ENOENT);
        QCOMPARE(result.error.description, QStringLiteral("Не удалось записать файл 'x.cbz' в папку %1: такой папки нет.")
                                               .arg(m_dir.filePath(QStringLiteral("no-such-folder"))));
        QCOMPARE(encoded, 0);
        QVERIFY(scratchFolders().isEmpty());
    }

    // The system's refusal is told in the reader's words, naming the file and the folder; the
    // system's own (English) text only follows a Russian sentence for the rare failures.
    void writeErrorsSayWhichFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("reason");
        const QString locked = m_dir.filePath(QStringLiteral("locked"));
        QDir().mkpath(locked);
        // Read and execute rights let the folder be entered and listed but not written to.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QTest::newRow("no permission") << locked << QStringLiteral("out.cbz") << EACCES
                                       << QStringLiteral("нет прав на запись в эту папку");
        const QString file = m_dir.filePath(QStringLiteral("plain-file"));
        QFile f(file);
        // Opening for writing is enough to create the empty file. Using it as a folder then fails
        // with ENOTDIR.
        QVERIFY(f.open(QIODevice::WriteOnly));
        QTest::newRow("rare: a file in place of the folder") << file << QStringLiteral("out.cbz") << ENOTDIR
                                                             << QString::fromLocal8Bit(std::strerror(ENOTDIR));
        // 300 letters and the extension make 304 characters, above the 255 bytes that common file
        // systems allow for a name.
        QTest::newRow("name too long") << m_dir.path() << QString(300, QLatin1Char('n')) + QStringLiteral(".cbz")
                                       << ENAMETOOLONG << QStringLiteral("слишком длинное имя файла");
    }

    void writeErrorsSayWhichFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(int, number);
        QFETCH(QString, reason);
        // The superuser can write here despite the permissions, so EACCES would not occur. The
        // other rows do not depend on rights and still run.
        if (number == EACCES && QFileInfo(folder).isWritable())
            QSKIP("Running with rights that write into any folder");
        const QString target = folder + QLatin1Char('/') + name;
        const auto result = ComicSaver::SaveArc(job({ makePage(QStringLiteral("w1.jpg")) }, target), {});
        QCOMPARE(int(result.status), int(ComicSaver::Status::Failed));
        QCOMPARE(result.error.number, number);
        // The sentence is put together from file name, folder and reason, and ends in exactly one
        // full stop.
        QCOMPARE(result.error.description,
                 QStringLiteral("Не удалось записать файл '%1' в папку %2: ").arg(name, folder) + reason + QLatin1Char('.'));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(scratchFolders().isEmpty());
    }

    void comicInfoIsCarried_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("cbz") << QStringLiteral("described.cbz");
        QTest::newRow("extended") << QStringLiteral("described.mvok");
        QTest::newRow("zip") << QStringLiteral("described.zip");
    }

    // The comic's ComicInfo.xml goes into the new archive as it was, beside the pages.
    void comicInfoIsCarried()
    {
        QFETCH(QString, name);
        // Irregular details such as the line break and the Cyrillic text are there to be
        // preserved, since the member is later compared byte for byte.
        const QByteArray xml = "<?xml version=\"1.0\"?>\n<ComicInfo><Series>Сага</Series><Number>3</Number>"
                               "<Title>Третий том</Title></ComicInfo>\n";
        auto j = job({ makePage(QStringLiteral("c1.jpg")), makePage(QStringLiteral("c2.jpg")) }, m_dir.filePath(name));
        // Extended comics use numbered names and two members a page, so two pages and the
        // description make five members; the plain archives have three.
        j.numberedNames = name.endsWith(QStringLiteral(".mvok"));
        j.comicInfo = xml;
        QCOMPARE(int(ComicSaver::SaveArc(j, {}).status), int(ComicSaver::Status::Saved));
        const fixtures::ReadArchive back = fixtures::readArchive(j.target);
        QVERIFY2(back.ok, qPrintable(back.error));
        // Counting by name catches a missing description as well as one stored twice.
        QCOMPARE(back.names().count(QStringLiteral("ComicInfo.xml")), 1);
        for (const fixtures::ReadMember& member : back.members) {
            if (member.name == QStringLiteral("ComicInfo.xml"))
                QCOMPARE(member.data, xml);
        }
        // Reading the finished archive through the program's own loader shows that the description
        // is found there and its series, number and title understood.
        QCOMPARE(ComicInfo::fromArchive(j.target).caption(), QStringLiteral("Сага #3 — Третий том"));
        // The pages are all there as before.
        QCOMPARE(back.members.size(), 1 + (j.numberedNames ? 4 : 2));
        QVERIFY(scratchFolders().isEmpty());
    }

    // A comic without one gets none.
    void noComicInfoWithoutOne()
    {
        const auto j = job({ makePage(QStringLiteral("n1.jpg")) }, m_dir.filePath(QStringLiteral("plain.cbz")));
        QCOMPARE(int(ComicSaver::SaveArc(j, {}).status), int(ComicSaver::Status::Saved));
        // Comparing the complete list rules out an empty ComicInfo.xml beside the page.
        QCOMPARE(fixtures::readArchive(j.target).names(), QStringList{ QStringLiteral("n1.jpg") });
    }

    // job() sets no rarProgram, so a .cbr target has nothing to run. This is reported with a
    // status of its own, not as a general failure, and nothing is left on disk.
    void rarMissing()
    {
        const QString target = m_dir.filePath(QStringLiteral("none.cbr"));
        QCOMPARE(int(ComicSaver::SaveArc(job({ makePage(QStringLiteral("r0.jpg")) }, target), {}).status),
                 int(ComicSaver::Status::RarMissing));
        QVERIFY(!QFile::exists(target));
        QVERIFY(scratchFolders().isEmpty());
    }

    void rarStandIn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("name");
        QTest::newRow("no password") << QString() << QStringLiteral("plain.cbr");
        // The password contains text that looks like a switch, and the file name begins with one,
        // so both would show up if they were read as options.
        QTest::newRow("password, awkward name") << QStringLiteral("my \"pass\" -hpx 'y'") << QStringLiteral("-rf Комикс \"5\".rar");
    }

    // The password reaches rar through its prompt, never its arguments, and a name starting
    // with "-" is never taken as a switch.
    void rarStandIn()
    {
        QFETCH(QString, password);
        QFETCH(QString, name);
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const QString script = writeStandInRar(bin);
        const QString log = m_dir.filePath(QStringLiteral("rar.log"));
        // Records from the previous row are removed, or a run that logged nothing could pass on
        // old ones.
        QFile::remove(log);
        QFile::remove(log + QStringLiteral(".pw"));
        // The script gets this path through the environment it inherits, which keeps it out of the
        // arguments being tested.
        qputenv("RAR_LOG", QFile::encodeName(log));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ':' + oldPath);
        QCOMPARE(RarRunner::findProgram(), script);
        qputenv("PATH", oldPath);

        auto j = job({ makePage(QStringLiteral("r1.jpg")), makePage(QStringLiteral("r2.jpg")) }, m_dir.filePath(name));
        j.choice.currentPassword = password;
        j.rarProgram = script;
        j.comicInfo = "<ComicInfo><Title>T</Title></ComicInfo>";
        const auto result = ComicSaver::SaveArc(j, {});
        QVERIFY2(result.status == ComicSaver::Status::Saved, qPrintable(result.error.description));
        QFile archive(j.target);
        QVERIFY(archive.open(QIODevice::ReadOnly));
        QCOMPARE(archive.readAll(), QByteArray("r1.jpg\nr2.jpg\nComicInfo.xml\n"));

        QFile args(log);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The log ends in a line break, which would otherwise add an empty last entry.
        const QStringList recorded = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const int dashes = recorded.indexOf(QStringLiteral("--"));
        // indexOf gives -1 when "--" is missing and 0 when nothing comes before it; both are
        // wrong.
        QVERIFY(dashes > 0);
        QCOMPARE(recorded.mid(0, 3), QStringList({ "a", "-ep", "-ed" }));
        // The bare -hp switch makes rar ask for the password, so it must be present exactly when
        // there is one.
        QCOMPARE(recorded.contains(QStringLiteral("-hp")), !password.isEmpty());
        // Looks at every argument for the password, even as part of a longer one. Those after "--"
        // must be absolute paths, so "-rf Комикс" reaches rar behind a slash and cannot begin with
        // a dash.
        for (const QString& arg : recorded) {
            QVERIFY(!password.isEmpty() ? !arg.contains(password) : true);
            if (recorded.indexOf(arg) > dashes)
                QVERIFY(arg.startsWith(QLatin1Char('/')));
        }
        if (!password.isEmpty()) {
            // The script stores what was typed at its prompt, so equality here shows that quotes,
            // spaces and dashes arrived unchanged.
            QFile given(log + QStringLiteral(".pw"));
            QVERIFY(given.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(given.readAll()), password);
        }
        QVERIFY(scratchFolders().isEmpty());
        QVERIFY(leftovers(m_dir.path()).isEmpty());
    }
};

// A core application without a GUI is enough, since QImage needs no display, and it still provides
// the event loop for the DjVu import.
QTEST_GUILESS_MAIN(tst_ComicSaver)
#include "tst_ComicSaver.moc"
