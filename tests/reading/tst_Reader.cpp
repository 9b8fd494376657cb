/*
 * Checks a reader that opens a folder or an archive of pages, lists them, moves between places and
 * reports by signals. Folder tests run straight through, because a folder is listed by the time
 * open returns; archive tests wait on the event loop, because listing and unpacking happen on a
 * worker. The tests share one temporary folder, one CTKUnrar and one QuietUi, so those that look
 * at the messages clear them first. Each test that opens something builds its own Reader and uses
 * a path of its own.
 */
#include "archives/ArchiveExtraction.h"
#include "archives/CTKUnrar.h"
#include "reading/Reader.h"
#include "support/ArchiveFixtures.h"
#include "support/ListingHold.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <new>

using namespace strivela;

namespace {

// Answers a password question with an empty string and collects plain messages and warnings in one
// list, so nothing waits for a person and a test can see whether anything was said. The list keeps
// growing across tests until one of them clears it.
class QuietUi : public ExtractionUi {
public:
    QString askPassword(const QString&) override { return {}; }
    void showPlainMessage(const QString& text) override { messages << text; }
    void showWarning(const QString& text) override { messages << text; }
    QStringList messages;
};

QByteArray pngBytes()
{
    QImage image(8, 12, QImage::Format_RGB32);
    // A new QImage of this format holds undefined pixels until it is filled.
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes into bytes, which is declared first and so outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QList<ReadingPosition> positionsOf(const QSignalSpy& spy)
{
    QList<ReadingPosition> positions;
    // Each recorded call is a list of its arguments, and the position is the first one. The order
    // is that of the signals, so tests can compare the whole path taken.
    for (const QList<QVariant>& call : spy)
        positions << call.at(0).value<ReadingPosition>();
    return positions;
}

} // namespace

// The macro belongs in the global namespace, so it stands outside the unnamed one and names the
// type in full.
Q_DECLARE_METATYPE(strivela::ReadingPosition)

class tst_Reader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void positionOfPage_data();
    void positionOfPage();
    void positionLabel_data();
    void positionLabel();
    void folderListsPagesAndGoesNowhereUntilAsked();
    void turningStopsAtTheEnds();
    void readAheadPrefersTheNextPlace();
    void spreadLayoutKeepsThePage();
    void missingFolderFailsAndListsNothing();
    void pageAskedBeforeUnpackedIsUnpackedNext();
    void closeRemovesTheWorkFolder();
    void listingLeavesTheEventLoopTurning();
    void damagedArchiveIsToldAfterItsListing();
    void closeWinsOverASlowListing();
    void exceptionInTheListingBecomesAFailure();

private:
    QString writeDamagedArchive(const QString& name);
    QString makeFolder(const QString& name, int pages);
    // Removed along with the test object, so the tests leave the files they make under it where
    // they are.
    QTemporaryDir m_dir;
    CTKUnrar m_unrar;
    QuietUi m_ui;
};

void tst_Reader::initTestCase()
{
    // Done before the first test, so that the spies can store a ReadingPosition among a signal's
    // arguments.
    qRegisterMetaType<ReadingPosition>();
    QVERIFY(m_dir.isValid());
    // Work folders are named after the second they are made in: another test process making
    // its own at the same moment must not take the name of one this test has just seen go.
    const QString temp = m_dir.filePath(QStringLiteral("temp"));
    QVERIFY(QDir().mkpath(temp));
    // On Unix, Qt takes its temporary folder from TMPDIR. The variable has to be set before the
    // first archive is opened, and the folder it names has to exist already.
    qputenv("TMPDIR", QFile::encodeName(temp));
}

QString tst_Reader::makeFolder(const QString& name, int pages)
{
    const QString folder = m_dir.filePath(name);
    QDir().mkpath(folder);
    for (int i = 1; i <= pages; ++i) {
        // Files count from 1 and pages from 0, so p02.png is page 1. Two digits keep the order of
        // names equal to the order of pages, with p10 after p09.
        QFile file(folder + QStringLiteral("/p%1.png").arg(i, 2, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(pngBytes());
    }
    return folder;
}

void tst_Reader::positionOfPage_data()
{
    QTest::addColumn<ReadingLayout>("layout");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("expected");

    // Six pages in four places: page 0, pages 1-2, page 3, pages 4-5. Page 5 is therefore in place
    // 3, and page 6 is in none, which gives -1.
    const ReadingLayout spreads{ReadingPosition::single(0), ReadingPosition::spread(1), ReadingPosition::single(3),
                                ReadingPosition::spread(4)};
    QTest::newRow("cover") << spreads << 0 << 0;
    QTest::newRow("left of a spread") << spreads << 1 << 1;
    QTest::newRow("right of a spread") << spreads << 2 << 1;
    QTest::newRow("wide page alone") << spreads << 3 << 2;
    QTest::newRow("last page") << spreads << 5 << 3;
    QTest::newRow("past the end") << spreads << 6 << -1;
    QTest::newRow("negative") << spreads << -1 << -1;
    QTest::newRow("empty layout") << ReadingLayout() << 0 << -1;
    QTest::newRow("single pages") << singlePageLayout(5) << 4 << 4;
}

void tst_Reader::positionOfPage()
{
    QFETCH(ReadingLayout, layout);
    QFETCH(int, page);
    QFETCH(int, expected);
    // The qualified name is needed, because inside the class the test method of the same name
    // hides the function.
    QCOMPARE(strivela::positionOfPage(layout, page), expected);
}

void tst_Reader::positionLabel_data()
{
    QTest::addColumn<ReadingPosition>("position");
    QTest::addColumn<QString>("label");
    QTest::newRow("page") << ReadingPosition::single(0) << QStringLiteral("Стр. 1");
    // Labels count from 1, so the spread of pages 1 and 2 reads 2-3.
    QTest::newRow("spread") << ReadingPosition::spread(1) << QStringLiteral("Стр. 2-3");
}

void tst_Reader::positionLabel()
{
    QFETCH(ReadingPosition, position);
    QFETCH(QString, label);
    QCOMPARE(strivela::positionLabel(position), label);
}

void tst_Reader::folderListsPagesAndGoesNowhereUntilAsked()
{
    const QString folder = makeFolder(QStringLiteral("three"), 3);
    Reader reader(m_unrar, m_ui);
    // The spies have to exist before open, which emits listed for a folder before it returns. In
    // these tests the second argument of open is true for folders and false for archives.
    QSignalSpy listed(&reader, &Reader::listed);
    QSignalSpy moved(&reader, &Reader::positionChanged);
    reader.open(folder, true);
    QCOMPARE(listed.count(), 1);
    QCOMPARE(reader.pageCount(), 3);
    // Listing does not choose a page by itself: the index stays -1 and no position is sent until a
    // goTo call is made.
    QCOMPARE(reader.currentIndex(), -1);
    QVERIFY(moved.isEmpty());
    QVERIFY(reader.isPageReady(2));
    QCOMPARE(reader.pageOfFile(folder + QStringLiteral("/p02.png")), 1);

    reader.goToPage(2);
    // Asking for the place already current answers again: the caller always hears back.
    reader.goToPage(2);
    QCOMPARE(positionsOf(moved), (QList<ReadingPosition>{ReadingPosition::single(2), ReadingPosition::single(2)}));
    QCOMPARE(reader.currentPage(), 2);
}

void tst_Reader::turningStopsAtTheEnds()
{
    Reader reader(m_unrar, m_ui);
    reader.open(makeFolder(QStringLiteral("turning"), 3), true);
    QSignalSpy moved(&reader, &Reader::positionChanged);
    reader.goToPrevious();   // nowhere yet: nothing to go back from
    QVERIFY(moved.isEmpty());
    reader.goToFirst();
    QVERIFY(!reader.hasPrevious());
    reader.goToPrevious();
    reader.goToNext();
    reader.goToNext();
    QVERIFY(!reader.hasNext());
    reader.goToNext();
    reader.goToLast();
    // Stepping past either end is silent, but goToLast answers even from the last place. The calls
    // therefore leave 0 from goToFirst, 1 and 2 from the two steps forward, and a second 2 from
    // goToLast.
    QCOMPARE(positionsOf(moved), (QList<ReadingPosition>{ReadingPosition::single(0), ReadingPosition::single(1),
                                                         ReadingPosition::single(2), ReadingPosition::single(2)}));
}

void tst_Reader::readAheadPrefersTheNextPlace()
{
    Reader reader(m_unrar, m_ui);
    reader.open(makeFolder(QStringLiteral("ahead"), 6), true);
    // With no current place there is nothing to read ahead from.
    QVERIFY(reader.readAhead().isEmpty());
    reader.goToPage(2);
    // From page 2 the next page, 3, comes before the previous one, 1. The current page is not in
    // the list.
    QCOMPARE(reader.readAhead(), (QVector<int>{3, 1}));
    reader.setLayout({ReadingPosition::single(0), ReadingPosition::spread(1), ReadingPosition::spread(3),
                      ReadingPosition::single(5)});
    // Page 2 now lies in the spread 1-2. The next place brings both its pages, 3 and 4, and the
    // place before brings page 0.
    QCOMPARE(reader.readAhead(), (QVector<int>{3, 4, 0}));
    reader.goToLast();
    // Nothing follows page 5, so only the spread before it is left, in page order.
    QCOMPARE(reader.readAhead(), (QVector<int>{3, 4}));
}

void tst_Reader::spreadLayoutKeepsThePage()
{
    Reader reader(m_unrar, m_ui);
    reader.open(makeFolder(QStringLiteral("spreads"), 5), true);
    reader.goToPage(2);
    QSignalSpy moved(&reader, &Reader::positionChanged);
    // Page 2 was place 2 among single pages and is the second page of place 1 here. The reader
    // follows the page and not the index, and announces the new position once.
    reader.setLayout({ReadingPosition::single(0), ReadingPosition::spread(1), ReadingPosition::spread(3)});
    QCOMPARE(reader.currentPosition(), ReadingPosition::spread(1));
    QCOMPARE(positionsOf(moved), QList<ReadingPosition>{ReadingPosition::spread(1)});
    reader.goToNext();
    QCOMPARE(reader.currentPosition(), ReadingPosition::spread(3));
    QVERIFY(!reader.hasNext());
}

void tst_Reader::missingFolderFailsAndListsNothing()
{
    Reader reader(m_unrar, m_ui);
    QSignalSpy failed(&reader, &Reader::failed);
    QSignalSpy listed(&reader, &Reader::listed);
    reader.open(m_dir.filePath(QStringLiteral("no such folder")), true);
    QCOMPARE(failed.count(), 1);
    // The second argument says where the failure happened. It begins with a space because it is
    // written straight after the error number.
    QCOMPARE(failed.first().at(1).toString(), QStringLiteral(" в LoadComix:"));
    // listed comes even after a failure, with no pages, so a caller waiting for it is not left
    // hanging.
    QCOMPARE(listed.count(), 1);
    QCOMPARE(reader.pageCount(), 0);
}

void tst_Reader::pageAskedBeforeUnpackedIsUnpackedNext()
{
    QList<fixtures::ZipMember> members;
    // Names run from p01.png to p40.png, padded to keep their order, so page 30 is p31.png.
    for (int i = 1; i <= 40; ++i)
        members << fixtures::file(QByteArray("p") + QByteArray::number(i).rightJustified(2, '0') + ".png", pngBytes());
    const QString zip = m_dir.filePath(QStringLiteral("forty.cbz"));
    // An empty string from writeZip is what the tests take as success; any other text would show
    // up in the failed comparison.
    QCOMPARE(fixtures::writeZip(zip, members), QString());
    Reader reader(m_unrar, m_ui);
    QSignalSpy ready(&reader, &Reader::pageReady);
    QSignalSpy finished(&reader, &Reader::unpackingFinished);
    reader.open(zip, false);
    QVERIFY(reader.isListing());
    QVERIFY(reader.isUnpacking());
    // The listing finishes without help, but unpacking stays open until resumeUnpacking is called.
    // That leaves a moment in which a page can be asked for ahead of the rest.
    QTRY_COMPARE(reader.pageCount(), 40);
    QVERIFY(reader.isUnpacking());
    // The rest waits after the first page; a page asked for goes before it.
    reader.goToPage(30);
    // This has to follow goToPage. The other way round, the worker could unpack several pages
    // before it heard of page 30.
    reader.resumeUnpacking();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), true);
    QList<int> order;
    for (const QList<QVariant>& call : ready)
        order << call.at(0).toInt();
    // A page unpacked early must not be announced again in its ordinary turn, which would make 41.
    QCOMPARE(order.size(), 40);
    // Only the first page, unpacked before anything was asked, may come before it.
    QVERIFY2(order.indexOf(30) <= 1, qPrintable(QString::number(order.indexOf(30))));
}

void tst_Reader::closeRemovesTheWorkFolder()
{
    const QString zip = m_dir.filePath(QStringLiteral("one.cbz"));
    QCOMPARE(fixtures::writeZip(zip, {fixtures::file("a.png", pngBytes()), fixtures::file("b.png", pngBytes())}), QString());
    Reader reader(m_unrar, m_ui);
    reader.open(zip, false);
    // Kept in a local before close, so that the folder can still be looked for afterwards.
    const QString work = reader.comic().workFolderPath();
    QVERIFY(QFileInfo(work).isDir());
    QTRY_COMPARE(reader.pageCount(), 2);
    reader.confirmOpen(zip);
    QVERIFY(reader.isOpen());
    reader.close();
    // The folder goes on the reaper's thread, once the unpacking worker has ended.
    QTRY_VERIFY(!QFileInfo::exists(work));
    // The reaper may still be finishing when the folder has already gone, so this is waited for as
    // well.
    QTRY_VERIFY(!reader.reaper().isBusy());
    QVERIFY(!reader.isOpen());
    QCOMPARE(reader.pageCount(), 0);
    QCOMPARE(reader.currentIndex(), -1);
}

QString tst_Reader::writeDamagedArchive(const QString& name)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The first four bytes are the signature of a ZIP local file header, but the 4000 equal bytes
    // after it describe no file. The result starts like an archive and lists no pages.
    file.write(QByteArray("PK\x03\x04", 4) + QByteArray(4000, '\x5a'));
    return path;
}

// While a listing is held on the worker the event loop goes on; the pages come once it ends.
void tst_Reader::listingLeavesTheEventLoopTurning()
{
    const QString zip = m_dir.filePath(QStringLiteral("held.cbz"));
    QCOMPARE(fixtures::writeZip(zip, {fixtures::file("a.png", pngBytes()), fixtures::file("b.png", pngBytes())}), QString());
    // Declared before the reader and so destroyed after it, since the reader is given a gate that
    // comes from this object.
    fixtures::ListingHold hold;
    Reader reader(m_unrar, m_ui);
    reader.setListingGate(hold.gate());
    QSignalSpy listed(&reader, &Reader::listed);
    reader.open(zip, false);
    // From here on the worker is known to stand at the gate, so the checks below cannot pass just
    // because the listing has not started yet.
    QVERIFY(hold.waitUntilReached());
    bool turned = false;
    // A zero timer fires only when the event loop runs. That it fires while isListing is still
    // true shows that the listing does not block the loop.
    QTimer::singleShot(0, this, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
    QVERIFY(reader.isListing());
    QCOMPARE(listed.count(), 0);
    // Without this release the worker would stay at the gate and the wait for listed would time
    // out.
    hold.go.release();
    QTRY_COMPARE(listed.count(), 1);
    QCOMPARE(reader.pageCount(), 2);
    QVERIFY(!reader.isListing());
}

// The control for the next case: this archive's listing has something to say.
void tst_Reader::damagedArchiveIsToldAfterItsListing()
{
    const QString damaged = writeDamagedArchive(QStringLiteral("damaged told.cbz"));
    m_ui.messages.clear();
    Reader reader(m_unrar, m_ui);
    QSignalSpy listed(&reader, &Reader::listed);
    reader.open(damaged, false);
    QTRY_COMPARE(listed.count(), 1);
    QCOMPARE(reader.pageCount(), 0);
    // Not waited for: the message has to be there by the time listed has been seen.
    QVERIFY(!m_ui.messages.isEmpty());
}

// Closed while its listing is slow, a comic says nothing more: no message, no pages, and its
// work folder is still removed once the listing returns.
void tst_Reader::closeWinsOverASlowListing()
{
    const QString damaged = writeDamagedArchive(QStringLiteral("damaged closed.cbz"));
    m_ui.messages.clear();
    fixtures::ListingHold hold;
    Reader reader(m_unrar, m_ui);
    // Set before open, because open starts the listing that passes through the gate.
    reader.setListingGate(hold.gate());
    QSignalSpy listed(&reader, &Reader::listed);
    QSignalSpy failed(&reader, &Reader::failed);
    reader.open(damaged, false);
    const QString work = reader.comic().workFolderPath();
    QVERIFY(hold.waitUntilReached());
    reader.close();
    // The worker is still held at the gate here. The reader counts as idle as soon as close
    // returns, while the reaper stays busy with what is left behind.
    QVERIFY(!reader.isListing());
    QVERIFY(!reader.isUnpacking());
    QVERIFY(reader.reaper().isBusy());
    hold.go.release();
    QTRY_VERIFY(!reader.reaper().isBusy());
    // No wait is needed, because the reaper stops being busy only after the folder is removed.
    QVERIFY(!QFileInfo::exists(work));
    // Anything the worker posted before it ended has had its turn by now.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(m_ui.messages, QStringList());
    QCOMPARE(listed.count(), 0);
    QCOMPARE(failed.count(), 0);
}

void tst_Reader::exceptionInTheListingBecomesAFailure()
{
    const QString zip = m_dir.filePath(QStringLiteral("no memory.cbz"));
    QCOMPARE(fixtures::writeZip(zip, {fixtures::file("a.png", pngBytes())}), QString());
    Reader reader(m_unrar, m_ui);
    // The gate runs on the worker, so the exception starts there. It has to be caught on that
    // thread, since one leaving a thread's function would end the whole program.
    reader.setListingGate([] { throw std::bad_alloc(); });
    QSignalSpy listed(&reader, &Reader::listed);
    QStringList failures;
    connect(&reader, &Reader::failed, this, [&failures](const Error& e, const QString& where) {
        // Number and place are joined, so one comparison covers both, and a second failure would
        // show as an extra entry.
        failures << QString::number(e.number) + where;
    });
    reader.open(zip, false);
    // As with a missing folder, listed still arrives after the failure, which makes it the signal
    // to wait for.
    QTRY_COMPARE(listed.count(), 1);
    QCOMPARE(failures, QStringList{QString::number(ENOMEM) + QStringLiteral(" в LoadArc:")});
    QCOMPARE(reader.pageCount(), 0);
    QVERIFY(!reader.isUnpacking());
}

QTEST_GUILESS_MAIN(tst_Reader)
#include "tst_Reader.moc"
