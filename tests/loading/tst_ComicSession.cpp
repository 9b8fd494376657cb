/*
 * Runs ComicSession on zip files made for each test and checks which pages become ready, in what
 * order, what the user is told and what is left in the work folder. open returns the page list
 * while a worker still unpacks; pageReady and finished then reach the test through its event loop,
 * so the tests wait on signal spies, which are created before open lest a signal be missed. FakeUi
 * takes the window's place, giving passwords and recording messages. Some tests pass a
 * DiskSpaceGuard of their own to make the worker run out of space or throw.
 */
#include "archives/ArchiveExtraction.h"
#include "archives/CTKUnrar.h"
#include "loading/ComicSession.h"
#include "loading/PageList.h"
#include "support/ArchiveFixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <functional>
#include <new>

using namespace strivela;
using fixtures::file;

namespace {

class FakeUi : public ExtractionUi {
public:
    // Handed out from the front, one per question. Once they run out the answer is an empty
    // string, as if no password had been given.
    QStringList answers;
    int asked = 0;
    bool askingFails = false;   // the password window runs out of memory
    QStringList warnings;
    QStringList plain;

    QString askPassword(const QString&) override
    {
        // Counted before the throw, so a question that fails is still seen in asked.
        ++asked;
        if (askingFails)
            throw std::bad_alloc();
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    void showPlainMessage(const QString& text) override { plain << text; }
    void showWarning(const QString& text) override { warnings << text; }
};

QByteArray pageData(int n)
{
    // Stored members big enough that unpacking all of them takes a while.
    QByteArray data(64 * 1024, char('a' + n % 26));
    // The letter repeats every 26 pages, 100 and 126 both giving w, so the number in front is what
    // tells such pages apart. It also adds to the size: page 10 has 65536 + 2 = 65538 bytes.
    data.prepend(QByteArray::number(n));
    return data;
}

// Lists the page indexes in the order their signals came; the index is the first argument of
// pageReady.
QList<int> readyOrder(const QSignalSpy& spy)
{
    QList<int> order;
    for (const QList<QVariant>& args : spy)
        order << args.at(0).toInt();
    return order;
}

} // namespace

class tst_ComicSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the other slots. LC_CTYPE governs how the C library converts
    // between bytes and wide characters.
    void initTestCase() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
    void firstPageIsReadyBeforeTheRest();
    void pageAskedOutOfOrderComesNext();
    void damagedLateMemberKeepsEarlierPages();
    void everyMemberDamagedFinishesWithoutPages();
    void extendedFormatPageWaitsForItsFullPicture();
    void closingMidUnpackLeavesNoPartialPage();
    void fullDiskStopsWithPagesBeforeKept();
    void restWaitsUntilTheFirstPageIsShown();
    void workerFailureIsTold_data();
    void workerFailureIsTold();
    void passwordWindowOutOfMemory();

private:
    // The order of the fields matters: archive and work are built from dir, which must exist
    // first. The tests declare the Box ahead of the session, so the session is gone before
    // QTemporaryDir removes the folder.
    struct Box {
        QTemporaryDir dir;
        QString archive = dir.filePath("comic.cbz");
        QString work = dir.filePath("work");
        Box() { QDir().mkpath(work); }
    };
    CTKUnrar m_unrar;
};

void tst_ComicSession::firstPageIsReadyBeforeTheRest()
{
    Box box;
    // The first page by name is the archive's last member.
    QList<fixtures::ZipMember> members;
    // These are 29 pages, p2 to p30; p01 follows them in the archive but sorts ahead of them,
    // which makes 30.
    for (int n = 2; n <= 30; ++n)
        members << file(QByteArray("p") + QByteArray::number(n) + ".jpg", pageData(n));
    members << file("p01.jpg", pageData(1));
    members << file("notes.txt", "not a page");
    QCOMPARE(fixtures::writeZip(box.archive, members), QString());

    FakeUi ui;
    ComicSession session(m_unrar, ui);
    QSignalSpy ready(&session, &ComicSession::pageReady);
    QSignalSpy finished(&session, &ComicSession::finished);
    const PageList pages = session.open(box.archive, box.work, pagePatterns());
    QCOMPARE(pages.count(), 30);
    QCOMPARE(pages.files.first(), QString("p01.jpg"));
    QCOMPARE(pages.folder, box.work);

    QVERIFY(finished.wait(10000));
    QCOMPARE(ready.count(), 30);
    // Index 0 is p01.jpg, so the worker went by page order and not by the order of the archive.
    QCOMPARE(readyOrder(ready).first(), 0);
    QVERIFY(session.isFinished());
    for (int i = 0; i < pages.count(); ++i) {
        QVERIFY(session.isReady(i));
        QVERIFY(QFileInfo::exists(pages.pathOf(i)));
    }
    // Only image members are unpacked when there are any.
    QVERIFY(!QFileInfo::exists(box.work + "/notes.txt"));
    QVERIFY(ui.warnings.isEmpty());
}

void tst_ComicSession::pageAskedOutOfOrderComesNext()
{
    Box box;
    QList<fixtures::ZipMember> members;
    for (int n = 10; n < 70; ++n)
        members << file(QByteArray("p") + QByteArray::number(n) + ".jpg", pageData(n));
    QCOMPARE(fixtures::writeZip(box.archive, members, "secret"), QString());

    FakeUi ui;
    ui.answers << "secret";
    ComicSession session(m_unrar, ui);
    QSignalSpy ready(&session, &ComicSession::pageReady);
    QSignalSpy finished(&session, &ComicSession::finished);
    session.open(box.archive, box.work, pagePatterns());
    // The worker waits for the password, which only this thread's event loop can give, so the
    // wish is there before the first page is through.
    session.want(45);
    QVERIFY(finished.wait(10000));
    QCOMPARE(ui.asked, 1);
    QCOMPARE(ready.count(), 60);
    // The first page keeps its place even though another was asked for; the wish is met right
    // after it. Index 45 is p55.jpg, as the names start at 10.
    const QList<int> order = readyOrder(ready);
    QCOMPARE(order.at(0), 0);
    QCOMPARE(order.at(1), 45);
}

void tst_ComicSession::damagedLateMemberKeepsEarlierPages()
{
    Box box;
    QList<fixtures::ZipMember> members;
    for (int n = 10; n < 20; ++n)
        members << file(QByteArray("p") + QByteArray::number(n) + ".jpg", pageData(n));
    QCOMPARE(fixtures::writeZip(box.archive, members), QString());
    QByteArray zip = fixtures::readAll(box.archive);
    // Searching from the end finds the local header of the last member, p19.jpg. The central
    // directory behind it uses another signature, so it is not matched.
    const int last = zip.lastIndexOf("PK\x03\x04");
    // The compressed data follows the local header, its name and its extra field.
    const int extra = uchar(zip[last + 28]) | uchar(zip[last + 29]) << 8;
    // 30 is the fixed part of a local header and 7 the length of "p19.jpg". With no extra field
    // the data would start 37 bytes after the signature's first byte.
    const int data = last + 30 + 7 + extra;
    // Four bytes are changed in place and none added, so the headers and offsets still hold and
    // the damage shows only when this member is unpacked. The XOR with a value other than zero is
    // sure to change each byte.
    for (int i = 2; i < 6; ++i)
        zip[data + i] = char(zip[data + i] ^ 0x55);
    QFile out(box.archive);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(zip);
    out.close();

    FakeUi ui;
    ComicSession session(m_unrar, ui);
    QSignalSpy ready(&session, &ComicSession::pageReady);
    QSignalSpy finished(&session, &ComicSession::finished);
    const PageList pages = session.open(box.archive, box.work, pagePatterns());
    QCOMPARE(pages.count(), 10);
    QVERIFY(finished.wait(10000));
    // Nine of ten: the damaged page is listed by open but never reported ready, and its file is
    // gone as well. It costs the user one warning.
    QCOMPARE(ready.count(), 9);
    for (int i = 0; i < 9; ++i)
        QVERIFY(session.isReady(i));
    QVERIFY(!session.isReady(9));
    QVERIFY(!QFileInfo::exists(pages.pathOf(9)));
    QCOMPARE(ui.warnings.size(), 1);
    QVERIFY(ui.warnings.first().contains(QStringLiteral("повреждён")));
}

void tst_ComicSession::everyMemberDamagedFinishesWithoutPages()
{
    Box box;
    QCOMPARE(fixtures::writeZip(box.archive, {file("a.jpg", pageData(1)), file("b.jpg", pageData(2))}, "right"),
             QString());
    FakeUi ui;
    ui.answers << "wrong";
    ComicSession session(m_unrar, ui);
    QSignalSpy ready(&session, &ComicSession::pageReady);
    QSignalSpy finished(&session, &ComicSession::finished);
    // The names can be read without the password, so both pages are listed before it turns out to
    // be wrong.
    QCOMPARE(session.open(box.archive, box.work, pagePatterns()).count(), 2);
    QVERIFY(finished.wait(10000));
    QCOMPARE(ready.count(), 0);
    // One question per open, however many members need the password.
    QCOMPARE(ui.asked, 1);
    QVERIFY(fixtures::folderEntries(box.work).isEmpty());
}

void tst_ComicSession::extendedFormatPageWaitsForItsFullPicture()
{
    Box box;
    box.archive = box.dir.filePath("comic.mvok");
    // The full pictures are stored in the opposite order to the thumbnails, so a page is not
    // complete merely because its neighbours in the archive are out.
    QCOMPARE(fixtures::writeZip(box.archive, {file("00001.thumb.jpg"), file("00002.thumb.jpg"),
                                              file("00002.fullpic.jpg"), file("00001.fullpic.jpg")}),
             QString());
    FakeUi ui;
    ComicSession session(m_unrar, ui);
    QSignalSpy ready(&session, &ComicSession::pageReady);
    QSignalSpy finished(&session, &ComicSession::finished);
    const PageList pages = session.open(box.archive, box.work, extendedFormatPatterns());
    QCOMPARE(pages.files, QStringList({"00001.thumb.jpg", "00002.thumb.jpg"}));
    QVERIFY(finished.wait(10000));
    QCOMPARE(readyOrder(ready), QList<int>({0, 1}));
    QVERIFY(QFileInfo::exists(box.work + "/00001.fullpic.jpg"));
}

void tst_ComicSession::closingMidUnpackLeavesNoPartialPage()
{
    Box box;
    QList<fixtures::ZipMember> members;
    // 300 pages of about 64 KB, some 19 MB, give the worker enough to do that the session can be
    // closed in the middle.
    for (int n = 100; n < 400; ++n)
        members << file(QByteArray("p") + QByteArray::number(n) + ".jpg", pageData(n));
    QCOMPARE(fixtures::writeZip(box.archive, members), QString());

    FakeUi ui;
    // Held by pointer so that the test can destroy the session at a chosen moment, before its
    // folder goes.
    auto session = std::make_unique<ComicSession>(m_unrar, ui);
    QSignalSpy ready(session.get(), &ComicSession::pageReady);
    session->open(box.archive, box.work, pagePatterns());
    QVERIFY(ready.wait(10000));
    // The destructor has to stop the worker before it returns, because the folder is listed
    // straight after and must not change any more.
    session.reset();
    // Whatever was written is whole, and nothing more arrives after the close.
    const QStringList written = fixtures::folderEntries(box.work);
    for (const QString& name : written) {
        // The page number is taken back from the name, p137.jpg giving 137, to rebuild the bytes
        // the file should hold. A file cut short would differ.
        const int n = name.mid(1, 3).toInt();
        QCOMPARE(fixtures::readAll(box.work + "/" + name), pageData(n));
    }
    QTest::qWait(50);
    QVERIFY(fixtures::folderEntries(box.work).size() == written.size());
}

void tst_ComicSession::fullDiskStopsWithPagesBeforeKept()
{
    Box box;
    QList<fixtures::ZipMember> members;
    for (int n = 10; n < 30; ++n)
        members << file(QByteArray("p") + QByteArray::number(n) + ".jpg", pageData(n));
    QCOMPARE(fixtures::writeZip(box.archive, members), QString());
    // Room for a little over five pages.
    const qint64 room = 5 * pageData(10).size() + 1000;
    // Plays a disk of fixed size: the free space is room less what the work folder already holds.
    // After five pages of 65538 bytes only 1000 bytes are left, too few for the sixth.
    const DiskSpaceGuard smallDisk{[room](const QString& folder) {
                                       qint64 used = 0;
                                       for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
                                           used += info.size();
                                       return room - used;
                                   },
                                   0};
    FakeUi ui;
    ComicSession session(m_unrar, ui, smallDisk);
    QSignalSpy ready(&session, &ComicSession::pageReady);
    QSignalSpy finished(&session, &ComicSession::finished);
    const PageList pages = session.open(box.archive, box.work, pagePatterns());
    QVERIFY(finished.wait(10000));
    QCOMPARE(ready.count(), 5);
    QCOMPARE(ui.warnings, QStringList{DiskSpaceGuard::message()});
    // What was unpacked stays whole and readable; nothing half-written is left.
    QCOMPARE(fixtures::folderEntries(box.work).size(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(fixtures::readAll(pages.pathOf(i)), pageData(10 + i));
}

void tst_ComicSession::restWaitsUntilTheFirstPageIsShown()
{
    Box box;
    QList<fixtures::ZipMember> members;
    for (int n = 10; n < 40; ++n)
        members << file(QByteArray("p") + QByteArray::number(n) + ".jpg", pageData(n));
    QCOMPARE(fixtures::writeZip(box.archive, members), QString());
    FakeUi ui;
    ComicSession session(m_unrar, ui);
    // Set before open, so the worker cannot run past the first page before it learns of the pause.
    session.setPauseAfterFirstPage(true);
    QSignalSpy ready(&session, &ComicSession::pageReady);
    QSignalSpy finished(&session, &ComicSession::finished);
    session.open(box.archive, box.work, pagePatterns());
    QVERIFY(ready.wait(5000));
    QCOMPARE(ready.count(), 1);
    // Paused: nothing more arrives until it is let go; a page asked for still comes.
    session.want(20);
    // Runs the event loop until the second signal arrives or the time is up.
    QTRY_COMPARE(ready.count(), 2);
    QCOMPARE(ready.at(1).at(0).toInt(), 20);
    // Page 1 would have been next in order. That it is still missing shows that a wish brings its
    // own page without ending the pause.
    QVERIFY(!session.isReady(1));
    session.resumeUnpacking();
    QVERIFY(finished.wait(10000));
    QCOMPARE(ready.count(), 30);
}

void tst_ComicSession::workerFailureIsTold_data()
{
    QTest::addColumn<std::function<void()>>("failure");
    QTest::addColumn<QString>("message");
    // The message carries the error number and the system's text for it, built here the same way
    // so that the row holds on any platform's wording.
    QTest::newRow("out of memory") << std::function<void()>([] { throw std::bad_alloc(); })
                                   << "Ошибка " + QString::number(ENOMEM) + " в LoadArc:\n"
                                          + (QStringLiteral("Не хватает памяти: ") + QString::fromLocal8Bit(std::strerror(ENOMEM)));
    // An int is not derived from std::exception, so only a catch-all handler can take it. There is
    // no error code to report then, hence the 0.
    QTest::newRow("not an exception class") << std::function<void()>([] { throw 7; })
                                            << QStringLiteral("Ошибка 0 в LoadArc:\nНеизвестная ошибка.");
}

// What the worker's own code throws while it writes a page ends unpacking with the program's
// message, and the window still hears that it finished.
void tst_ComicSession::workerFailureIsTold()
{
    QFETCH(std::function<void()>, failure);
    Box box;
    QCOMPARE(fixtures::writeZip(box.archive, {file("p1.jpg", pageData(1)), file("p2.jpg", pageData(2))}), QString());
    // The worker asks the guard for free space as part of writing a page, so a throw from this
    // function starts inside the worker's own work. The return after it only gives the lambda its
    // value and is not reached.
    const DiskSpaceGuard failing{[failure](const QString&) -> qint64 {
                                     failure();
                                     return -1;
                                 },
                                 0};
    FakeUi ui;
    ComicSession session(m_unrar, ui, failing);
    QSignalSpy ready(&session, &ComicSession::pageReady);
    QSignalSpy finished(&session, &ComicSession::finished);
    QCOMPARE(session.open(box.archive, box.work, pagePatterns()).count(), 2);
    QVERIFY(finished.wait(10000));
    QVERIFY(session.isFinished());
    // All warnings are joined into one text, so a second warning would fail the comparison just as
    // a wrong one would.
    QTEST(ui.warnings.join('|'), "message");
    QCOMPARE(ready.count(), 0);
    QCOMPARE(fixtures::folderEntries(box.work), QStringList());
}

// The password window is asked on this thread for the worker, which waits: running out of
// memory there answers no password, says why, and unpacking still comes to its end.
void tst_ComicSession::passwordWindowOutOfMemory()
{
    Box box;
    QCOMPARE(fixtures::writeZip(box.archive, {file("p1.jpg", pageData(1)), file("p2.jpg", pageData(2))}, "secret"),
             QString());
    FakeUi ui;
    ui.askingFails = true;
    ComicSession session(m_unrar, ui);
    QSignalSpy ready(&session, &ComicSession::pageReady);
    QSignalSpy finished(&session, &ComicSession::finished);
    session.open(box.archive, box.work, pagePatterns());
    QVERIFY(finished.wait(10000));
    // Two members need the password, but after the failed question the user is not asked again.
    QCOMPARE(ui.asked, 1);
    // value(0) gives an empty string when there is no warning, so the test fails with a readable
    // difference instead of reading past the list.
    QCOMPARE(ui.warnings.value(0),
             "Ошибка " + QString::number(ENOMEM) + " в LoadArc:\n" + (QStringLiteral("Не хватает памяти: ") + QString::fromLocal8Bit(std::strerror(ENOMEM))));
    QCOMPARE(ready.count(), 0);
    QCOMPARE(fixtures::folderEntries(box.work), QStringList());
}

// A QCoreApplication is enough: the tests need its event loop for signals and password questions,
// and FakeUi opens no window.
QTEST_GUILESS_MAIN(tst_ComicSession)
#include "tst_ComicSession.moc"
