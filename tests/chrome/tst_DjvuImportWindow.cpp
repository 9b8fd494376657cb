/*
 * Runs DjVu imports under their progress window and checks what the window displays and which PNG
 * files the target folder holds afterwards. initTestCase builds one three-page book that the
 * successful imports share, while every import gets a temporary folder of its own. Some cases pair
 * a DjvuImport with a window and call start themselves; others use the static importBook, which
 * runs the whole import and returns an optional Error. The last cases check placement, first as
 * plain arithmetic in cornerPosition, then with a window shown over an owner.
 */
#include "chrome/DjvuImportWindow.h"
#include "loading/DjvuImport.h"

#include "support/DjvuFixtures.h"

#include <QApplication>
#include <QMainWindow>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <new>

using namespace strivela;

class TestDjvuImportWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void showsEveryPageAndClosesAtTheEnd();
    void cancelStopsTheImportAndKeepsItsPages();
    void failureIsKeptForTheCaller();
    void firstPageIsAnnouncedWhileTheImportGoesOn();
    void firstPageOutOfMemoryIsTheFailure();
    void cornerPosition_data();
    void cornerPosition();
    void progressSitsInTheOwnersCorner();

private:
    // Lives as long as the test object, so the book made in it stays on disk for all the cases.
    QTemporaryDir m_tools;
    QString m_book;
};

void TestDjvuImportWindow::initTestCase()
{
    m_book = fixtures::makeBilevelBook(QDir(m_tools.path()), QStringLiteral("book.djvu"), 3);
    // A failure in initTestCase keeps Qt Test from running the other cases, so they can rely on
    // m_book.
    QVERIFY(!m_book.isEmpty());
}

void TestDjvuImportWindow::showsEveryPageAndClosesAtTheEnd()
{
    QTemporaryDir folder;
    DjvuImport import;
    DjvuImportWindow window(import);
    QCOMPARE(window.windowTitle(), QStringLiteral("Импорт DjVu-формата (DjVuLibre)"));
    auto* pageLabel = window.findChild<QLabel*>(QStringLiteral("pageLabel"));
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("cancel"));
    auto* progress = window.findChild<QProgressBar*>();
    QVERIFY(pageLabel && cancel && progress);
    QCOMPARE(pageLabel->text(), QStringLiteral("0"));
    QCOMPARE(progress->value(), 0);
    QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
    QVERIFY(cancel->isDefault());
    QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
    window.show();
    // The spy is connected before start, and accepted has to arrive during wait, because wait
    // counts only signals emitted while it runs the event loop.
    QSignalSpy finished(&window, &QDialog::accepted);
    import.start(m_book, folder.path());
    QVERIFY(finished.wait(60000));
    QCOMPARE(progress->value(), 100);
    QCOMPARE(pageLabel->text(), QStringLiteral("3 из 3"));
    QVERIFY(!window.isVisible());
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 3);
}

void TestDjvuImportWindow::cancelStopsTheImportAndKeepsItsPages()
{
    QTemporaryDir folder;
    DjvuImport import;
    DjvuImportWindow window(import);
    // Pressed as the first page is written, from the worker, so the import stops at once.
    connect(
        &import, &DjvuImport::pageWritten, &import,
        [&import](int page, int) {
            // The direct connection runs this in the thread that emits pageWritten. A queued call
            // would wait for the event loop, and page 2 could be written by then, breaking the
            // exact one-file list below.
            if (page == 1)
                import.cancel();
        },
        Qt::DirectConnection);
    window.show();
    QSignalSpy closed(&window, &QDialog::accepted);
    import.start(m_book, folder.path());
    // A cancelled import closes the window through accepted too, not rejected.
    QVERIFY(closed.wait(60000));
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files),
             QStringList{QStringLiteral("00001.png")});

    // The button asks the import to stop, and the window waits for it to end before closing.
    QTemporaryDir second;
    DjvuImport another;
    DjvuImportWindow shown(another);
    shown.show();
    QSignalSpy ended(&another, &DjvuImport::finished);
    another.start(m_book, second.path());
    auto* cancel = shown.findChild<QPushButton*>(QStringLiteral("cancel"));
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The click has an immediate effect: the import is marked as cancelled and the button is
    // disabled against a second press, while the window may still be up.
    QVERIFY(another.isCancelled());
    QVERIFY(!cancel->isEnabled());
    QVERIFY(ended.wait(60000));
    // Polled, since the window may hide slightly after finished is delivered.
    QTRY_VERIFY(!shown.isVisible());
}

void TestDjvuImportWindow::failureIsKeptForTheCaller()
{
    QTemporaryDir folder;
    const std::optional<Error> failure =
        DjvuImportWindow::importBook(folder.filePath(QStringLiteral("missing.djvu")), folder.path(), nullptr);
    // QVERIFY leaves the function when it fails, so the optional is not dereferenced empty on the
    // next line.
    QVERIFY(failure);
    QCOMPARE(failure->number, ENOENT);
}

void TestDjvuImportWindow::firstPageIsAnnouncedWhileTheImportGoesOn()
{
    QTemporaryDir folder;
    int calls = 0;
    bool windowUp = false;
    bool fileThere = false;
    // The callback writes to locals by reference, which works because importBook returns only
    // after the import has ended.
    const std::optional<Error> failure = DjvuImportWindow::importBook(m_book, folder.path(), nullptr, [&] {
        ++calls;
        // The cast gives null when no modal window is up or when it is of another class, so this
        // proves the import window itself is still open during the callback.
        windowUp = qobject_cast<DjvuImportWindow*>(QApplication::activeModalWidget()) != nullptr;
        fileThere = QFile::exists(QDir(folder.path()).filePath(QStringLiteral("00001.png")));
    });
    QVERIFY(!failure);
    // Three pages are written but the callback runs once, for the first page only.
    QCOMPARE(calls, 1);
    QVERIFY(windowUp);
    QVERIFY(fileThere);
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 3);
}

// The first page is shown from a slot of the import window: running out of memory there does
// not leave the window's event loop, the import goes on, and the caller hears why.
void TestDjvuImportWindow::firstPageOutOfMemoryIsTheFailure()
{
    QTemporaryDir folder;
    int calls = 0;
    const std::optional<Error> failure = DjvuImportWindow::importBook(m_book, folder.path(), nullptr, [&] {
        ++calls;
        throw std::bad_alloc();
    });
    // After the throw the callback is not tried again for pages 2 and 3.
    QCOMPARE(calls, 1);
    QVERIFY(failure);
    QCOMPARE(failure->number, ENOMEM);
    // The description is a fixed prefix followed by the system's own text for ENOMEM, so the
    // expected value is built with strerror and does not depend on the locale.
    QCOMPARE(failure->description, (QStringLiteral("Не хватает памяти: ") + QString::fromLocal8Bit(std::strerror(ENOMEM))));
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 3);
}

void TestDjvuImportWindow::cornerPosition_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("expected");
    const int m = DjvuImportWindow::cornerMargin;
    // With the area at the origin the result is its far corner less the margin and the frame: x =
    // 920 - m, y = 650 - m.
    QTest::newRow("maximised window") << QRect(0, 0, 1280, 800) << QSize(360, 150)
                                      << QPoint(1280 - m - 360, 800 - m - 150);
    // The area's own offset must be added: x = 200 + 900 - m - 360 = 740 - m and y = 100 + 700 - m
    // - 150 = 650 - m.
    QTest::newRow("window moved on the screen") << QRect(200, 100, 900, 700) << QSize(360, 150)
                                                << QPoint(200 + 900 - m - 360, 100 + 700 - m - 150);
    // The boundary case: 360 + m - m - 360 = 0, so the frame fits exactly and touches the area's
    // top-left corner.
    QTest::newRow("just room") << QRect(0, 0, 360 + m, 150 + m) << QSize(360, 150) << QPoint(0, 0);
    // Unclamped, x would be 50 + 300 - m - 360 = -10 - m and y would be 10 - m, both outside the
    // area. The position is held at the area's top-left corner, so the window's start stays
    // visible.
    QTest::newRow("window smaller than the progress") << QRect(50, 60, 300, 100) << QSize(360, 150)
                                                      << QPoint(50, 60);
}

void TestDjvuImportWindow::cornerPosition()
{
    QFETCH(QRect, area);
    QFETCH(QSize, frame);
    QTEST(DjvuImportWindow::cornerPosition(area, frame), "expected");
}

// The window that stays up while the book is read sits in the bottom-right corner of the main
// window, not over the middle of the page.
void TestDjvuImportWindow::progressSitsInTheOwnersCorner()
{
    QMainWindow owner;
    owner.setGeometry(100, 80, 1000, 700);
    owner.show();
    // Frame sizes are dependable only once the window system has put the window up, and the
    // decoration below is computed from them.
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    DjvuImport import;
    DjvuImportWindow* window = DjvuImportWindow::showProgress(import, &owner);
    QVERIFY(window->isVisible());
    // The title bar and borders are measured on the owner and added to the progress window's size,
    // as cornerPosition expects the size of the whole frame.
    const QSize decoration = owner.frameGeometry().size() - owner.geometry().size();
    QCOMPARE(window->pos(), DjvuImportWindow::cornerPosition(owner.geometry(), window->size() + decoration));
    QVERIFY(!window->frameGeometry().contains(owner.geometry().center()));
    QVERIFY(owner.geometry().contains(window->geometry()));
    // Deleted by hand while import and owner, which are locals of this function, still exist.
    delete window;
}

QTEST_MAIN(TestDjvuImportWindow)
#include "tst_DjvuImportWindow.moc"
