/*
 * Drives a MainWindow through opening, paging, saving and closing comics, and checks what shows
 * from outside: page list, caption, title, messages and the work folders on disk. A test writes an
 * archive or takes a real fixture, calls LoadArc(), then polls until the reader has stopped
 * listing and the window has stopped unpacking, since both go on while the event loop runs. init()
 * gives every test a new window whose password asker reads m_answer and m_askingFails and records
 * its calls in m_asked. Messages gather in m_fixture.messages, so a test can demand silence or an
 * exact sequence. Work folders are looked for under m_temp, which shows whether a closed comic has
 * left anything behind.
 */
#include "support/ArchiveFixtures.h"
#include "support/DjvuFixtures.h"
#include "support/ListingHold.h"
#include "support/WindowFixture.h"
#include "support/ZipReading.h"
#include "engine/ImageEngine.h"
#include "app/CommandBar.h"
#include "app/MainWindow.h"
#include "app/Options.h"
#include "export/ComicSaver.h"
#include "loading/ComicInfo.h"
#include "view/PagePicture.h"
#include "view/PageView.h"
#include "common/PathHelpers.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <vips/vips8>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <new>


using namespace strivela;

namespace {

// Encodes a picture of one colour in memory. Pages made here differ only in size, so the tests
// tell them apart by the width and height shown in the caption.
QByteArray jpeg(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to choose it from.
    img.save(&buffer, "JPG");
    return bytes;
}

// A WebP file of w x h pixels, made as the comic makers of today make their pages.
QByteArray webp(int w, int h)
{
    // black() makes one band unless told otherwise, and adding a constant gives a floating-point
    // picture, which is why the next step casts back to 8-bit samples before encoding.
    const vips::VImage picture = vips::VImage::black(w, h, vips::VImage::option()->set("bands", 3)) + 90;
    void* data = nullptr;
    size_t size = 0;
    picture.cast(VIPS_FORMAT_UCHAR).write_to_buffer(".webp", &data, &size);
    // The byte array takes its own copy, so the buffer that vips allocated and handed over can be
    // freed before returning.
    const QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    g_free(data);
    return bytes;
}

// The last message expected whenever an open ends without a single page to show.
const QString noPages = fixtures::noPagesMessage;

} // namespace

// Lets webpPagesOpen_data() keep the whole contents of an archive as one column of its table.
Q_DECLARE_METATYPE(QList<fixtures::ZipMember>)

class tst_OpenArchives : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls initTestCase() once, init() and cleanup() around every test and every row of
    // its table, and a slot ending in _data before its namesake, to fill that table.
    void initTestCase();
    void init();
    void cleanup();
    void nextComicAfterTheLastPage();
    void heldPageDownStopsAtTheEndOfEachComic();
    void realComics_data();
    void realComics();
    void otherKindsOfComics_data();
    void otherKindsOfComics();
    void encryptedCb7SaysWhy();
    void encryptedCbz_data();
    void encryptedCbz();
    void passwordWindowOutOfMemory();
    void extendedFormatShowsFullPictures();
    void savedComicsOpenAgain_data();
    void savedComicsOpenAgain();
    void savedComicKeepsItsComicInfo_data();
    void savedComicKeepsItsComicInfo();
    void encryptedRarCannotBeRead();
    void webpPagesOpen_data();
    void webpPagesOpen();
    void pageChosenWhileUnpackingIsShownWhenReady();
    void closingWhileUnpackingLeavesNoWorkFolder();
    void closeWinsOverASlowListing_data();
    void closeWinsOverASlowListing();
    void tenThousandTinyPages();
    void archiveListedAheadIsTakenOver();
    void djvuBookOpensAsItsPages();
    void damagedDjvuEndsWithMessages_data();
    void damagedDjvuEndsWithMessages();

private:
    // The names of the work folders now on disk, joined by commas. An empty string means there are
    // none, and a string without a comma means there is one at most.
    QString workFolders() const;
    // Kept apart from m_data, so that workFolders() looks through a place where the tests put no
    // archives of their own.
    QTemporaryDir m_temp;
    // Holds the archives the tests write. It lasts for the whole run, so the tests use different
    // file names in it.
    QTemporaryDir m_data;
    fixtures::WindowFixture m_fixture;
    // The window of the running test, set by init() and cleared by cleanup(). A test that needs
    // one built differently puts another here.
    MainWindow* m_window = nullptr;
    // The paths a password was asked for, in order. It is emptied only between tests, so a second
    // open within one test adds to it.
    QStringList m_asked;
    // What the password asker returns. init() leaves it as it is, so a test that depends on the
    // password sets it before opening.
    QString m_answer;
    bool m_askingFails = false;   // the password window runs out of memory
};

void tst_OpenArchives::initTestCase()
{
    // The last argument is the folder that workFolders() searches later, so both have to name the
    // same place.
    fixtures::WindowFixture::setUpProcess("tst_OpenArchives", m_data.filePath("config"), m_temp.path());
}

// m_askingFails is put back here as well as in the test that sets it, because a failed check
// returns from a test at once and would leave it on for the next one.
void tst_OpenArchives::init()
{
    m_asked.clear();
    m_askingFails = false;
    m_window = m_fixture.makeWindow();
    // The asker captures this object and not the values, so a test may change m_answer or
    // m_askingFails after init() and the next question sees the change. The path is recorded
    // before the throw, so a question that fails is counted too.
    m_window->setPasswordAsker([this](const QString& path) {
        m_asked << path;
        if (m_askingFails)
            throw std::bad_alloc();
        return m_answer;
    });
    m_window->resize(900, 700);
    m_window->show();
}

// Runs after a failed test too. The pointer is cleared so that nothing reaches for the closed
// window before init() makes the next one.
void tst_OpenArchives::cleanup()
{
    m_fixture.closeWindow();
    m_window = nullptr;
}

QString tst_OpenArchives::workFolders() const
{
    // The folder is read anew at each call, so the result can be polled while folders are still
    // being removed. Two folders give one comma, and callers that allow a single folder check that
    // the comma count is 0.
    return QDir(m_temp.path()).entryList({"~rlq*"}, QDir::Dirs | QDir::NoDotAndDotDot).join(',');
}

void tst_OpenArchives::closeWinsOverASlowListing_data()
{
    // The value picks the branch of the test. After "window" and "comic" nothing may stay open and
    // no work folder may remain, while after "another" the new comic must be the one on show.
    QTest::addColumn<QString>("close");
    QTest::newRow("window closed") << "window";
    QTest::newRow("comic closed") << "comic";
    QTest::newRow("another comic opened") << "another";
}

// A damaged archive whose listing is slow: whatever closes it while the listing runs wins.
// The window goes at once, no message about the archive comes afterwards, and its work folder
// is removed once the listing returns.
void tst_OpenArchives::closeWinsOverASlowListing()
{
    QFETCH(QString, close);
    const QString damaged = m_data.filePath("slow damaged.cbz");
    {
        // The braces close the file, and so write out its bytes, before LoadArc() reads it.
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first four bytes are the signature of a zip entry, and what follows is one byte
        // repeated 4000 times. The file begins like a zip but has no proper entry after that.
        file.write(QByteArray("PK\x03\x04", 4) + QByteArray(4000, '\x5a'));
    }
    const QString good = m_data.filePath("after the slow one.cbz");
    QCOMPARE(fixtures::writeZip(good, {fixtures::file("1.jpg", jpeg(30, 45)), fixtures::file("2.jpg", jpeg(30, 45))}),
             QString());
    fixtures::ListingHold hold;
    // The gate has to be in place before LoadArc(), which starts the listing that is to be held.
    m_window->reader().setListingGate(hold.gate());
    m_window->LoadArc(damaged, false);
    QVERIFY(m_window->isUnpacking());
    // Makes sure the listing has really begun and is standing at the gate. Without this wait the
    // close below could come before there was any listing to win over.
    QVERIFY(hold.waitUntilReached());
    if (close == "window") {
        // The program's loop ends with its last window, while the listing still runs.
        QTimer::singleShot(0, m_window, [this] { m_window->close(); });
        // The timer fires only once the loop runs, so the close happens inside exec(). That exec()
        // returns while the listing is still held shows that closing does not wait for it.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!m_window->isVisible());
    } else if (close == "comic") {
        m_window->CloseComix();
    } else {
        // The gate is taken off first, so that the good archive is listed freely while the damaged
        // one is still held.
        m_window->reader().setListingGate({});
        m_window->LoadArc(good, false);
    }
    // Only now can the damaged archive's listing return. The checks below are about what its late
    // result does, so they have to come after this.
    hold.go.release();
    // The abandoned listing has been dealt with once the reaper is idle. Checking earlier could
    // miss a message or a folder that it still brings.
    QTRY_VERIFY(!m_window->reader().reaper().isBusy());
    if (close == "another") {
        QTRY_COMPARE(m_window->pageBox()->count(), 2);
        QCOMPARE(m_window->comic().sourcePath, good);
    } else {
        // Gives events already queued a turn, so that a late result would have its effect before
        // the comic is checked.
        QTest::qWait(0);
        QVERIFY(!m_window->comic().isOpen());
        QTRY_COMPARE(workFolders(), QString());
    }
    // Holds for all three rows: the damaged archive was given up before its listing ended, so its
    // damage is not reported.
    QCOMPARE(m_fixture.messages, QStringList());
}

// The command line's archive is listed while the window is built; its open takes that listing
// over rather than listing it again, and another archive opened instead replaces it.
void tst_OpenArchives::archiveListedAheadIsTakenOver()
{
    REQUIRE_REAL_FIXTURES();
    const QString path = fixtures::realFixture("comics/Captain_Science_001.cbz");
    // Replaces the window from init() with one that is given the path while it is built. The
    // listing must already be running at the next line, before show() and LoadArc().
    m_window = m_fixture.makeWindow(path);
    QVERIFY(m_window->reader().isListing());
    // Noted before LoadArc(). The same folder afterwards shows that the open went on with the
    // listing under way and did not start a new one in a folder of its own.
    const QString folder = m_window->comic().workFolderPath();
    m_window->show();
    m_window->LoadArc(path, false);
    QCOMPARE(m_window->comic().workFolderPath(), folder);
    QTRY_VERIFY(m_window->pageView()->hasPage());
    QCOMPARE(m_window->comic().sourcePath, path);
    QVERIFY(m_window->currentPageFile().startsWith(folder + "/"));
    QCOMPARE(workFolders().count(','), 0);
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));

    // The second half lists one archive ahead and opens another. The path, the page count and the
    // single remaining folder must then all belong to the second one.
    m_window = m_fixture.makeWindow(path);
    const QString other = fixtures::realFixture("7z/7z_1png_komga.7z");
    m_window->show();
    m_window->LoadArc(other, false);
    QTRY_VERIFY(m_window->pageView()->hasPage());
    QCOMPARE(m_window->comic().sourcePath, other);
    QCOMPARE(m_window->pageBox()->count(), 1);
    // Polled, because the folder of the listing that was replaced may go a little after the new
    // page is shown.
    QTRY_COMPARE(workFolders().count(','), 0);
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));
}

void tst_OpenArchives::realComics_data()
{
    QTest::addColumn<QString>("fixture");
    // The number of pages expected, or -1 where the row does not fix it; the test then asks only
    // for more than one.
    QTest::addColumn<int>("pages");
    QTest::newRow("cbz") << "comics/Captain_Science_001.cbz" << -1;
    QTest::newRow("cbr") << "comics/Captain_Science_001-cbi.cbr" << -1;
    QTest::newRow("rar4 stored") << "rar/rar4_stored_3png_komga.rar" << 3;
    // A solid archive packs its members as one stream, so a later page can be unpacked only by
    // going through those before it.
    QTest::newRow("rar5 solid") << "rar/rar5_solid_3png_komga.rar" << 3;
    QTest::newRow("rar4 solid") << "rar/rar4_solid_3png_komga.rar" << 3;
    QTest::newRow("7z") << "7z/7z_1png_komga.7z" << 1;
    // The package thumbnail is a JPEG member too, so it becomes a page.
    QTest::newRow("docx") << "office/docx_3png_python-docx.docx" << 4;
    QTest::newRow("xlsx") << "office/xlsx_2png_poi.xlsx" << 2;
}

void tst_OpenArchives::realComics()
{
    QFETCH(QString, fixture);
    QFETCH(int, pages);
    REQUIRE_REAL_FIXTURES();
    const QString path = fixtures::realFixture(fixture);
    m_window->LoadArc(path, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    // Listing fills the page box and unpacking writes the files behind it, so the two are waited
    // for separately. The whole comic has to be unpacked here, hence the longer limit of 20
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isUnpacking(), 20000);
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));
    QVERIFY(m_window->comic().isOpen());
    if (pages > 0)
        QCOMPARE(m_window->pageBox()->count(), pages);
    else
        QVERIFY(m_window->pageBox()->count() > 1);
    QVERIFY(m_window->pageView()->hasPage());
    // The slash is part of the comparison, so a folder whose name merely begins the same way would
    // not pass.
    QVERIFY(m_window->currentPageFile().startsWith(m_window->comic().workFolderPath() + "/"));
    // A comic that describes itself in ComicInfo.xml is named by it in the title bar.
    const QString described = ComicInfo::fromArchive(path).caption();
    QCOMPARE(m_window->windowTitle(), (described.isEmpty() ? GetName(path) : described) + " - " + m_window->baseCaption());
    // One work folder is right while the comic is open, so only a second one, which brings a
    // comma, fails here. After CloseComix() the string must be empty.
    QTRY_COMPARE(workFolders().count(','), 0);
    m_window->CloseComix();
    QTRY_COMPARE(workFolders(), QString());
}

void tst_OpenArchives::otherKindsOfComics_data()
{
    QTest::addColumn<QString>("name");
    // The format actually written into the file. In the last two rows it disagrees with the
    // suffix, so those comics open only if the contents decide and not the name.
    QTest::addColumn<int>("format");
    QTest::newRow("cb7") << "book.cb7" << int(ARCHIVE_FORMAT_7ZIP);
    QTest::newRow("cbt") << "book.cbt" << int(ARCHIVE_FORMAT_TAR_USTAR);
    QTest::newRow("cbr that is a zip") << "book.cbr" << int(ARCHIVE_FORMAT_ZIP);
    QTest::newRow("cbz that is a 7z") << "book.cbz" << int(ARCHIVE_FORMAT_7ZIP);
}

void tst_OpenArchives::otherKindsOfComics()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    const QString path = m_data.filePath(name);
    // Twelve pages inside a folder, with padded numbers and widths that grow by one: n = 1 gives
    // Book/p01.jpg, 41 wide, and n = 12 gives Book/p12.jpg, 52 wide.
    QList<fixtures::ZipMember> members;
    for (int n = 1; n <= 12; ++n)
        members << fixtures::file("Book/p" + QByteArray::number(n).rightJustified(2, '0') + ".jpg", jpeg(40 + n, 60));
    QCOMPARE(fixtures::writeArchive(path, members, format), QString());
    m_window->LoadArc(path, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QVERIFY(m_window->comic().isOpen());
    QCOMPARE(m_window->pageBox()->count(), 12);
    QTRY_VERIFY(m_window->pageView()->hasPage());
    // The archive's own Book folder is not repeated on disk: the page lies directly in the work
    // folder.
    QCOMPARE(m_window->currentPageFile(), m_window->comic().workFolderPath() + "/p01.jpg");
    QTRY_VERIFY(!m_window->isUnpacking());
    // The index counts from 0, so 11 is the twelfth page, p12.jpg, and the caption must give its
    // width as 40 + 12 = 52.
    m_window->pageBox()->setCurrentIndex(11);
    QTRY_COMPARE(m_window->pageCaption()->text(), QString("p12.jpg (52x60)"));
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));
    // These archives carry no ComicInfo.xml, so the title bar shows the file name.
    QCOMPARE(m_window->windowTitle(), name + " - " + m_window->baseCaption());
}

// No password can open a 7z here: the user is told so instead of being asked for one.
void tst_OpenArchives::encryptedCb7SaysWhy()
{
    const QString program = fixtures::sevenZipProgram();
    if (program.isEmpty())
        QSKIP("7-Zip is not installed (tools/deps.sh installs it)");
    QTemporaryDir source;
    QVERIFY(fixtures::writeFiles(source.path(), {fixtures::file("p1.jpg", jpeg(40, 60))}));
    const QString path = m_data.filePath("Locked.cb7");
    // The -p switch takes the password that follows it directly, here pw. An empty result from the
    // helper means the archive was made.
    QCOMPARE(fixtures::runSevenZip(source.path(), {"a", "-t7z", "-ppw", path, "p1.jpg"}), QString());
    // This is the right password, so the open does not fail for want of a good answer. m_asked
    // staying empty shows that the question was never put.
    m_answer = "pw";
    m_window->LoadArc(path, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    QVERIFY(!m_window->comic().isOpen());
    QCOMPARE(m_asked, QStringList());
    // The reason comes first and the general message last. The file is Locked.cb7, but the message
    // gives its name in lower case.
    QCOMPARE(m_fixture.messages,
             (QStringList{"Архив 'locked.cb7' зашифрован, а эта система не умеет расшифровывать архивы 7z.", noPages}));
    QTRY_COMPARE(workFolders(), QString());
}

void tst_OpenArchives::encryptedCbz_data()
{
    QTest::addColumn<QString>("answer");
    // 0 stands for an open that must fail: the test then expects the one closing message and no
    // work folder.
    QTest::addColumn<int>("pages");
    QTest::newRow("right password") << "s3cret pw" << 2;
    QTest::newRow("wrong password") << "nope" << 0;
    QTest::newRow("cancelled") << "" << 0;
}

void tst_OpenArchives::encryptedCbz()
{
    QFETCH(QString, answer);
    QFETCH(int, pages);
    const QString cbz = m_data.filePath("locked.cbz");
    QCOMPARE(fixtures::writeZipRefusing(cbz, {fixtures::file("p1.jpg", jpeg(40, 60)), fixtures::file("p2.jpg", jpeg(40, 60))},
                                        "s3cret pw", answer.toUtf8()),
             QString());
    m_answer = answer;
    m_window->LoadArc(cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    // Asked exactly once, and for this archive. A wrong answer is not followed by a second
    // question.
    QCOMPARE(m_asked, QStringList{cbz});
    QCOMPARE(m_window->pageBox()->count(), pages);
    if (pages == 0) {
        QCOMPARE(m_fixture.messages, QStringList{noPages});
        QTRY_COMPARE(workFolders(), QString());
        return;
    }
    QVERIFY(m_fixture.messages.isEmpty());
    // The password is forgotten after each open: opening again asks again.
    m_window->LoadArc(cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    // m_asked still holds the question from the first open, so two entries mean that the second
    // open asked once more.
    QTRY_COMPARE(m_asked.size(), 2);
}

// The password window is asked for the unpacking worker from the event loop: running out of
// memory there is told, the comic ends as one without a password, and its work folder goes.
void tst_OpenArchives::passwordWindowOutOfMemory()
{
    const QString cbz = m_data.filePath("locked-oom.cbz");
    QCOMPARE(fixtures::writeZip(cbz, {fixtures::file("p1.jpg", jpeg(40, 60)), fixtures::file("p2.jpg", jpeg(40, 60))},
                                "s3cret pw"),
             QString());
    // Works although the asker was installed earlier, because the asker looks at the flag when it
    // is called.
    m_askingFails = true;
    m_window->LoadArc(cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    QCOMPARE(m_asked, QStringList{cbz});
    // The error is told first, then the usual end of an open without pages. The number and the
    // text of ENOMEM are taken from the system at run time, so the comparison does not depend on
    // one platform's wording.
    QCOMPARE(m_fixture.messages, (QStringList{"Ошибка " + QString::number(ENOMEM) + " в LoadArc:\n"
                                                  + (QStringLiteral("Не хватает памяти: ") + QString::fromLocal8Bit(std::strerror(ENOMEM))),
                                              noPages}));
    QVERIFY(!m_window->comic().isOpen());
    QTRY_COMPARE(workFolders(), QString());
    // The window goes on: the next open asks again.
    m_askingFails = false;
    // The same window and the same archive are used again, so success here shows that the failed
    // question left nothing behind that blocks a later open.
    m_answer = QStringLiteral("s3cret pw");
    m_window->LoadArc(cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    QCOMPARE(m_window->pageBox()->count(), 2);
    QVERIFY(m_window->comic().isOpen());
}

void tst_OpenArchives::extendedFormatShowsFullPictures()
{
    const QString mvok = m_data.filePath("book.mvok");
    // Each page is a pair, a thumbnail and a full picture, so four members must make two pages.
    // The sizes tell them apart: 20x30 in the caption would mean a thumbnail was shown.
    QCOMPARE(fixtures::writeZip(mvok, {fixtures::file("00001.thumb.jpg", jpeg(20, 30)),
                                       fixtures::file("00001.fullpic.jpg", jpeg(400, 600)),
                                       fixtures::file("00002.thumb.jpg", jpeg(20, 30)),
                                       fixtures::file("00002.fullpic.jpg", jpeg(402, 600))}),
             QString());
    m_window->LoadArc(mvok, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QVERIFY(m_window->comic().isExtendedFormat);
    QCOMPARE(m_window->pageBox()->count(), 2);
    QTRY_COMPARE(m_window->pageCaption()->text(), QString("00001.fullpic.jpg (400x600)"));
    QTRY_VERIFY(!m_window->isUnpacking());
    QVERIFY(m_fixture.messages.isEmpty());
    // Unpacking is over by now, so the second page is ready and its caption is checked at once,
    // without polling.
    m_window->pageBox()->setCurrentIndex(1);
    QCOMPARE(m_window->pageCaption()->text(), QString("00002.fullpic.jpg (402x600)"));
}

void tst_OpenArchives::savedComicsOpenAgain_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("cbz") << "again.cbz" << QString();
    QTest::newRow("mvok") << "again.mvok" << QString();
    // Spaces and double quotes in the password must come through both the saving and the opening
    // unchanged.
    QTest::newRow("encrypted mvok") << "secret.mvok" << "a \"b\" c";
}

// What the saver writes, the viewer opens with the same pages; an extended comic saved again
// as CBZ is numbered from 00001.
void tst_OpenArchives::savedComicsOpenAgain()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    const QString folder = m_data.filePath("source-" + name);
    QDir().mkpath(folder);
    ComicSaver::Job job;
    // The widths are 301, 302 and 303, so 301x450 in the captions below identifies the first page.
    for (int i = 1; i <= 3; ++i) {
        const QString page = folder + QString("/p%1.jpg").arg(i);
        QImage image(300 + i, 450, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        QVERIFY(image.save(page, "JPG"));
        job.sources << page;
    }
    job.target = m_data.filePath(name);
    job.choice.compressionValue = 90;
    job.choice.compressionFormat = CompressionFormat::Jpeg;
    job.choice.currentPassword = password;
    QCOMPARE(int(ComicSaver::SaveArc(job, {}).status), int(ComicSaver::Status::Saved));

    // Saving and opening must agree on the password: the asker hands back the very string the
    // saver was given.
    m_answer = password;
    m_window->LoadArc(job.target, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    QCOMPARE(m_window->pageBox()->count(), 3);
    const bool extended = name.endsWith(".mvok");
    QCOMPARE(m_window->comic().isExtendedFormat, extended);
    // The extended format renames the pages by number, so p1.jpg comes back as 00001.fullpic.jpg,
    // while the CBZ keeps the name it was given.
    QTRY_COMPARE(m_window->pageCaption()->text(), extended ? QString("00001.fullpic.jpg (301x450)") : QString("p1.jpg (301x450)"));
    QVERIFY(m_fixture.messages.isEmpty());
    if (!extended)
        return;

    // From here on only the extended rows go further. This is a reference to the window's own
    // state, which the LoadArc() below replaces, so everything needed from it is put into the job
    // first.
    const ComicState& comic = m_window->comic();
    ComicSaver::Job again;
    for (int i = 0; i < comic.pages.count(); ++i)
        again.sources << comic.pageFile(i);
    // Asks for names by number, which is why the reopened CBZ begins with 00001.jpg and not with
    // 00001.fullpic.jpg.
    again.numberedNames = comic.isExtendedFormat;
    again.target = m_data.filePath("from-" + name + ".cbz");
    again.choice.compressionValue = 80;
    again.choice.compressionFormat = CompressionFormat::Jpeg;
    QCOMPARE(int(ComicSaver::SaveArc(again, {}).status), int(ComicSaver::Status::Saved));
    m_window->LoadArc(again.target, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    QCOMPARE(m_window->pageBox()->count(), 3);
    QTRY_COMPARE(m_window->pageCaption()->text(), QString("00001.jpg (301x450)"));
}

void tst_OpenArchives::savedComicKeepsItsComicInfo_data()
{
    // The rows cover CBZ to CBZ and both directions between CBZ and the extended format. Their
    // file names differ, because m_data outlasts a row.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::newRow("cbz to cbz") << "described.cbz" << "described copy.cbz";
    QTest::newRow("cbz to the extended format") << "described2.cbz" << "described copy.mvok";
    QTest::newRow("extended format to cbz") << "described3.mvok" << "described copy 3.cbz";
}

// The title and the series of a comic survive its save: its ComicInfo.xml goes into the new
// archive as it was, and the saved comic is named by it when it is opened.
void tst_OpenArchives::savedComicKeepsItsComicInfo()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<ComicInfo><Series>Звёздный патруль</Series><Number>7</Number>"
                           "<Title>Возвращение</Title><Manga>YesAndRightToLeft</Manga></ComicInfo>\n";
    // Series, number and title from the XML above, put together as the window shows them: the
    // series, then # and 7, then a dash and the title.
    const QString caption = QStringLiteral("Звёздный патруль #7 — Возвращение");
    const QString path = m_data.filePath(source);
    const bool extended = source.endsWith(".mvok");
    // Either list makes two pages: two plain pictures, or two pairs of full picture and thumbnail.
    // ComicInfo.xml is added to both and must not be counted as a page.
    const QList<fixtures::ZipMember> pages = extended
        ? QList<fixtures::ZipMember>{fixtures::file("00001.fullpic.jpg", jpeg(300, 450)),
                                     fixtures::file("00001.thumb.jpg", jpeg(76, 114)),
                                     fixtures::file("00002.fullpic.jpg", jpeg(300, 450)),
                                     fixtures::file("00002.thumb.jpg", jpeg(76, 114))}
        : QList<fixtures::ZipMember>{fixtures::file("p1.jpg", jpeg(300, 450)), fixtures::file("p2.jpg", jpeg(300, 450))};
    QCOMPARE(fixtures::writeZip(path, pages + QList<fixtures::ZipMember>{fixtures::file("ComicInfo.xml", xml)}), QString());
    m_window->LoadArc(path, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    QCOMPARE(m_window->pageBox()->count(), 2);
    QCOMPARE(m_window->windowTitle(), caption + " - " + m_window->baseCaption());

    const QString saved = m_data.filePath(target);
    // Plain functions stand in for the save dialogs, so that SaveAs runs to its end with nobody
    // there to answer: the target is fixed, and the format is the one the setup had selected.
    SaveCommands::Ui ui;
    ui.askTarget = [saved](const QString&, const QStringList&, const QString&, const QString&) { return saved; };
    ui.askOptions = [](const CompressionSetup& setup) {
        CompressionChoice choice;
        choice.compressionFormat = setup.selected;
        choice.compressionValue = 80;
        return choice;
    };
    // Goes into the same list as the window's other messages, so the check after the save also
    // catches a complaint from the saver.
    ui.message = [this](QMessageBox::Icon, const QString& text) { m_fixture.messages << text; };
    m_window->setSaveUi(ui);
    m_window->dispatch(Command::SaveAs);
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));

    // The archive is read straight after dispatch() with no waiting, so this relies on the save
    // being finished when dispatch() returns.
    const fixtures::ReadArchive back = fixtures::readArchive(saved);
    QVERIFY2(back.ok, qPrintable(back.error));
    // Exactly one: the description is neither lost nor written twice. Its bytes are then compared
    // whole, so even a change of spacing would fail.
    QCOMPARE(back.names().count("ComicInfo.xml"), 1);
    for (const fixtures::ReadMember& member : back.members) {
        if (member.name == "ComicInfo.xml")
            QCOMPARE(member.data, xml);
    }
    m_window->LoadArc(saved, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    QCOMPARE(m_window->pageBox()->count(), 2);
    QCOMPARE(m_window->windowTitle(), caption + " - " + m_window->baseCaption());
    // Comes from the value YesAndRightToLeft in the XML, so the reading direction has survived the
    // save as well.
    QVERIFY(m_window->reader().info().mangaRightToLeft);
}

void tst_OpenArchives::encryptedRarCannotBeRead()
{
    REQUIRE_REAL_FIXTURES();
    const QString path = fixtures::realFixture("rar/rar5_encrypted_headers_png_pw-UNKNOWN_komga.rar");
    m_answer = "12345678";
    m_window->LoadArc(path, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->comic().isOpen());
    // At least one message gives a reason before the closing one. Its wording is not fixed here,
    // only that the last message is the usual one.
    QVERIFY2(m_fixture.messages.size() >= 2, qPrintable(m_fixture.messages.join(" | ")));
    QCOMPARE(m_fixture.messages.last(), noPages);
    QTRY_COMPARE(workFolders(), QString());
}

void tst_OpenArchives::webpPagesOpen_data()
{
    QTest::addColumn<QList<fixtures::ZipMember>>("members");
    QTest::addColumn<QString>("firstCaption");
    QTest::addColumn<int>("pages");
    // p2 is written before p1, and the caption expected first is that of p1, so the pages are put
    // in order by name. The text file is not a page, which leaves two.
    QTest::newRow("webp pages") << QList<fixtures::ZipMember>{fixtures::file("p2.webp", webp(41, 60)),
                                                               fixtures::file("p1.webp", webp(40, 60)),
                                                               fixtures::file("notes.txt", "not a page")}
                                << "p1.webp (40x60)" << 2;
    // A JPEG cover among WebP pages: the pages are unpacked too, not only the classic formats.
    QTest::newRow("jpeg cover, webp pages") << QList<fixtures::ZipMember>{fixtures::file("00 cover.jpg", jpeg(50, 70)),
                                                                           fixtures::file("01.WEBP", webp(41, 60)),
                                                                           fixtures::file("02.webp", webp(42, 60))}
                                            << "00 cover.jpg (50x70)" << 3;
}

void tst_OpenArchives::webpPagesOpen()
{
    QFETCH(QList<fixtures::ZipMember>, members);
    QFETCH(QString, firstCaption);
    QFETCH(int, pages);
    // Named after the row, so each row opens an archive of its own.
    const QString cbz = m_data.filePath(QTest::currentDataTag() + QStringLiteral(".cbz"));
    QCOMPARE(fixtures::writeZip(cbz, members), QString());
    m_window->LoadArc(cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_COMPARE(m_window->pageCaption()->text(), firstCaption);
    QTRY_VERIFY(!m_window->isUnpacking());
    QCOMPARE(m_window->pageBox()->count(), pages);
    // Page 0 was checked through firstCaption. In both rows page n is 40 + n wide, and the caption
    // is in lower case: 01.WEBP at index 1 must read 01.webp (41x60).
    for (int page = 1; page < pages; ++page) {
        m_window->pageBox()->setCurrentIndex(page);
        QTRY_COMPARE(m_window->pageCaption()->text(),
                     m_window->comic().pages.files.at(page).toLower() + QStringLiteral(" (%1x60)").arg(40 + page));
    }
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));
}

// Past the last page the next comic of the folder (numbers read as numbers) is announced in
// the caption, and opens at the second press.
void tst_OpenArchives::nextComicAfterTheLastPage()
{
    // A folder of its own, because the next comic is looked for among the neighbours of the open
    // one and m_data holds the archives of other tests.
    QTemporaryDir shelf;
    // As plain text "issue 10" would come before "issue 2". Only with the numbers read as numbers
    // is 10 the one that follows 2.
    for (const char* name : {"issue 2.cbz", "issue 10.cbz"}) {
        QCOMPARE(fixtures::writeZip(shelf.filePath(name), {fixtures::file("a.jpg", jpeg(40, 60)),
                                                            fixtures::file("b.jpg", jpeg(41, 60))}),
                 QString());
    }
    m_window->LoadArc(shelf.filePath("issue 2.cbz"), false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    m_window->pageBar()->button(Command::Next)->trigger();
    QCOMPARE(m_window->pageBox()->currentIndex(), 1);
    QTRY_VERIFY(m_window->pageView()->hasPage());
    // This is already the last page of two, yet Next stays enabled, because another comic follows
    // in the folder.
    QVERIFY(m_window->pageBar()->isEnabled(Command::Next));
    // The first press past the end only names the next comic in the caption's tooltip and leaves
    // this one open. The second press, below, opens it at its first page.
    m_window->pageBar()->button(Command::Next)->trigger();
    QTRY_COMPARE(m_window->comic().sourcePath, shelf.filePath("issue 2.cbz"));
    QVERIFY2(m_window->pageCaption()->toolTip().contains("issue 10.cbz"), qPrintable(m_window->pageCaption()->toolTip()));
    m_window->pageBar()->button(Command::Next)->trigger();
    QTRY_COMPARE(m_window->comic().sourcePath, shelf.filePath("issue 10.cbz"));
    QCOMPARE(m_window->pageBox()->currentIndex(), 0);
    // Ctrl+Left and Ctrl+Right go between the comics directly.
    QVERIFY(m_window->handleWindowKey(Qt::Key_Left, Qt::ControlModifier));
    QTRY_COMPARE(m_window->comic().sourcePath, shelf.filePath("issue 2.cbz"));
    QVERIFY(m_window->handleWindowKey(Qt::Key_Right, Qt::ControlModifier));
    QTRY_COMPARE(m_window->comic().sourcePath, shelf.filePath("issue 10.cbz"));
    QTRY_VERIFY(!m_window->isUnpacking());
    // The last comic of the folder ends there.
    m_window->pageBar()->button(Command::Next)->trigger();
    QTRY_COMPARE(m_window->pageBox()->currentIndex(), 1);
    QVERIFY(!m_window->pageBar()->isEnabled(Command::Next));
    QVERIFY(m_fixture.messages.isEmpty());
}

// A held PageDown reads to the end of the comic and stops there: its repeats never open the
// next comic, a fresh press does once the caption has named it, and the end of the last comic
// says so.
void tst_OpenArchives::heldPageDownStopsAtTheEndOfEachComic()
{
    QTemporaryDir shelf;
    for (const char* name : {"vol 1.cbz", "vol 2.cbz", "vol 3.cbz"}) {
        QCOMPARE(fixtures::writeZip(shelf.filePath(name), {fixtures::file("a.jpg", jpeg(40, 60)),
                                                            fixtures::file("b.jpg", jpeg(41, 60)),
                                                            fixtures::file("c.jpg", jpeg(42, 60))}),
                 QString());
    }
    m_window->show();
    // The key events are sent to the widget that has the focus, and there is one only while the
    // window is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    const auto settled = [this] { return !m_window->reader().isListing() && !m_window->isUnpacking(); };
    const auto pageDown = [this](Press press) {
        // The last argument marks the event as the automatic repeat of a held key, which is what
        // separates Press::Repeated from Press::Fresh.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, QString(), press == Press::Repeated);
        QApplication::sendEvent(QApplication::focusWidget(), &key);
    };
    // Held for twenty repeats, each let through to whatever it opens.
    const auto hold = [&] {
        pageDown(Press::Fresh);
        // Three pages need only two turns, so most of the 21 presses push against the end. Each is
        // followed by a wait until the window is settled, so that a comic opened by mistake would
        // be ready to take the repeats after it.
        for (int i = 0; i < 20; ++i) {
            pageDown(Press::Repeated);
            QTRY_VERIFY(settled());
        }
    };
    m_window->LoadArc(shelf.filePath("vol 1.cbz"), false);
    QTRY_VERIFY(settled());
    QVERIFY(m_window->pageView()->picture()->hasFocus());

    hold();
    QCOMPARE(m_window->comic().sourcePath, shelf.filePath("vol 1.cbz"));
    QCOMPARE(m_window->pageBox()->currentIndex(), 2);
    QVERIFY2(m_window->pageCaption()->toolTip().contains("vol 2.cbz"), qPrintable(m_window->pageCaption()->toolTip()));
    // The repeats have already brought the announcement, so one fresh press is enough to open vol
    // 2.
    pageDown(Press::Fresh);
    QTRY_COMPARE(m_window->comic().sourcePath, shelf.filePath("vol 2.cbz"));
    QTRY_VERIFY(settled());

    // Ctrl+Right held opens one comic, at its fresh press, not one for each repeat.
    QVERIFY(m_window->handleWindowKey(Qt::Key_Right, Qt::ControlModifier, Press::Repeated));
    QCOMPARE(m_window->comic().sourcePath, shelf.filePath("vol 2.cbz"));
    QVERIFY(m_window->handleWindowKey(Qt::Key_Right, Qt::ControlModifier, Press::Fresh));
    QTRY_COMPARE(m_window->comic().sourcePath, shelf.filePath("vol 3.cbz"));
    QTRY_VERIFY(settled());

    // The same hold in the last comic: nothing follows it, so the tooltip says that the end of the
    // folder is reached.
    hold();
    QCOMPARE(m_window->comic().sourcePath, shelf.filePath("vol 3.cbz"));
    QCOMPARE(m_window->pageBox()->currentIndex(), 2);
    QCOMPARE(m_window->pageCaption()->toolTip(), QString("Это последняя страница последнего комикса в папке"));
    QVERIFY(m_fixture.messages.isEmpty());
}

void tst_OpenArchives::pageChosenWhileUnpackingIsShownWhenReady()
{
    const QString cbz = m_data.filePath("long.cbz");
    QList<fixtures::ZipMember> members;
    // Thirty pages, p10 to p39, each 40 + n wide. Index 20 is therefore p30.jpg with a width of
    // 70, as the caption below expects.
    for (int n = 10; n < 40; ++n)
        members << fixtures::file("p" + QByteArray::number(n) + ".jpg", jpeg(40 + n, 60));
    // Encrypted, so that unpacking waits for the password, which this thread answers.
    QCOMPARE(fixtures::writeZip(cbz, members, "pw"), QString());
    m_answer = "pw";
    // Chosen as soon as the pages are listed, before the first one is even unpacked.
    bool shownWhenChosen = true;
    bool readyWhenChosen = true;
    // Runs at the listed signal, so the page is chosen before the window shows anything. The two
    // flags record that moment, and both start as true so that they fail the checks if the signal
    // never comes.
    const QMetaObject::Connection choice = connect(&m_window->reader(), &Reader::listed, this, [&] {
        shownWhenChosen = m_window->pageView()->hasPage();
        readyWhenChosen = m_window->reader().isPageReady(20);
        m_window->pageBox()->setCurrentIndex(20);
    });
    m_window->LoadArc(cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    // The lambda refers to locals of this test, while its context object lives on, so the
    // connection is cut before the test ends.
    disconnect(choice);
    QVERIFY(m_window->comic().isOpen());
    QCOMPARE(m_window->pageBox()->count(), 30);
    QVERIFY(!shownWhenChosen);
    QVERIFY(!readyWhenChosen);
    // No further choice is made after the one in the lambda, so the page must appear by itself
    // once its file is there.
    QTRY_COMPARE(m_window->pageCaption()->text(), QString("p30.jpg (70x60)"));
    QTRY_VERIFY(!m_window->isUnpacking());
    QCOMPARE(m_window->pageBox()->currentIndex(), 20);
    QVERIFY(m_fixture.messages.isEmpty());
}

void tst_OpenArchives::closingWhileUnpackingLeavesNoWorkFolder()
{
    const QString cbz = m_data.filePath("many.cbz");
    QList<fixtures::ZipMember> members;
    // Three hundred pages of 300x400 are meant to keep the unpacking busy long enough to be
    // interrupted. The isUnpacking() check just before the close confirms that it still was.
    for (int n = 100; n < 400; ++n)
        members << fixtures::file("p" + QByteArray::number(n) + ".jpg", jpeg(300, 400));
    QCOMPARE(fixtures::writeZip(cbz, members), QString());
    // Closed as soon as the pages are listed: small pages are all unpacked soon after.
    QSignalSpy listed(&m_window->reader(), &Reader::listed);
    // The spy above is set up before this call, so the signal cannot be missed.
    m_window->LoadArc(cbz, false);
    QVERIFY(listed.wait());
    QVERIFY(m_window->isUnpacking());
    m_window->close();
    QVERIFY(!m_window->comic().isOpen());
    QTRY_COMPARE(workFolders(), QString());
    // Looks again after a short pause, in case a worker that was still writing brings the folder
    // back after it was first seen gone.
    QTest::qWait(20);
    QTRY_COMPARE(workFolders(), QString());
    QVERIFY(m_fixture.messages.isEmpty());
}

void tst_OpenArchives::tenThousandTinyPages()
{
    const QString cbz = m_data.filePath("tiny.cbz");
    // Encoded once and used for every member, so the time goes into the archive and not into
    // making pictures.
    const QByteArray page = jpeg(8, 12);
    QList<fixtures::ZipMember> members;
    // Starting at 100000 gives all names six digits, from p100000 to p109999, so sorting by text
    // and by number agree and index 9999 is p109999.jpg.
    for (int n = 0; n < 10000; ++n)
        members << fixtures::file(QByteArray("p") + QByteArray::number(100000 + n) + ".jpg", page);
    QCOMPARE(fixtures::writeZip(cbz, members), QString());
    QElapsedTimer clock;
    clock.start();
    m_window->LoadArc(cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    const qint64 listed = clock.elapsed();
    QCOMPARE(m_window->pageBox()->count(), 10000);
    QTRY_VERIFY(m_window->pageView()->hasPage());
    const qint64 shown = clock.elapsed();
    // Paging to the far end does not wait for the whole archive.
    m_window->pageBox()->setCurrentIndex(9999);
    // The limit here is 20 seconds against 60 for the whole archive on the next line.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->pageCaption()->text(), QString("p109999.jpg (8x12)"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isUnpacking(), 60000);
    qInfo("10000 pages: listed in %lld ms, first page in %lld ms, all unpacked in %lld ms", listed, shown,
          clock.elapsed());
    // One file on disk for each page listed: none was skipped and none wrote over another.
    QCOMPARE(QDir(m_window->comic().workFolderPath()).entryList(QDir::Files).size(), 10000);
    QVERIFY(m_fixture.messages.isEmpty());
}

void tst_OpenArchives::djvuBookOpensAsItsPages()
{
    QTemporaryDir tools;
    // An empty result means the book could not be made, so it is checked before anything is
    // opened.
    const QString book = fixtures::makeBilevelBook(QDir(tools.path()), "book.djvu", 12);
    QVERIFY(!book.isEmpty());
    m_window->LoadArc(book, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));
    // Every page is listed from the book at once; the import writes their files behind.
    QCOMPARE(m_window->pageBox()->count(), 12);
    QTRY_VERIFY(m_window->pageView()->hasPage());
    const QString folder = m_window->comic().workFolderPath();
    // The pages become numbered PNG files, so the first is 00001.png and the twelfth, checked
    // below, 00012.png.
    QCOMPARE(m_window->currentPageFile(), folder + "/00001.png");
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isUnpacking(), 60000);
    QCOMPARE(QDir(folder).entryList({"*.png"}, QDir::Files).size(), 12);
    QCOMPARE(m_window->comic().pageFilesToSave().size(), 12);
    QCOMPARE(m_window->comic().pageFilesToSave().last(), folder + "/00012.png");
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));
    QCOMPARE(m_window->windowTitle(), "book.djvu - " + m_window->baseCaption());
    m_window->CloseComix();
    QTRY_COMPARE(workFolders(), QString());
}

void tst_OpenArchives::damagedDjvuEndsWithMessages_data()
{
    QTest::addColumn<QString>("fixture");
    // Two messages are an error from LoadDjvu followed by the closing one. One means that the book
    // ends with the closing message alone.
    QTest::addColumn<int>("messages");
    QTest::addColumn<QString>("reason");
    QTest::newRow("truncated") << "djvu/damaged_truncated_mid_chunk.djvu" << 2 << "";
    QTest::newRow("no pages") << "djvu/damaged_empty_djvm.djvu" << 1 << "";
    QTest::newRow("zero dimensions") << "djvu/damaged_zero_dimensions.djvu" << 2 << "не имеет размера";
    // The size is refused from the book's directory: nothing that large is ever allocated.
    QTest::newRow("absurd dimensions") << "djvu/damaged_huge_dimensions.djvu" << 2 << "немыслимый размер";
}

void tst_OpenArchives::damagedDjvuEndsWithMessages()
{
    QFETCH(QString, fixture);
    QFETCH(int, messages);
    QFETCH(QString, reason);
    REQUIRE_REAL_FIXTURES();
    m_window->LoadArc(fixtures::realFixture(fixture), false);
    QTRY_VERIFY(!m_window->reader().isListing());
    // A book that opens lists its pages at once; when its import then writes not one page,
    // not one can be drawn either, and the comic closes.
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.messages.size(), messages, 30000);
    // Only the rows with two messages have an error to look at. The numeric code after the opening
    // word is left open, while the place it came from and the row's reason are checked.
    if (messages > 1)
        QVERIFY2(m_fixture.messages.first().startsWith("Ошибка ") && m_fixture.messages.first().contains(" в LoadDjvu:\n")
                     && m_fixture.messages.first().contains(reason),
                 qPrintable(m_fixture.messages.first()));
    // Whatever went wrong, the closing message comes last, and the comic and its work folder must
    // then go too.
    QCOMPARE(m_fixture.messages.last(), noPages);
    QTRY_VERIFY(!m_window->comic().isOpen());
    QTRY_COMPARE(workFolders(), QString());
}

// Makes the main() that creates the application object the widgets need. The generated moc file is
// included after it because the class with Q_OBJECT is declared in this source and not in a
// header.
QTEST_MAIN(tst_OpenArchives)
#include "tst_OpenArchives.moc"
