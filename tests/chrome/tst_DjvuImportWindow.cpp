/*
 * Runs real imports of a generated three-page book and watches the progress window around them.
 * Two tests create the import and its window themselves, show the window, start the import and
 * wait for signals; the others call importBook, which does all of that and returns an error or
 * nothing. Each test writes to a temporary folder of its own, and the PNG files found there tell
 * how far the import got.
 */
#include "chrome/DjvuImportWindow.h"
#include "loading/DjvuImport.h"

#include "support/DjvuFixtures.h"

#include <QApplication>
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

private:
    // Keeps the generated book on disk for as long as the test object lives, since the tests share
    // it.
    QTemporaryDir m_tools;
    QString m_book;
};

void TestDjvuImportWindow::initTestCase()
{
    m_book = fixtures::makeBilevelBook(QDir(m_tools.path()), QStringLiteral("book.djvu"), 3);
    // An empty path means the book could not be made. A failure here stops Qt Test from running
    // the tests that need it.
    QVERIFY(!m_book.isEmpty());
}

void TestDjvuImportWindow::showsEveryPageAndClosesAtTheEnd()
{
    QTemporaryDir folder;
    DjvuImport import;
    // The window is built on a reference to the import, so the import is declared first and
    // destroyed last.
    DjvuImportWindow window(import);
    QCOMPARE(window.windowTitle(), QStringLiteral("Импорт DjVu-формата (DjVuLibre)"));
    QCOMPARE(window.pageLabel()->text(), QStringLiteral("0"));
    QCOMPARE(window.cancelButton()->text(), QStringLiteral("Отмена"));
    QVERIFY(window.cancelButton()->isDefault());
    // Without a close button the title bar offers no way to dismiss the window during an import.
    QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
    window.show();
    // The spy is connected before the import starts, so the signal cannot be missed; wait() then
    // runs the event loop that delivers it.
    QSignalSpy finished(&window, &QDialog::accepted);
    import.start(m_book, folder.path());
    QVERIFY(finished.wait(60000));
    QCOMPARE(window.progressBar()->value(), 100);
    QCOMPARE(window.pageLabel()->text(), QStringLiteral("3 из 3"));
    QVERIFY(!window.isVisible());
    QVERIFY(!window.failure());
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
            // Pages count from 1. The direct connection runs cancel() before the worker can go on
            // to page 2, so exactly 00001.png remains; a queued call could arrive after more pages
            // were written.
            if (page == 1)
                import.cancel();
        },
        Qt::DirectConnection);
    window.show();
    // A cancelled import also ends in accepted, just like a complete one.
    QSignalSpy closed(&window, &QDialog::accepted);
    import.start(m_book, folder.path());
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
    QTest::mouseClick(shown.cancelButton(), Qt::LeftButton);
    QVERIFY(another.isCancelled());
    QVERIFY(!shown.cancelButton()->isEnabled());
    QVERIFY(ended.wait(60000));
    // The spy may see the end of the import before the window has handled it, so the closing is
    // polled.
    QTRY_VERIFY(!shown.isVisible());
}

void TestDjvuImportWindow::failureIsKeptForTheCaller()
{
    QTemporaryDir folder;
    const std::optional<Error> failure =
        DjvuImportWindow::importBook(folder.filePath(QStringLiteral("missing.djvu")), folder.path(), nullptr);
    QVERIFY(failure);
    // The error carries an errno value, here the one for a file that does not exist.
    QCOMPARE(failure->number, ENOENT);
}

void TestDjvuImportWindow::firstPageIsAnnouncedWhileTheImportGoesOn()
{
    QTemporaryDir folder;
    int calls = 0;
    bool windowUp = false;
    bool fileThere = false;
    // importBook returns after the import has ended, so the callback can safely refer to these
    // local variables.
    const std::optional<Error> failure = DjvuImportWindow::importBook(m_book, folder.path(), nullptr, [&] {
        ++calls;
        // An active modal window of this type shows that the callback runs while the import window
        // is still up.
        windowUp = qobject_cast<DjvuImportWindow*>(QApplication::activeModalWidget()) != nullptr;
        fileThere = QFile::exists(QDir(folder.path()).filePath(QStringLiteral("00001.png")));
    });
    QVERIFY(!failure);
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
    // One call for three pages: the exception does not make the second page try again.
    QCOMPARE(calls, 1);
    QVERIFY(failure);
    QCOMPARE(failure->number, ENOMEM);
    // strerror() answers in the encoding of the locale, hence the conversion from local 8-bit
    // text.
    QCOMPARE(failure->description, (QStringLiteral("Не хватает памяти: ") + QString::fromLocal8Bit(std::strerror(ENOMEM))));
    QCOMPARE(QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 3);
}

QTEST_MAIN(TestDjvuImportWindow)
#include "tst_DjvuImportWindow.moc"
