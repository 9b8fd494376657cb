#include <algorithm>
#include "app/MainWindow.h"
#include "app/ViewMenu.h"
#include "thumbs/ThumbnailPanel.h"
#include "library/Library.h"
#include "shelf/ShelfPage.h"
#include "shelf/ShelfView.h"
#include "view/PagePicture.h"
#include "view/PageView.h"
#include "support/LibraryFixtures.h"
#include "support/WindowFixture.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QSettings>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;
using fixtures::WindowFixture;

// The shelf in the window: Ctrl+L and Esc between the page and the shelf, a comic opened from
// the shelf at its place, the shelf's keys kept from the page.
class tst_LibraryWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { m_fixture.closeWindow(); }
    void openFromShelfAndBack();
    void shelfKeysDoNotTurnThePage();
    void startsOnTheShelfOnlyWithAFolder();
    void bookmarksFollowTheComicAcrossARename();
    void settingsFollowEachComic();
    void stripComicOpensContinuous();
    void privateReadingLeavesNoTrace_data();
    void privateReadingLeavesNoTrace();

private:
    MainWindow* window();
    bool shelfShown() { return window()->views().isShelfShown(); }

    QTemporaryDir m_root;
    QString m_folder;
    WindowFixture m_fixture;
};

void tst_LibraryWindow::initTestCase()
{
    WindowFixture::setUpProcess(QCoreApplication::applicationFilePath().toUtf8().constData(), m_root.filePath("config"),
                                m_root.path());
    m_folder = m_root.filePath("comics");
    for (int n = 1; n <= 9; ++n)
        QCOMPARE(libraryfixtures::writeComic(m_folder + QStringLiteral("/c%1.cbz").arg(n), 4), QString());
}

void tst_LibraryWindow::init()
{
    // Every case has a library of its own.
    static int run = 0;
    const QString home = m_root.filePath(QStringLiteral("home%1").arg(++run));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + "/cache"));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home + "/state"));
    WindowFixture::clearSettings();
}

namespace {

// The captions of the strip's filled slots, by page.
QMap<int, QString> stripCaptions(const ThumbnailPanel& strip)
{
    QMap<int, QString> captions;
    for (int i = 0; i < strip.slotCount(); ++i) {
        if (strip.slot(i).page >= 0)
            captions.insert(strip.slot(i).page, strip.slot(i).caption->text());
    }
    return captions;
}

// The bookmarks submenu as it shows: the items' texts.
QStringList bookmarkItems(ViewMenu& menu)
{
    Q_EMIT menu.mnuBookmarks->aboutToShow();
    QStringList texts;
    for (const QAction* a : menu.mnuBookmarks->actions())
        texts << (a->isEnabled() ? a->text() : QStringLiteral("(off) ") + a->text());
    return texts;
}

// Every file under folder, by its path there, with its bytes.
QMap<QString, QByteArray> filesUnder(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(file.fileName()), file.readAll());
    }
    return files;
}

void setPrivateOption(bool on)
{
    QSettings settings = openSettings();
    Options options = readOptions(settings);
    options.privateReading = on;
    writeOptions(settings, options);
}

} // namespace

MainWindow* tst_LibraryWindow::window()
{
    return m_fixture.window();
}

void tst_LibraryWindow::openFromShelfAndBack()
{
    MainWindow* w = m_fixture.openWindow(QSize(900, 700));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QSignalSpy finished(w->views().library().get(), &Library::scanFinished);
    w->openLibrary(m_folder);
    QVERIFY(shelfShown());
    QVERIFY(finished.wait(30000));
    ShelfPage* shelf = w->views().shelf();
    shelf->arrangeNow();
    ShelfView* view = shelf->view();
    QCOMPARE(view->grid().itemCount(), 9);
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClick(view, Qt::Key_Left);
    const QString chosen = view->currentPath();
    QCOMPARE(chosen, m_folder + "/c8.cbz");
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_COMPARE(w->reader().pageCount(), 4);
    QVERIFY(!shelfShown());
    w->dispatch(Command::Next);
    QTRY_COMPARE(w->reader().currentPage(), 1);

    // Esc from the page: the shelf, the same comic selected, now begun.
    QTest::keyClick(w->pageView()->picture(), Qt::Key_Escape);
    QVERIFY(shelfShown());
    shelf->arrangeNow();
    QCOMPARE(view->currentPath(), chosen);
    const ComicEntry& entry = shelf->model().entry(shelf->model().indexOf(chosen));
    QCOMPARE(entry.page, 1);
    QVERIFY(entry.isBegun());

    // Ctrl+L on the shelf goes back to the comic where it was; Ctrl+L again to the shelf.
    QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(!shelfShown());
    QCOMPARE(w->reader().currentPage(), 1);
    QTest::keyClick(w->pageView()->picture(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(shelfShown());
    QCOMPARE(view->currentPath(), chosen);

    // Opened again from the shelf, the comic shows its place.
    w->CloseComix();
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_COMPARE(w->reader().pageCount(), 4);
    QTRY_COMPARE(w->reader().currentPage(), 1);
}

void tst_LibraryWindow::shelfKeysDoNotTurnThePage()
{
    MainWindow* w = m_fixture.openWindow(QSize(900, 700));
    QSignalSpy finished(w->views().library().get(), &Library::scanFinished);
    w->openLibrary(m_folder);
    QVERIFY(finished.wait(30000));
    ShelfView* view = w->views().shelf()->view();
    w->views().shelf()->arrangeNow();
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_COMPARE(w->reader().pageCount(), 4);
    w->switchLibrary();
    QVERIFY(shelfShown());
    const QString before = view->currentPath();
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Space})
        QTest::keyClick(view, key);
    QCOMPARE(w->reader().currentPage(), 0);
    QVERIFY(view->currentPath() != before);
}

void tst_LibraryWindow::startsOnTheShelfOnlyWithAFolder()
{
    MainWindow* w = m_fixture.openWindow(QSize(900, 700));
    w->views().showAtStart(false);
    QVERIFY(!shelfShown());
    // The shelf, asked for, offers to add a folder.
    w->switchLibrary();
    QVERIFY(shelfShown());
    QVERIFY(!w->views().shelf()->view()->isVisible());
    w->views().library()->addFolder(m_folder);
    m_fixture.closeWindow();

    w = m_fixture.openWindow(QSize(900, 700));
    w->views().showAtStart(false);
    QVERIFY(shelfShown());
    w = m_fixture.openWindow(QSize(900, 700));
    w->views().showAtStart(true);
    QVERIFY(!shelfShown());
}

void tst_LibraryWindow::bookmarksFollowTheComicAcrossARename()
{
    const QString before = m_root.filePath(QStringLiteral("loose/before.cbz"));
    const QString after = m_root.filePath(QStringLiteral("loose/moved/after.cbz"));
    QCOMPARE(libraryfixtures::writeComic(before, 6), QString());
    MainWindow* w = m_fixture.openWindow(QSize(900, 700));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->LoadArc(before, false);
    QTRY_COMPARE(w->reader().pageCount(), 6);
    QCOMPARE(bookmarkItems(*w->viewMenu()), QStringList{QStringLiteral("(off) Пусто")});

    // Ctrl+D marks pages 3 and 5 and, pressed again, takes page 3's mark away.
    for (const int page : {2, 4, 2}) {
        w->goToPage(page);
        QTRY_COMPARE(w->reader().currentPage(), page);
        QTest::keyClick(w->pageView()->picture(), Qt::Key_D, Qt::ControlModifier);
    }
    w->goToPage(0);
    QTRY_COMPARE(w->reader().currentPage(), 0);
    QTest::keyClick(w->pageView()->picture(), Qt::Key_D, Qt::ControlModifier);
    const QStringList marked = bookmarkItems(*w->viewMenu());
    QCOMPARE(marked.size(), 2);
    QTRY_VERIFY(stripCaptions(*w->thumbPanel()).contains(4));
    QVERIFY(stripCaptions(*w->thumbPanel()).value(0).startsWith(QStringLiteral("★ ")));
    QVERIFY(stripCaptions(*w->thumbPanel()).value(4).startsWith(QStringLiteral("★ ")));
    QVERIFY(!stripCaptions(*w->thumbPanel()).value(2).contains(QStringLiteral("★")));
    w->CloseComix();
    QCOMPARE(bookmarkItems(*w->viewMenu()), QStringList{QStringLiteral("(off) Пусто")});

    // Renamed and moved, the comic keeps its marks, and one of them goes to its page.
    QVERIFY(QDir().mkpath(QFileInfo(after).path()));
    QVERIFY(QFile::rename(before, after));
    w->LoadArc(after, false);
    QTRY_COMPARE(w->reader().pageCount(), 6);
    QCOMPARE(bookmarkItems(*w->viewMenu()), marked);
    // Each item's small picture of its page comes while the menu is open.
    const auto allPictured = [w] {
        const QList<QAction*> items = w->viewMenu()->mnuBookmarks->actions();
        return std::all_of(items.cbegin(), items.cend(), [](const QAction* a) { return !a->icon().isNull(); });
    };
    QTRY_VERIFY(allPictured());
    QTRY_VERIFY(stripCaptions(*w->thumbPanel()).contains(4));
    QVERIFY(stripCaptions(*w->thumbPanel()).value(4).startsWith(QStringLiteral("★ ")));
    w->goToPage(1);
    QTRY_COMPARE(w->reader().currentPage(), 1);
    w->viewMenu()->mnuBookmarks->actions().at(1)->trigger();
    QTRY_COMPARE(w->reader().currentPage(), 4);
}

namespace {

bool mangaChecked(MainWindow& w)
{
    return w.viewMenu()->mnuMangaOrder->isChecked();
}

} // namespace

// Manga order and the zoom chosen while a comic is open come back with that comic, whatever
// was read in between; a comic of the same folder with none of its own takes its folder's;
// the reset returns a comic to the options file's, and ComicInfo's manga order yields to the
// reader's choice.
void tst_LibraryWindow::settingsFollowEachComic()
{
    const QString a = m_root.filePath(QStringLiteral("per-comic/series/a1.cbz"));
    const QString a2 = m_root.filePath(QStringLiteral("per-comic/series/a2.cbz"));
    const QString b = m_root.filePath(QStringLiteral("per-comic/other/b.cbz"));
    const QString info = m_root.filePath(QStringLiteral("per-comic/info/manga.cbz"));
    QCOMPARE(libraryfixtures::writeComic(a, 3, Qt::red), QString());
    QCOMPARE(libraryfixtures::writeComic(a2, 3, Qt::blue), QString());
    QCOMPARE(libraryfixtures::writeComic(b, 3, Qt::green), QString());
    QCOMPARE(libraryfixtures::writeComic(info, 3, Qt::yellow,
                                         "<?xml version=\"1.0\"?>\n<ComicInfo><Manga>YesAndRightToLeft</Manga></ComicInfo>\n"),
             QString());
    MainWindow* w = m_fixture.openWindow(QSize(900, 700));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const auto open = [&w](const QString& path) {
        w->LoadArc(path, false);
        QTRY_COMPARE(w->reader().pageCount(), 3);
    };
    open(a);
    QVERIFY(!mangaChecked(*w));
    w->viewMenu()->mnuMangaOrder->trigger();
    w->zoomBox()->setCurrentIndex(2);
    open(b);
    // Read last, the choice is the options file's too: a comic of another folder opens with it.
    QVERIFY(mangaChecked(*w));
    w->viewMenu()->mnuMangaOrder->trigger();
    w->zoomBox()->setCurrentIndex(1);
    open(a);
    QVERIFY(mangaChecked(*w));
    QCOMPARE(w->zoomBox()->currentIndex(), 2);
    open(b);
    QVERIFY(!mangaChecked(*w));
    QCOMPARE(w->zoomBox()->currentIndex(), 1);
    open(a2);
    QVERIFY(mangaChecked(*w));
    QCOMPARE(w->zoomBox()->currentIndex(), 2);
    QVERIFY(!w->currentOptions().mangaOrder);
    QCOMPARE(w->currentOptions().zoomIndex, 1);

    // A new run finds them, and keeps the options file's as they were.
    w = m_fixture.openWindow(QSize(900, 700));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(!mangaChecked(*w));
    open(a);
    QVERIFY(mangaChecked(*w));
    QVERIFY(w->pageView()->hasPage());
    w->viewMenu()->mnuResetSettings->trigger();
    QVERIFY(!mangaChecked(*w));
    QCOMPARE(w->zoomBox()->currentIndex(), 1);
    open(a2);
    QVERIFY(!mangaChecked(*w));

    open(info);
    QVERIFY(mangaChecked(*w));
    w->viewMenu()->mnuMangaOrder->trigger();
    open(a);
    open(info);
    QVERIFY(!mangaChecked(*w));
    QVERIFY(m_fixture.messages.isEmpty());
}

// Pages more than three times as tall as wide are read one under the other, unless the reader
// turned that off for the comic.
void tst_LibraryWindow::stripComicOpensContinuous()
{
    const QString strip = fixtures::writePageFolder(m_root.filePath(QStringLiteral("strips")), QStringLiteral("tall"), 5,
                                                    QSize(120, 600));
    const QString pages = fixtures::writePageFolder(m_root.filePath(QStringLiteral("strips")), QStringLiteral("pages"), 5,
                                                    QSize(400, 600));
    MainWindow* w = m_fixture.openWindow(QSize(900, 700));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->LoadArc(pages, true);
    QTRY_COMPARE(w->reader().pageCount(), 5);
    w->LoadArc(strip, true);
    QTRY_VERIFY(w->isContinuous());
    QVERIFY(w->viewMenu()->mnuContinuous->isChecked());
    QVERIFY(!w->currentOptions().continuous);
    w->LoadArc(pages, true);
    QTRY_COMPARE(w->reader().pageCount(), 5);
    QVERIFY(!w->isContinuous());
    w->LoadArc(strip, true);
    QTRY_VERIFY(w->isContinuous());
    w->viewMenu()->mnuContinuous->trigger();
    QVERIFY(!w->isContinuous());
    w->LoadArc(pages, true);
    w->LoadArc(strip, true);
    QTRY_COMPARE(w->reader().pageCount(), 5);
    QVERIFY(w->pageView()->hasPage());
    QVERIFY(!w->isContinuous());
}

void tst_LibraryWindow::privateReadingLeavesNoTrace_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("menu item") << "menu";
    QTest::newRow("option") << "option";
    QTest::newRow("command line") << "command line";
}

void tst_LibraryWindow::privateReadingLeavesNoTrace()
{
    QFETCH(QString, how);
    const QString kept = m_root.filePath(QStringLiteral("private/kept-%1.cbz").arg(QTest::currentDataTag()));
    const QString other = m_root.filePath(QStringLiteral("private/other-%1.cbz").arg(QTest::currentDataTag()));
    QCOMPARE(libraryfixtures::writeComic(kept, 6), QString());
    QCOMPARE(libraryfixtures::writeComic(other, 5), QString());
    const QString state = QFile::decodeName(qgetenv("XDG_STATE_HOME"));
    const QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));

    // A reading remembered as always: a place, a bookmark, a recent entry, the library's store.
    MainWindow* w = m_fixture.openWindow(QSize(900, 700));
    w->LoadArc(kept, false);
    QTRY_COMPARE(w->reader().pageCount(), 6);
    w->goToPage(2);
    QTRY_COMPARE(w->reader().currentPage(), 2);
    QTest::keyClick(w->pageView()->picture(), Qt::Key_D, Qt::ControlModifier);
    m_fixture.closeWindow();
    const QMap<QString, QByteArray> stateBefore = filesUnder(state);
    const QMap<QString, QByteArray> dataBefore = filesUnder(data);
    QVERIFY(dataBefore.contains(QStringLiteral("strivela/library.sqlite3")));

    if (how == QLatin1String("option"))
        setPrivateOption(true);
    w = m_fixture.openWindow(QSize(900, 700), how == QLatin1String("command line"));
    if (how == QLatin1String("menu"))
        w->viewMenu()->mnuPrivate->setChecked(true);
    QVERIFY(w->viewMenu()->mnuPrivate->isChecked());
    const QStringList recentBefore = w->recentFiles().entries();
    QVERIFY(recentBefore.contains(kept));
    for (const QString& comic : {kept, other}) {
        w->LoadArc(comic, false);
        QTRY_VERIFY(w->reader().pageCount() >= 5);
        w->goToPage(3);
        QTRY_COMPARE(w->reader().currentPage(), 3);
        QTest::keyClick(w->pageView()->picture(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(w->viewMenu()->mnuPrivate->isChecked());
    }
    QCOMPARE(w->recentFiles().entries(), recentBefore);
    m_fixture.closeWindow();
    QCOMPARE(filesUnder(state), stateBefore);
    QCOMPARE(filesUnder(data), dataBefore);

    // Back to remembering: the place and the bookmark are those of before, and the option
    // stays as the reader left it (a private run from the command line does not set it).
    QSettings settings = openSettings();
    QCOMPARE(readOptions(settings).privateReading, how != QLatin1String("command line"));
    setPrivateOption(false);
    w = m_fixture.openWindow(QSize(900, 700));
    QCOMPARE(w->recentFiles().entries(), recentBefore);
    w->LoadArc(kept, false);
    QTRY_COMPARE(w->reader().pageCount(), 6);
    QTRY_COMPARE(w->reader().currentPage(), 2);
    QCOMPARE(w->comicBookmarks(), QVector<int>{2});
}

QTEST_MAIN(tst_LibraryWindow)
#include "tst_LibraryWindow.moc"
