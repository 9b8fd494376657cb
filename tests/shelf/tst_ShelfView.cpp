/*
 * Drives a real ShelfPage by keys, mouse and search over a library in a temporary folder. QtTest
 * calls init() and cleanup() around each test and each data row, so every run starts with a new
 * database and no comics. A test then calls fill(), which writes comic files, adds their folder
 * and waits for the scan, before it acts on the view. The folder and confirmation questions are
 * answered by callbacks, so no dialog halts the run. Results are read from signals, the grid, the
 * selected path or the stored library.
 */
#include "decoder/PageDecoder.h"
#include "library/Library.h"
#include "shelf/ShelfPage.h"
#include "shelf/ShelfView.h"
#include "support/LibraryFixtures.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

class ShelfViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void arrowsMoveAndReturnOpens_data();
    void arrowsMoveAndReturnOpens();
    void doubleClickOpens();
    void deleteAsksAndKeepsTheFile_data();
    void deleteAsksAndKeepsTheFile();
    void searchKeepsTheSelection();
    void noFolderOffersToAddOne();

private:
    void fill(int comics);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PageDecoder> m_decoder;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<ShelfPage> m_page;
    QString m_folder;
};

void ShelfViewTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->filePath(QStringLiteral("comics"));
    m_decoder = std::make_unique<PageDecoder>();
    m_library = std::make_unique<Library>(
        Library::Paths{m_dir->filePath(QStringLiteral("library.sqlite3")), m_dir->filePath(QStringLiteral("thumbnails"))});
    m_page = std::make_unique<ShelfPage>(*m_library, *m_decoder);
    m_page->resize(900, 700);
    // Three columns: 12 + 3 * 150 + 2 * 14 + 12 = 502 pixels and a scroll bar.
    m_page->view()->setFixedWidth(540);
    m_page->show();
    // The page has to be on screen before tests send input or ask whether the view is visible.
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

void ShelfViewTest::cleanup()
{
    // The page is built on the library and the decoder, so it goes first. The folder stays until
    // the next init() replaces it, after the library is gone.
    m_page.reset();
    m_library.reset();
    m_decoder.reset();
}

void ShelfViewTest::fill(int comics)
{
    for (int n = 1; n <= comics; ++n)
        QCOMPARE(libraryfixtures::writeComic(m_folder + QStringLiteral("/c%1.cbz").arg(n), 2), QString());
    // The spy must exist before the scan starts, and wait() counts only a signal that arrives
    // while it is waiting.
    QSignalSpy finished(m_library.get(), &Library::scanFinished);
    m_page->setChooseFolder([this] { return m_folder; });
    m_page->addFolder();
    QVERIFY(finished.wait(30000));
    m_page->arrangeNow();
    QCOMPARE(m_page->view()->grid().itemCount(), comics);
    // The tests rely on three columns to know which comic an arrow reaches. Four would need 12 + 4
    // * 150 + 3 * 14 + 12 = 666 pixels, more than the 540 given.
    QCOMPARE(m_page->view()->grid().columns(), 3);
    m_page->takeFocus();
}

void ShelfViewTest::arrowsMoveAndReturnOpens_data()
{
    QTest::addColumn<QVector<int>>("keys");
    QTest::addColumn<QString>("opened");
    // The first comic is already current before a key is pressed. Seven comics make the rows c1 to
    // c3, c4 to c6, and c7.
    QTest::newRow("nothing pressed: the first") << QVector<int>{} << "c1.cbz";
    QTest::newRow("right") << QVector<int>{Qt::Key_Right} << "c2.cbz";
    QTest::newRow("down keeps the column") << QVector<int>{Qt::Key_Right, Qt::Key_Down} << "c5.cbz";
    QTest::newRow("down onto a short row") << QVector<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down} << "c7.cbz";
    // Down goes to c4, up returns to c1, and left at the start stays there.
    QTest::newRow("up again") << QVector<int>{Qt::Key_Down, Qt::Key_Up, Qt::Key_Left} << "c1.cbz";
    QTest::newRow("end") << QVector<int>{Qt::Key_End} << "c7.cbz";
    QTest::newRow("end then home") << QVector<int>{Qt::Key_End, Qt::Key_Home} << "c1.cbz";
}

void ShelfViewTest::arrowsMoveAndReturnOpens()
{
    QFETCH(QVector<int>, keys);
    QFETCH(QString, opened);
    fill(7);
    QSignalSpy open(m_page.get(), &ShelfPage::openWanted);
    for (int key : keys)
        QTest::keyClick(m_page->view(), Qt::Key(key));
    QTest::keyClick(m_page->view(), Qt::Key_Return);
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.at(0).at(0).toString(), m_folder + QLatin1Char('/') + opened);
}

void ShelfViewTest::doubleClickOpens()
{
    fill(4);
    QSignalSpy open(m_page.get(), &ShelfPage::openWanted);
    const QRect cell = m_page->view()->grid().cellRect(3);
    // A scroll area gets its mouse events through its viewport. The cell's place in the grid is
    // used as it stands, which fits while the view is not scrolled.
    QTest::mouseDClick(m_page->view()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(open.size(), 1);
    QCOMPARE(open.at(0).at(0).toString(), m_folder + QStringLiteral("/c4.cbz"));
    QCOMPARE(m_page->view()->currentPath(), m_folder + QStringLiteral("/c4.cbz"));
}

void ShelfViewTest::deleteAsksAndKeepsTheFile_data()
{
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void ShelfViewTest::deleteAsksAndKeepsTheFile()
{
    QFETCH(bool, answer);
    fill(3);
    QStringList asked;
    // The callback holds references to locals, so it is for use only until this function ends.
    m_page->setConfirm([&](const QString& text) {
        asked << text;
        return answer;
    });
    QTest::keyClick(m_page->view(), Qt::Key_Right);
    QTest::keyClick(m_page->view(), Qt::Key_Delete);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().contains(QStringLiteral("«c2.cbz»")));
    QVERIFY(asked.first().contains(QStringLiteral("Файл на диске останется")));
    // A yes takes the comic out of the shelf; a no leaves all three.
    QCOMPARE(m_page->view()->grid().itemCount(), answer ? 2 : 3);
    QVERIFY(QFileInfo::exists(m_folder + QStringLiteral("/c2.cbz")));
    // Nor does a rescan bring it back.
    QSignalSpy finished(m_library.get(), &Library::scanFinished);
    m_library->rescan();
    QVERIFY(finished.wait(30000));
    // The database is opened afresh to check what was stored, not just what the page shows.
    QCOMPARE(LibraryStore(m_dir->filePath(QStringLiteral("library.sqlite3"))).comics().size(), answer ? 2 : 3);
    // The selection stays where the comic was.
    QCOMPARE(m_page->view()->currentPath(), m_folder + (answer ? QStringLiteral("/c3.cbz") : QStringLiteral("/c2.cbz")));
}

void ShelfViewTest::searchKeepsTheSelection()
{
    fill(12);
    QTest::keyClick(m_page->view(), Qt::Key_End);
    QCOMPARE(m_page->view()->currentPath(), m_folder + QStringLiteral("/c12.cbz"));
    // Twelve comics make four rows, at least 12 + 4 * 276 - 14 + 12 = 1114 pixels, more than the
    // 700 of the window, so reaching the last one must scroll.
    QVERIFY(m_page->view()->verticalScrollBar()->value() > 0);
    QTest::keyClicks(m_page->searchField(), QStringLiteral("c1"));
    m_page->arrangeNow();
    // c1, c10, c11, c12.
    QCOMPARE(m_page->view()->grid().itemCount(), 4);
    // The search moves c12 from item 11 to item 3, so the selection has to follow the path and not
    // the number.
    QCOMPARE(m_page->view()->currentPath(), m_folder + QStringLiteral("/c12.cbz"));
}

void ShelfViewTest::noFolderOffersToAddOne()
{
    // The page itself is shown by init(), so a hidden view here is the page's own choice while
    // there is no folder.
    QVERIFY(!m_page->view()->isVisible());
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("library.sqlite3"))));
    fill(1);
    QVERIFY(m_page->view()->isVisible());
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(ShelfViewTest)
#include "tst_ShelfView.moc"
