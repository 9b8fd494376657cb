#include "support/ArchiveFixtures.h"
#include "support/ClaimingJpeg.h"
#include "support/PngHeader.h"
#include "app/CommandBar.h"
#include "engine/ImageEngine.h"
#include "app/MainWindow.h"
#include "decoder/PageParts.h"
#include "app/Options.h"
#include "app/Translations.h"
#include "app/ViewMenu.h"
#include "fullscreen/Slideshow.h"
#include "view/ContinuousView.h"
#include "view/PageView.h"
#include "view/PagePicture.h"
#include "view/RenderMath.h"
#include "view/cScrollBars.h"
#include "thumbs/ThumbnailPanel.h"

#include "support/WindowFixture.h"

#include <QAction>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QBuffer>
#include <QClipboard>
#include <QLineEdit>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QPushButton>
#include <QTranslator>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <QToolButton>
#include <QPainter>
#include <QtEndian>

#include <cerrno>
#include <cstring>

using namespace strivela;

namespace {

// The full title without a comic, the space at the end included. The tests compare it exactly, so
// it has to change together with the program's own caption.
const QString base = QStringLiteral("Halvik Strivela 1.1.74 ");

} // namespace

class tst_MainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void firstRunDefaults();
    void openFolderShowsFirstPage();
    void stripWaitsForThePageAskedFor();
    void pagingAndUndecodablePage();
    void clickOnAnEdgeTurns_data();
    void clickOnAnEdgeTurns();
    void resumesWhereTheReaderLeft();
    void spreadsShowTwoPagesAsOnePlace();
    void farWidePageStandsAloneOnceItsHeaderIsRead();
    void continuousReadingFromTheMenu();
    void continuousReadingFollowsTheStrip();
    void readerScrollingTurnsAtThePageEnds();
    void touchPinchZoomsAroundTheFingersAndSwipeTurns();
    void turnsAndFlipsComeBackAfterContinuousReading();
    void continuousCopyOfAHugePageIsHeldReduced();
    void keysWorkAfterEveryWayOfOpening_data();
    void keysWorkAfterEveryWayOfOpening();
    void pageCutInHalfIsRefusedAtEveryZoom_data();
    void pageCutInHalfIsRefusedAtEveryZoom();
    void undecodablePageSaysWhy_data();
    void undecodablePageSaysWhy();
    void noPages_data();
    void noPages();
    void commandLineFileThatIsNoComic();
    void ctrlQQuits();
    void commandLineOpensFolder();
    void commandLineWaitsForTheWindowOnScreen();
    void droppedFolderOpens();
    void unusableTempFolder();
    void thumbsToggleMovesViewport();
    void shutdownWritesOptionsAndPurges();
    void storedOptionsRestored();
    void qtDialogsSpeakEnglish();
    void onePageComicsOfBadPicturesStayCalm_data();
    void onePageComicsOfBadPicturesStayCalm();
    void cropMarginsRedrawsThePageAndPersists();

private:
    MainWindow* makeWindow();
    QString makeComicFolder(const QString& name, int pages);
    QString workFolders() const;

    // One folder for the settings, one that serves as the temporary folder where work folders
    // appear, and one for the comics of the tests. The fixture is declared after them and so is
    // destroyed before they are removed.
    QTemporaryDir m_config;
    QTemporaryDir m_temp;
    QTemporaryDir m_data;
    fixtures::WindowFixture m_fixture;
    MainWindow* m_window = nullptr;
};

void tst_MainWindow::initTestCase()
{
    fixtures::WindowFixture::setUpProcess("tst_MainWindow", m_config.path(), m_temp.path());
}

void tst_MainWindow::init()
{
    // No window is opened here, as some tests have to write options or set the environment before
    // the window is made.
    fixtures::WindowFixture::clearSettings();
}

void tst_MainWindow::cleanup()
{
    m_fixture.closeWindow();
    m_window = nullptr;
}

// Remembers the new window in the member as well. A test that wants a second window has to close
// the first through the fixture before calling this again.
MainWindow* tst_MainWindow::makeWindow()
{
    m_window = m_fixture.openWindow(QSize(1000, 700));
    return m_window;
}

QString tst_MainWindow::makeComicFolder(const QString& name, int pages)
{
    // A folder of its own around each: what one case chose for its comic would otherwise be
    // the settings of the folder the next case's comic stands in.
    const QString folder = m_data.filePath(name + QLatin1Char('/') + name);
    QDir().mkpath(folder);
    for (int i = 1; i <= pages; ++i) {
        QImage img(800 + i, 1200, QImage::Format_RGB32);
        img.fill(QColor::fromHsv(i * 30 % 360, 200, 200));
        img.save(folder + QStringLiteral("/P%1.JPG").arg(i, 3, 10, QLatin1Char('0')), "JPG");
    }
    return folder;
}

// Gives the names joined into one string, so that "no work folder left" is a comparison with an
// empty string and a failure prints the names that remain.
QString tst_MainWindow::workFolders() const
{
    return QDir(m_temp.path()).entryList({"~rlq*"}, QDir::Dirs | QDir::NoDotAndDotDot).join(',');
}

void tst_MainWindow::firstRunDefaults()
{
    MainWindow* w = makeWindow();
    QCOMPARE(w->windowTitle(), base);
    QCOMPARE(w->baseCaption(), base);
    QVERIFY(w->mainBar()->isPressed(Command::Thumbs));
    QVERIFY(w->mainBar()->isPressed(Command::SmoothScaling));
    QVERIFY(!w->mainBar()->isPressed(Command::ColourCorrection));
    QVERIFY(!w->mainBar()->isPressed(Command::Sharpening));
    QCOMPARE(w->zoomBox()->currentText(), QString("По ширине"));
    QCOMPARE(w->zoomBox()->count(), 9);
    QCOMPARE(w->intervalBox()->currentText(), QString("10 сек."));
    QCOMPARE(w->intervalBox()->count(), 12);
    QVERIFY(w->minimumSize() == QSize(512, 384));
    // Nothing open: the slideshow group is hidden.
    QVERIFY(!w->mainBar()->button(Command::SlideRun)->isVisible());
    QVERIFY(!w->isPageCaptionShown());
}

void tst_MainWindow::openFolderShowsFirstPage()
{
    const QString folder = makeComicFolder("My Comic", 3);
    MainWindow* w = makeWindow();
    w->LoadArc(folder, true);
    QVERIFY(m_fixture.messages.isEmpty());
    // The title shows the folder's name in lower case, as does the caption below, while the paths
    // keep the case of the disk.
    QCOMPARE(w->windowTitle(), "my comic - " + base);
    // A slash is added to the path of a folder; other tests rely on this form too.
    QCOMPARE(w->comic().sourcePath, folder + "/");
    QCOMPARE(w->pageBox()->count(), 3);
    QCOMPARE(w->pageBox()->itemText(2), QString("Стр. 3"));
    QCOMPARE(w->pageBox()->currentIndex(), 0);
    QCOMPARE(w->pageView()->currentPageFile(), folder + "/P001.JPG");
    QCOMPARE(w->pageCaption()->text(), QString("p001.jpg (801x1200)"));
    QVERIFY(w->isPageCaptionShown());
    QVERIFY(w->mainBar()->isEnabled(Command::Copy));
    QVERIFY(!w->pageBar()->isEnabled(Command::Prev));
    QVERIFY(w->pageBar()->isEnabled(Command::Next));
    // A folder is read in place, so no work folder is made for it.
    QVERIFY(w->comic().workFolderPath().isEmpty());

    w->CloseComix();
    QCOMPARE(w->windowTitle(), base);
    QCOMPARE(w->pageBox()->count(), 0);
    QVERIFY(!w->pageView()->hasPage());
    QVERIFY(!w->mainBar()->isEnabled(Command::Copy));
    QVERIFY(w->mainBar()->isEnabled(Command::Open));
    // Closing must not touch the reader's own files.
    QVERIFY(QFileInfo::exists(folder + "/P001.JPG"));
}

void tst_MainWindow::stripWaitsForThePageAskedFor()
{
    const QString folder = makeComicFolder(QStringLiteral("Strip waits"), 4);
    MainWindow* w = makeWindow();
    QSignalSpy drawn(w->pageView(), &PageView::pageDrawn);
    w->LoadArc(folder, true);
    // The first page's drawing is under way; no thumbnail competes with it.
    QVERIFY(w->pageView()->isSmoothDrawPending());
    QVERIFY(w->thumbPanel()->thumbnailsHeld());
    bool heldWhenDrawn = true;
    const QMetaObject::Connection watch = connect(w->pageView(), &PageView::pageDrawn, this,
                                                  [&] { heldWhenDrawn = w->thumbPanel()->thumbnailsHeld(); });
    QTRY_VERIFY(!drawn.isEmpty() && !w->pageView()->isSmoothDrawPending());
    disconnect(watch);
    QVERIFY(!heldWhenDrawn);
    QTRY_VERIFY(!w->thumbPanel()->thumbnailsPending());
    for (int i = 0; i < 4; ++i)
        QVERIFY(!w->thumbPanel()->slot(i).picture->pixmap().isNull());

    // A page that cannot be drawn lets them go too.
    QFile broken(folder + QStringLiteral("/p005.jpg"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("\xff\xd8\xff\xe0 not a picture");
    broken.close();
    drawn.clear();
    w->LoadArc(folder, true);
    QTRY_VERIFY(!drawn.isEmpty() && !w->pageView()->isSmoothDrawPending());
    w->pageBox()->setCurrentIndex(4);
    QTRY_VERIFY(w->pageCaption()->toolTip().contains(QStringLiteral("p005.jpg")));
    QVERIFY(!w->thumbPanel()->thumbnailsHeld());
}

void tst_MainWindow::pagingAndUndecodablePage()
{
    const QString folder = makeComicFolder("Paging", 3);
    QFile bad(folder + "/P002.JPG");
    QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("not a jpeg at all");
    bad.close();
    MainWindow* w = makeWindow();
    w->LoadArc(folder, true);
    w->pageBar()->button(Command::Next)->trigger();
    // The selection moved; the page that cannot be decoded shows its broken mark in its place
    // (a grey page, a red cross, the reason written under it), and the caption says why.
    QCOMPARE(w->pageBox()->currentIndex(), 1);
    QCOMPARE(w->pageView()->currentPageFile(), folder + "/P002.JPG");
    QVERIFY(w->pageView()->isBroken());
    QVERIFY(m_fixture.messages.isEmpty());
    const QImage mark = w->pageView()->picture()->picture();
    QVERIFY(!mark.isNull());
    const QColor middle = mark.pixelColor(mark.width() / 2, mark.height() * 2 / 5);
    QVERIFY2(middle.red() > 150 && middle.green() < 100, qPrintable(middle.name()));
    const QColor corner = mark.pixelColor(2, 2);
    QVERIFY2(qAbs(corner.red() - corner.blue()) < 8 && corner.red() > 150, qPrintable(corner.name()));
    int written = 0;
    for (int y = mark.height() / 2; y < mark.height() * 9 / 10; ++y)
        for (int x = 0; x < mark.width(); ++x)
            written += qGray(mark.pixel(x, y)) < 100;
    QVERIFY2(written > 20, "the reason is written in the mark");
    const QString failed = QStringLiteral("p002.jpg — не удалось открыть: ");
    QVERIFY2(w->pageCaption()->toolTip().startsWith(failed), qPrintable(w->pageCaption()->toolTip()));
    QVERIFY(w->pageCaption()->toolTip().size() > failed.size());
    QVERIFY(w->isPageCaptionShown());
    // Redrawing the page on screen at another zoom does not pass it off as the one chosen.
    w->zoomBox()->setCurrentIndex(2);
    QVERIFY(w->pageCaption()->toolTip().startsWith(failed));
    w->pageBar()->button(Command::Next)->trigger();
    QCOMPARE(w->pageView()->currentPageFile(), folder + "/P003.JPG");
    QCOMPARE(w->pageCaption()->text(), QString("p003.jpg (803x1200)"));
    QVERIFY(!w->pageBar()->isEnabled(Command::Next));
    w->pageBar()->button(Command::Next)->trigger();
    QCOMPARE(w->pageBox()->currentIndex(), 2);
}

void tst_MainWindow::clickOnAnEdgeTurns_data()
{
    QTest::addColumn<bool>("clickTurn");
    QTest::addColumn<bool>("manga");
    QTest::addColumn<int>("afterRight");   // page after a click on the right third of page 2
    QTest::addColumn<int>("afterLeft");    // and after one on the left third of page 2
    QTest::newRow("off: a click pans") << false << false << 1 << 1;
    QTest::newRow("left to right") << true << false << 2 << 0;
    QTest::newRow("manga") << true << true << 0 << 2;
}

void tst_MainWindow::clickOnAnEdgeTurns()
{
    QFETCH(bool, clickTurn);
    QFETCH(bool, manga);
    QFETCH(int, afterRight);
    QFETCH(int, afterLeft);
    const QString folder = makeComicFolder("Clicks", 3);
    MainWindow* w = makeWindow();
    w->LoadArc(folder, true);
    w->viewMenu()->mnuMangaOrder->setChecked(manga);
    w->viewMenu()->mnuClickTurn->setChecked(clickTurn);
    PageView* view = w->pageView();
    const auto clickAt = [view](int sixths) {
        const QPoint inView(view->width() * sixths / 6, view->height() / 2);
        QTest::mouseClick(view->picture(), Qt::LeftButton, {}, view->picture()->mapFrom(view, inView));
    };
    for (const auto& [sixths, expected] : {std::pair{5, afterRight}, std::pair{1, afterLeft}}) {
        w->pageBox()->setCurrentIndex(1);
        QCOMPARE(w->pageBox()->currentIndex(), 1);
        clickAt(sixths);
        QCOMPARE(w->pageBox()->currentIndex(), expected);
    }
    // The middle third is the panning hand's.
    w->pageBox()->setCurrentIndex(1);
    clickAt(3);
    QCOMPARE(w->pageBox()->currentIndex(), 1);
    // With the option on a double click goes to full screen and back.
    const auto doubleClick = [view] {
        const QPointF at = view->picture()->mapFrom(view, QPoint(view->width() / 2, view->height() / 2));
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, view->picture()->mapToGlobal(at), Qt::LeftButton, held, {});
            QApplication::sendEvent(view->picture(), &event);
        }
    };
    doubleClick();
    QCOMPARE(w->isFullScreenMode(), clickTurn);
    QCOMPARE(w->pageBox()->currentIndex(), 1);
    doubleClick();
    QVERIFY(!w->isFullScreenMode());
    // The option is kept.
    QCOMPARE(w->currentOptions().clickTurn, clickTurn);
    QVERIFY(m_fixture.messages.isEmpty());
}

// The place is kept per comic and across windows; a comic read to its end starts again, and
// with the option off every comic starts at its first page.
void tst_MainWindow::resumesWhereTheReaderLeft()
{
    QTemporaryDir state;
    // Gives the remembered places a folder of their own for this test, so that nothing kept
    // earlier decides where the comic opens.
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const QString folder = makeComicFolder(QStringLiteral("Resume"), 4);
    MainWindow* w = makeWindow();
    w->LoadArc(folder, true);
    w->pageBox()->setCurrentIndex(2);
    w->CloseComix();
    w->LoadArc(folder, true);
    QCOMPARE(w->pageBox()->currentIndex(), 2);
    QCOMPARE(w->pageView()->currentPageFile(), folder + "/P003.JPG");
    // Closes the window without closing the comic first, so the place has to be kept on this way
    // out as well.
    m_fixture.closeWindow();
    // A new run finds it too.
    w = makeWindow();
    w->LoadArc(folder, true);
    QCOMPARE(w->pageBox()->currentIndex(), 2);
    // Left on the last page: read to the end, so the next time starts at the beginning.
    w->pageBox()->setCurrentIndex(3);
    w->CloseComix();
    w->LoadArc(folder, true);
    // Index 3 is the last of four pages, so the place counts as finished and the comic opens at 0
    // instead of 3.
    QCOMPARE(w->pageBox()->currentIndex(), 0);
    // Off: the place is neither used nor kept.
    w->pageBox()->setCurrentIndex(1);
    // Switched off while the reader stands on index 1. Closing and opening then has to lead to 0.
    w->viewMenu()->mnuResume->setChecked(false);
    w->CloseComix();
    w->LoadArc(folder, true);
    QCOMPARE(w->pageBox()->currentIndex(), 0);
    w->viewMenu()->mnuResume->setChecked(true);
    w->CloseComix();
    w->LoadArc(folder, true);
    QCOMPARE(w->pageBox()->currentIndex(), 0);
    qunsetenv("XDG_STATE_HOME");
}

// Five portrait pages read two at a time: the cover alone, then 2-3 and 4-5; in manga order
// the later page of a spread stands on the left.
void tst_MainWindow::spreadsShowTwoPagesAsOnePlace()
{
    const QString folder = makeComicFolder(QStringLiteral("Spreads"), 5);
    MainWindow* w = makeWindow();
    w->viewMenu()->mnuSpread->setChecked(true);
    w->LoadArc(folder, true);
    // The first page stands alone, which an empty second file shows.
    QCOMPARE(w->pageView()->currentSecondFile(), QString());
    w->pageBar()->button(Command::Next)->trigger();
    QCOMPARE(w->pageBox()->currentText(), QStringLiteral("Стр. 2-3"));
    QCOMPARE(w->pageView()->currentPageFile(), folder + "/P002.JPG");
    QCOMPARE(w->pageView()->currentSecondFile(), folder + "/P003.JPG");
    // Side by side at the shorter page's height.
    QCOMPARE(w->pageView()->sourceSize(), QSize(802 + 803, 1200));
    QVERIFY(w->pageCaption()->toolTip().startsWith(QStringLiteral("Стр. 2-3")));
    // Both pages of the spread are marked in the strip, not just the first.
    QCOMPARE(w->thumbPanel()->slot(2).frameColour, w->thumbPanel()->slot(1).frameColour);
    w->viewMenu()->mnuMangaOrder->setChecked(true);
    // The switch redraws the spread in place. The first file is the one on the left, so the two
    // names change sides while the place in the comic stays.
    QCOMPARE(w->pageView()->currentPageFile(), folder + "/P003.JPG");
    QCOMPARE(w->pageView()->currentSecondFile(), folder + "/P002.JPG");
    // Next is still next.
    w->pageBar()->button(Command::Next)->trigger();
    QCOMPARE(w->pageBox()->currentText(), QStringLiteral("Стр. 4-5"));
    // Pages 4-5 are the last place, so nothing follows although the index is not that of the last
    // page.
    QVERIFY(!w->reader().hasNext());
    // Back to single pages on the same page.
    w->viewMenu()->mnuSpread->setChecked(false);
    // Index 3 is page 4, the earlier page of the spread in reading order, even though manga order
    // had it on the right.
    QCOMPARE(w->pageBox()->currentIndex(), 3);
    QCOMPARE(w->pageView()->currentPageFile(), folder + "/P004.JPG");
    QCOMPARE(w->pageView()->currentSecondFile(), QString());
}

// A long comic read two pages at a time has its pages' headers read on a worker: a wide page
// far from the place opened stands alone once its header is read, and one next to it is known
// before the place first shows.
void tst_MainWindow::farWidePageStandsAloneOnceItsHeaderIsRead()
{
    const QString folder = makeComicFolder(QStringLiteral("Far wide"), 40);
    for (const int page : {3, 30}) {
        QImage wide(1600, 1000, QImage::Format_RGB32);
        wide.fill(Qt::darkYellow);
        QVERIFY(wide.save(folder + QStringLiteral("/P%1.JPG").arg(page, 3, 10, QLatin1Char('0')), "JPG"));
    }
    MainWindow* w = makeWindow();
    w->viewMenu()->mnuSpread->setChecked(true);
    w->LoadArc(folder, true);
    // Pages 2 and 3 (counted from 1) would pair if the wide page 3 were not known at once.
    w->pageBar()->button(Command::Next)->trigger();
    QCOMPARE(w->pageBox()->currentText(), QStringLiteral("Стр. 2"));
    w->pageBar()->button(Command::Next)->trigger();
    QCOMPARE(w->pageBox()->currentText(), QStringLiteral("Стр. 3"));
    // Page 30 stands alone; 28-29 and 31-32 pair around it.
    QTRY_COMPARE(w->reader().layout().at(positionOfPage(w->reader().layout(), 29)).pageCount, 1);
    w->goToPage(29);
    QTRY_COMPARE(w->pageBox()->currentText(), QStringLiteral("Стр. 30"));
    w->pageBar()->button(Command::Next)->trigger();
    QCOMPARE(w->pageBox()->currentText(), QStringLiteral("Стр. 31-32"));
}

// The page at the middle is read for a copy as the single view reads its page: one far larger
// than an ordinary page is held reduced, its proportions kept.
void tst_MainWindow::continuousCopyOfAHugePageIsHeldReduced()
{
    const QString folder = m_data.filePath(QStringLiteral("Huge middle"));
    QVERIFY(QDir().mkpath(folder));
    // Ten million pixels, meant to be well beyond what is held for an ordinary page.
    QImage huge(4000, 2500, QImage::Format_RGB32);
    huge.fill(Qt::darkCyan);
    QVERIFY(huge.save(folder + QStringLiteral("/P001.PNG")));
    MainWindow* w = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->viewMenu()->mnuContinuous->setChecked(true);
    w->LoadArc(folder, true);
    QTRY_VERIFY(w->hasPage());
    QSize held;
    // The first callback gets the picture to change and does nothing here; the second gets the
    // result to read. The call may return before they run, so the size is polled on the next line,
    // and the local it is written to has to outlive them.
    w->workOnShownPicture({[](ImageEngine&) {}, [&held](const ImageEngine& page) { held = QSize(page.Width(), page.Height()); }});
    QTRY_VERIFY(!held.isEmpty());
    // Multiplied as qint64, so that a picture held too large can't overflow int and pass by
    // accident.
    QVERIFY(qint64(held.width()) * held.height() <= kHeldPagePixels);
    // The sides should keep the ratio 4000 to 2500: a width of 1600 calls for a height of 1000.
    // One pixel is allowed for rounding.
    QVERIFY(qAbs(held.width() * 2500 / 4000 - held.height()) <= 1);
}

// The check item turns continuous reading on and off at the page being read, and the option
// follows it.
void tst_MainWindow::continuousReadingFromTheMenu()
{
    const QString folder = makeComicFolder(QStringLiteral("Continuous"), 5);
    MainWindow* w = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(!w->currentOptions().continuous);
    w->LoadArc(folder, true);
    w->pageBox()->setCurrentIndex(2);
    QCOMPARE(w->pageView()->currentPageFile(), folder + "/P003.JPG");

    w->viewMenu()->mnuContinuous->trigger();
    QVERIFY(w->currentOptions().continuous);
    ContinuousView* strip = w->continuousView();
    QVERIFY(strip->isVisible());
    // Compared with the view's own rectangle, not its geometry: the strip lies inside the page
    // view and covers it.
    QCOMPARE(strip->geometry(), w->pageView()->rect());
    QCOMPARE(strip->pageCount(), 5);
    QCOMPARE(strip->scrollTop(), strip->layout().scrollToPage(2, strip->viewportHeight()));
    QCOMPARE(w->pageBox()->currentIndex(), 2);
    // The single view gives up its page while the strip is on. The window still has one, the page
    // at the middle of the strip, so callers have to ask the window and not the view.
    QVERIFY(!w->pageView()->hasPage());
    // Copying and saving take the page at the middle.
    QVERIFY(w->hasPage());
    QCOMPARE(w->currentPageFile(), folder + "/P003.JPG");
    int width = 0;
    w->workOnShownPicture({[](ImageEngine&) {}, [&width](const ImageEngine& page) { width = page.SourceWidth(); }});
    // 803 is the width of the third page in its file, so the copy was read from the page at the
    // middle and not from the first.
    QTRY_COMPARE(width, 803);
    // The keys reach the strip; turns and flips are the single view's.
    QTRY_VERIFY(strip->hasFocus());
    QVERIFY(!w->pageBar()->isEnabled(Command::RotateLeft));
    QVERIFY(!w->viewMenu()->mnuSpread->isEnabled());

    w->viewMenu()->mnuContinuous->trigger();
    QVERIFY(!w->currentOptions().continuous);
    QVERIFY(!strip->isVisible());
    // The strip is emptied when it is switched off, not merely hidden.
    QCOMPARE(strip->pageCount(), 0);
    QCOMPARE(w->pageBox()->currentIndex(), 2);
    QCOMPARE(w->pageView()->currentPageFile(), folder + "/P003.JPG");
    QVERIFY(w->viewMenu()->mnuSpread->isEnabled());
}

// Turns and flips are the single view's: off in continuous reading and back once it is left, on
// the buttons and in the menu, unless a show holds them off. The keys stay on the page throughout.
void tst_MainWindow::turnsAndFlipsComeBackAfterContinuousReading()
{
    const QString folder = makeComicFolder(QStringLiteral("Turned"), 3);
    MainWindow* w = makeWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QSignalSpy drawn(w->pageView(), &PageView::pageDrawn);
    w->LoadArc(folder, true);
    QTRY_VERIFY(!drawn.isEmpty());
    const auto changesOn = [w] {
        int on = 0;
        for (const Command command : {Command::RotateLeft, Command::RotateRight, Command::Rotate180,
                                      Command::FlipHorizontal, Command::FlipVertical})
            on += w->pageBar()->isEnabled(command) ? 1 : 0;
        return on;
    };
    QCOMPARE(changesOn(), 5);
    QVERIFY(w->pageView()->picture()->hasFocus());

    w->viewMenu()->mnuContinuous->trigger();
    QCOMPARE(changesOn(), 0);
    QTRY_VERIFY(w->continuousView()->hasFocus());
    w->viewMenu()->mnuContinuous->trigger();
    QCOMPARE(changesOn(), 5);
    QVERIFY(QApplication::focusWidget() == w->pageView()->picture());
    QVERIFY(w->pageBox()->lineEdit()->selectedText().isEmpty());

    // The menu's item turns the page shown, as the copy of it says.
    QTRY_VERIFY(w->pageView()->hasPage());
    QAction* turnLeft = w->viewMenu()->mnuImageEffects.at(0);
    QVERIFY(turnLeft->isEnabled());
    QApplication::clipboard()->clear();
    turnLeft->trigger();
    w->dispatch(Command::Copy);
    QTRY_COMPARE(QApplication::clipboard()->image().size(), QSize(1200, 801));

    // A show started in continuous reading and stopped there leaves them off; one running as
    // continuous reading ends keeps them off until it stops.
    w->viewMenu()->mnuContinuous->trigger();
    w->viewMenu()->fsmSlideRun->trigger();
    QVERIFY(w->slideshow()->isRunning());
    w->viewMenu()->fsmSlideStop->trigger();
    QCOMPARE(changesOn(), 0);
    w->viewMenu()->fsmSlideRun->trigger();
    w->viewMenu()->mnuContinuous->trigger();
    QCOMPARE(changesOn(), 0);
    w->viewMenu()->fsmSlideStop->trigger();
    QCOMPARE(changesOn(), 5);
    QVERIFY(m_fixture.messages.isEmpty());
}

namespace {

// One notch of a mouse wheel over the view, up (+1) or down (-1).
void wheelNotch(QWidget* view, int direction)
{
    const QPointF at = QPointF(view->rect().center());
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * direction), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
}

} // namespace

// "Прокрутка как в читалках": off, the keys and the wheel do what they did; on, Down and Up
// move a tenth of the view, Space a screen and then the page, Shift+Space back to the page
// before at its bottom, the wheel a tenth a notch and a further notch turns, Home and End go
// to the ends of the comic; a box that has the keys keeps them.
void tst_MainWindow::readerScrollingTurnsAtThePageEnds()
{
    const QString folder = fixtures::writePageFolder(m_data.filePath(QStringLiteral("ReaderScroll")),
                                                     QStringLiteral("pages"), 4, QSize(600, 1800));
    MainWindow* w = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->LoadArc(folder, true);
    PageView* view = w->pageView();
    cScrollBars* bars = view->scrollBars();
    QTRY_VERIFY(view->hasPage() && bars->Visible(cScrollBars::Vertical));
    const auto value = [bars] { return bars->Value(cScrollBars::Vertical); };
    const auto settled = [view] { return !view->resizeTimer()->isActive() && !view->isSmoothDrawPending(); };
    QWidget* page = view->picture();
    QTRY_VERIFY(page->hasFocus());
    for (const int key : {int(Qt::Key_Space), int(Qt::Key_Down), int(Qt::Key_End)})
        QTest::keyClick(page, Qt::Key(key));
    QCOMPARE(value(), 0);
    QCOMPARE(w->reader().currentPage(), 0);

    w->viewMenu()->mnuKeyScroll->trigger();
    QVERIFY(w->currentOptions().keyScroll);
    const int tenth = view->innerHeight() / 10;
    QTest::keyClick(page, Qt::Key_Down);
    QCOMPARE(value(), tenth);
    QTest::keyClick(page, Qt::Key_Up);
    QCOMPARE(value(), 0);
    QTest::keyClick(page, Qt::Key_Space);
    QCOMPARE(value(), view->innerHeight());
    const int max = bars->Max(cScrollBars::Vertical);
    for (int presses = 0; value() < max && presses < 50; ++presses)
        QTest::keyClick(page, Qt::Key_Space);
    QCOMPARE(value(), max);
    QCOMPARE(w->reader().currentPage(), 0);
    QTest::keyClick(page, Qt::Key_Space);
    QTRY_COMPARE(w->reader().currentPage(), 1);
    QTRY_VERIFY(settled());
    QCOMPARE(value(), 0);
    QTest::keyClick(page, Qt::Key_Space, Qt::ShiftModifier);
    QTRY_COMPARE(w->reader().currentPage(), 0);
    QTRY_VERIFY(settled());
    QCOMPARE(value(), bars->Max(cScrollBars::Vertical));

    const int bottom = bars->Max(cScrollBars::Vertical);
    wheelNotch(view, +1);
    QCOMPARE(value(), bottom - view->innerHeight() / 10);
    wheelNotch(view, -1);
    QCOMPARE(value(), bottom);
    QCOMPARE(w->reader().currentPage(), 0);
    wheelNotch(view, -1);
    QTRY_COMPARE(w->reader().currentPage(), 1);
    QTRY_VERIFY(settled());
    wheelNotch(view, +1);
    QTRY_COMPARE(w->reader().currentPage(), 0);

    QTest::keyClick(page, Qt::Key_End);
    QTRY_COMPARE(w->reader().currentPage(), 3);
    QTest::keyClick(page, Qt::Key_Home);
    QTRY_COMPARE(w->reader().currentPage(), 0);
    w->pageBox()->setFocus();
    QTest::keyClick(w->pageBox(), Qt::Key_End);
    QCOMPARE(w->reader().currentPage(), 0);
    QVERIFY(m_fixture.messages.isEmpty());
}

namespace {

void nativeGesture(QWidget* target, Qt::NativeGestureType type, QPointF at, double value)
{
    QNativeGestureEvent gesture(type, QPointingDevice::primaryPointingDevice(), 2, at, at, target->mapToGlobal(at), value,
                                QPointF());
    QApplication::sendEvent(target, &gesture);
}

// The page's point, as fractions of the picture, under a point of the view.
QPointF pageFractionAt(PageView* view, QPoint inView)
{
    const QPoint onPicture = view->picture()->mapFrom(view, inView);
    return QPointF(double(onPicture.x()) / view->picture()->width(), double(onPicture.y()) / view->picture()->height());
}

} // namespace

// A touchpad's pinch and two fingers on a touch screen zoom around the fingers: the zoom box
// takes a typed value and the point under them stays there. A swipe across turns the page,
// the other way in manga order.
void tst_MainWindow::touchPinchZoomsAroundTheFingersAndSwipeTurns()
{
    const QString folder = makeComicFolder(QStringLiteral("Touch"), 4);
    MainWindow* w = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->LoadArc(folder, true);
    PageView* view = w->pageView();
    QTRY_VERIFY(view->hasPage() && view->picture()->width() > 100);
    QTRY_VERIFY(!view->resizeTimer()->isActive() && !view->isSmoothDrawPending());
    const int fitted = view->picture()->width();
    const QPoint fingers(view->width() / 3, view->height() / 3);
    const QPointF under = pageFractionAt(view, fingers);

    nativeGesture(view->picture(), Qt::BeginNativeGesture, view->picture()->mapFrom(view, fingers), 0);
    for (int step = 0; step < 2; ++step)
        nativeGesture(view->picture(), Qt::ZoomNativeGesture, view->picture()->mapFrom(view, fingers), 0.2);
    nativeGesture(view->picture(), Qt::EndNativeGesture, view->picture()->mapFrom(view, fingers), 0);
    QCOMPARE(w->zoomBox()->currentIndex(), -1);
    const int percent = w->zoomBox()->currentText().section(QLatin1Char(' '), 0, 0).toInt();
    const int fittedPercent = qRound(100.0 * fitted / 801);
    QVERIFY2(qAbs(percent - std::min(300, qRound(fittedPercent * 1.2 * 1.2))) <= 1,
             qPrintable(w->zoomBox()->currentText() + QStringLiteral(" from %1 (%2 px)").arg(fittedPercent).arg(fitted)));
    QTRY_VERIFY(!view->resizeTimer()->isActive() && !view->isSmoothDrawPending());
    QVERIFY(view->picture()->width() > fitted * 1.3);
    const QPointF after = pageFractionAt(view, fingers);
    QVERIFY2(qAbs(after.x() - under.x()) < 0.01 && qAbs(after.y() - under.y()) < 0.01,
             qPrintable(QStringLiteral("%1,%2 became %3,%4").arg(under.x()).arg(under.y()).arg(after.x()).arg(after.y())));

    // Two fingers drawn apart to half as far again: the zoom grows by half.
    // The test's own touch screen; it is taken off the system's list of devices again as it goes.
    const std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    QPointingDevice* screen = touchScreen.get();
    const int before = w->zoomBox()->currentText().section(QLatin1Char(' '), 0, 0).toInt();
    const QPoint c = view->picture()->mapFrom(view, view->rect().center());
    QTest::touchEvent(view->picture(), screen).press(0, c - QPoint(100, 0)).press(1, c + QPoint(100, 0));
    QTest::touchEvent(view->picture(), screen).move(0, c - QPoint(150, 0)).move(1, c + QPoint(150, 0));
    QTest::touchEvent(view->picture(), screen).release(0, c - QPoint(150, 0)).release(1, c + QPoint(150, 0));
    const int pinched = w->zoomBox()->currentText().section(QLatin1Char(' '), 0, 0).toInt();
    QVERIFY2(qAbs(pinched - std::min(300, qRound(before * 1.5))) <= 1, qPrintable(w->zoomBox()->currentText()));
    QCOMPARE(w->reader().currentPage(), 0);

    // A swipe to the left reads on; two fingers moved together to the left too.
    nativeGesture(view->picture(), Qt::SwipeNativeGesture, QPointF(c), 180);
    QTRY_COMPARE(w->reader().currentPage(), 1);
    const QPoint d = view->picture()->mapFrom(view, view->rect().center());
    QTest::touchEvent(view->picture(), screen).press(0, d + QPoint(150, -40)).press(1, d + QPoint(150, 40));
    QTest::touchEvent(view->picture(), screen).move(0, d + QPoint(-250, -40)).move(1, d + QPoint(-250, 40));
    QTest::touchEvent(view->picture(), screen).release(0, d + QPoint(-250, -40)).release(1, d + QPoint(-250, 40));
    QTRY_COMPARE(w->reader().currentPage(), 2);
    // In manga order the same swipe goes back.
    w->viewMenu()->mnuMangaOrder->trigger();
    nativeGesture(view->picture(), Qt::SwipeNativeGesture, QPointF(c), 180);
    QTRY_COMPARE(w->reader().currentPage(), 1);
    nativeGesture(view->picture(), Qt::SwipeNativeGesture, QPointF(c), 0);
    QTRY_COMPARE(w->reader().currentPage(), 2);
    QVERIFY(m_fixture.messages.isEmpty());
}

// Scrolling moves the page box, the strip's selection and the caption; the page box, the
// "next" button and End move the strip, and nothing is scrolled back.
void tst_MainWindow::continuousReadingFollowsTheStrip()
{
    const QString folder = makeComicFolder(QStringLiteral("Following"), 6);
    MainWindow* w = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->viewMenu()->mnuContinuous->setChecked(true);
    w->LoadArc(folder, true);
    ContinuousView* strip = w->continuousView();
    // The tops of the pages follow from their sizes. Offsets taken while sizes are still being
    // read could shift afterwards, so the positions below are worked out only once all is settled.
    QTRY_VERIFY(!strip->isReadingSizes());
    QCOMPARE(strip->pageSourceSize(3), QSize(804, 1200));

    // Puts the middle of the viewport 30 pixels inside page index 3. If that page starts at 3000
    // and the viewport is 600 high, the strip scrolls to 2730 and its middle falls on 3030.
    const qint64 intoFour = strip->layout().pageTop(3) + 30 - strip->viewportHeight() / 2;
    strip->scrollTo(intoFour);
    QCOMPARE(w->pageBox()->currentIndex(), 3);
    // The page box has moved to the new page, yet the strip stays at the offset it was given. If
    // the change of the box were taken for a request, it would jump to the top of that page.
    QCOMPARE(strip->scrollTop(), intoFour);
    QCOMPARE(w->thumbPanel()->currentPage(), 3);
    QVERIFY(w->pageCaption()->toolTip().contains(QStringLiteral("804x1200")));

    w->pageBar()->button(Command::Next)->trigger();
    QCOMPARE(w->pageBox()->currentIndex(), 4);
    // In this direction the strip does move, to where the layout places the page that was asked
    // for.
    QCOMPARE(strip->scrollTop(), strip->layout().scrollToPage(4, strip->viewportHeight()));
    w->pageBox()->setCurrentIndex(1);
    QCOMPARE(strip->scrollTop(), strip->layout().pageTop(1));
    QTest::keyClick(strip, Qt::Key_End);
    QCOMPARE(w->pageBox()->currentIndex(), 5);
    QCOMPARE(strip->scrollTop(), strip->layout().pageTop(5));
    QVERIFY(m_fixture.messages.isEmpty());
}

void tst_MainWindow::keysWorkAfterEveryWayOfOpening_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("recent menu") << "recent";
    QTest::newRow("drop") << "drop";
    QTest::newRow("command line") << "command line";
    QTest::newRow("open command") << "open";
}

// Whatever had the focus before (a menu, a dialog, a button), the page takes it, so the next key
// turns the page. A drop comes from another program's window, which was the active one.
void tst_MainWindow::keysWorkAfterEveryWayOfOpening()
{
    QFETCH(QString, way);
    const QString folder = makeComicFolder(QStringLiteral("Focus ") + way, 2);
    MainWindow* w = makeWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The open button keeps its focus through the close that comes first, as after its menu.
    QToolButton* openButton = w->mainBar()->toolButton(Command::Open);
    openButton->setFocus();
    QVERIFY(openButton->hasFocus());
    QWidget otherProgram;
    if (way == "recent") {
        w->openRecent(folder + "/");
    } else if (way == "drop") {
        otherProgram.show();
        otherProgram.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&otherProgram));
        Q_EMIT w->pageView()->fileDropped(folder);
        QTRY_VERIFY(w->isActiveWindow());
    } else if (way == "command line") {
        w->setCommandLine({folder});
        w->takeCommandLine();
    } else {
        w->LoadArc(folder, true);
    }
    QCOMPARE(w->comic().pages.count(), 2);
    QVERIFY(w->pageView()->picture()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QCOMPARE(w->pageBox()->currentIndex(), 1);
}

void tst_MainWindow::pageCutInHalfIsRefusedAtEveryZoom_data()
{
    QTest::addColumn<int>("zoom");
    for (int zoom = 0; zoom < 5; ++zoom)
        QTest::newRow(qPrintable(zoomEntries().at(zoom))) << zoom;
}

// Whatever part of the page a zoom decodes (the whole page, a reduced copy, only its top at
// 200 %), a JPEG cut to half its bytes is refused for the same reason, as the strip does.
void tst_MainWindow::pageCutInHalfIsRefusedAtEveryZoom()
{
    QFETCH(int, zoom);
    const QString folder = makeComicFolder(QStringLiteral("Cut at zoom ") + QString::number(zoom), 3);
    QImage noise(1200, 1800, QImage::Format_RGB32);
    quint32 seed = 11;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1103515245u + 12345u) >> 8);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(noise.save(&buffer, "JPG", 90));
    const QString cut = folder + "/P002.JPG";
    QFile out(cut);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(jpeg.left(jpeg.size() / 2));
    out.close();
    MainWindow* w = makeWindow();
    w->zoomBox()->setCurrentIndex(zoom);
    w->LoadArc(folder, true);
    w->pageBar()->button(Command::Next)->trigger();
    QTRY_VERIFY(w->pageView()->isBroken());
    QCOMPARE(w->pageView()->currentPageFile(), cut);
    QVERIFY2(w->pageCaption()->toolTip().contains(QStringLiteral("Данные изображения обрываются раньше, чем указывает его заголовок")),
             qPrintable(w->pageCaption()->toolTip()));
    QTRY_VERIFY(w->thumbPanel()->slot(1).picture->pixmap().toImage() == ThumbnailPanel::brokenPageMark());
    // The next key reads on.
    w->pageBar()->button(Command::Next)->trigger();
    QTRY_COMPARE(w->pageView()->currentPageFile(), folder + "/P003.JPG");
    QVERIFY(!w->pageView()->isBroken());
}

// A page whose header already fails, and one whose file was cut short. Neither opens a message
// box: the page's broken mark stands in its place, the caption says why, the strip marks the
// page, and reading goes on.
void tst_MainWindow::undecodablePageSaysWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    // The pieces are built with explicit lengths because they contain zero bytes, at which a plain
    // string literal would end.
    QByteArray psd = QByteArray("8BPS\0\x01", 6) + QByteArray(6, 0) + QByteArray("\0\x03\0\0\0\x0A\0\0\0\x0A\0\x08\0\x03", 14)
        + QByteArray(12, 0) + QByteArray("\0\0", 2) + QByteArray(100, 7);
    // Here the program's own wording is known, so the whole reason is compared.
    QTest::newRow("psd cut short") << "page07.psd" << psd << "Файл PSD повреждён: данные пикселей выходят за конец файла.";

    // Noise hardly compresses, so the file is mostly pixel data. Cutting it in half leaves the
    // header readable and makes the failure come only while the pixels are read.
    QImage noise(300, 300, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (seed = seed * 1103515245u + 12345u) >> 8);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    // The empty reason means that only the presence of some text is checked, not its wording.
    QTest::newRow("png cut short") << "page07.png" << png.left(png.size() / 2) << "";
}

void tst_MainWindow::undecodablePageSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString folder = makeComicFolder(QStringLiteral("Why ") + QTest::currentDataTag(), 1);
    QFile page(folder + "/" + name);
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(content);
    page.close();
    MainWindow* w = makeWindow();
    QSignalSpy drawn(w->pageView(), &PageView::pageDrawn);
    w->LoadArc(folder, true);
    QTRY_VERIFY(!drawn.isEmpty() && !w->pageView()->isSmoothDrawPending());
    const QImage before = w->pageView()->picture()->picture();
    w->pageBar()->button(Command::Next)->trigger();
    const QString failed = name + QStringLiteral(" — не удалось открыть: ");
    // Cut short to the room on the toolbar, and whole in the tooltip.
    QTRY_VERIFY2(w->pageCaption()->toolTip().startsWith(failed), qPrintable(w->pageCaption()->toolTip()));
    if (!reason.isEmpty())
        QCOMPARE(w->pageCaption()->toolTip(), failed + reason);
    QVERIFY(w->pageCaption()->toolTip().size() > failed.size());
    QVERIFY(w->pageCaption()->text().startsWith(name));
    QVERIFY(w->pageCaption()->text() == w->pageCaption()->toolTip() || w->pageCaption()->text().endsWith(QChar(0x2026)));
    QVERIFY(w->isPageCaptionShown());
    QTRY_VERIFY(w->thumbPanel()->slot(1).picture->pixmap().toImage() == ThumbnailPanel::brokenPageMark());
    QVERIFY(m_fixture.messages.isEmpty());
    // The page's broken mark is on screen in its place, not the page before.
    QVERIFY(w->pageView()->isBroken());
    QCOMPARE(w->pageView()->currentPageFile(), folder + "/" + name);
    QVERIFY(w->pageView()->picture()->picture().cacheKey() != before.cacheKey());
    // Still on the toolbar, not pushed into its overflow menu, in a narrower window too.
    w->resize(700, 500);
    QTRY_VERIFY(w->pageCaption()->isVisible());
    QTRY_VERIFY(w->pageCaption()->text().endsWith(QChar(0x2026)));
    QVERIFY(w->pageCaption()->toolTip().startsWith(failed));
    // Back to a page that shows: its own caption again.
    w->pageBar()->button(Command::Prev)->trigger();
    QTRY_COMPARE(w->pageCaption()->text(), QString("p001.jpg (801x1200)"));
}

void tst_MainWindow::noPages_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");
    const QString folderMessage = "Папка не содержит графических файлов, поддерживаемых Halvik Strivela.";
    const QString fileMessage =
        "Файл не содержит страниц для просмотра\r\nили введен неверный пароль для зашифрованного файла.";
    const auto file = [this](const QString& name) { return m_data.filePath(name); };
    QTest::newRow("empty folder") << "empty" << QStringList{folderMessage};
    QTest::newRow("missing folder") << "missing"
                                    << QStringList{"Ошибка 2 в LoadComix:\nНе удалось открыть папку " + m_data.filePath("nowhere") + "/"
                                                       + ": " + QString::fromLocal8Bit(std::strerror(ENOENT)),
                                                   folderMessage};
    // Each file no reader could take is named, with what is wrong with it.
    QTest::newRow("text file") << "txt"
                               << QStringList{"Файл '" + file("notes.txt")
                                              + "' не является комиксом: Halvik Strivela не открывает файлы этого типа."};
    QTest::newRow("missing file") << "missingfile" << QStringList{"Файл '" + file("nothing.cbz") + "' не найден."};
    QTest::newRow("text named cbz") << "textcbz"
                                    << QStringList{"Файл '" + file("notes.cbz")
                                                   + "' не является комиксом: в нём нет архива ZIP, RAR, 7z или TAR."};
    QTest::newRow("empty cbr") << "emptycbr" << QStringList{"Файл '" + file("empty.cbr") + "' пуст: его размер 0 байт."};
    QTest::newRow("folder named cbz") << "foldercbz"
                                      << QStringList{"Не удалось прочитать файл '" + file("folder.cbz")
                                                     + "': это папка, а не файл."};
    // An archive that was read and held no page keeps the sentence about pages and passwords.
    QTest::newRow("zip of text") << "ziptext" << QStringList{fileMessage};
}

void tst_MainWindow::noPages()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    MainWindow* w = makeWindow();
    const QString folder = makeComicFolder("Opened", 2);
    w->LoadArc(folder, true);
    QVERIFY(w->comic().isOpen());
    const auto writeFile = [this](const QString& name, const QByteArray& data) {
        QFile f(m_data.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            return QString();
        return f.fileName();
    };
    if (kind == "empty") {
        QDir().mkpath(m_data.filePath("empty"));
        w->LoadArc(m_data.filePath("empty"), true);
    } else if (kind == "missing") {
        w->LoadArc(m_data.filePath("nowhere"), true);
    } else if (kind == "txt") {
        w->LoadArc(writeFile("notes.txt", QByteArray()), false);
    } else if (kind == "textcbz") {
        w->LoadArc(writeFile("notes.cbz", "Not a comic at all, only a few words.\n"), false);
    } else if (kind == "emptycbr") {
        w->LoadArc(writeFile("empty.cbr", QByteArray()), false);
    } else if (kind == "foldercbz") {
        QDir().mkpath(m_data.filePath("folder.cbz"));
        w->LoadArc(m_data.filePath("folder.cbz"), false);
    } else if (kind == "ziptext") {
        const QString zip = m_data.filePath("words.cbz");
        QCOMPARE(fixtures::writeZip(zip, {fixtures::file("words.txt", "only words")}), QString());
        w->LoadArc(zip, false);
    } else {
        w->LoadArc(m_data.filePath("nothing.cbz"), false);
    }
    QTRY_VERIFY(!w->reader().isListing());
    QTRY_COMPARE(m_fixture.messages, expected);
    QCOMPARE(m_fixture.icons.last(), QMessageBox::Warning);
    QVERIFY(!w->comic().isOpen());
    QCOMPARE(w->windowTitle(), base);
    QTRY_COMPARE(workFolders(), QString());
    QVERIFY(!w->mainBar()->isEnabled(Command::Copy));
}

// The command line's archive is listed while the window is built: a file no reader can take
// is told by name there too.
void tst_MainWindow::commandLineFileThatIsNoComic()
{
    QFile f(m_data.filePath("listed ahead.cbz"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("plain words");
    f.close();
    m_window = m_fixture.makeWindow(f.fileName());
    m_window->setCommandLine({f.fileName()});
    m_window->takeCommandLine();
    QTRY_COMPARE(m_fixture.messages, QStringList{"Файл '" + f.fileName()
                                                 + "' не является комиксом: в нём нет архива ZIP, RAR, 7z или TAR."});
    QVERIFY(!m_window->comic().isOpen());
}

// Ctrl+Q closes the window as the window's close button does: the options are written.
void tst_MainWindow::ctrlQQuits()
{
    MainWindow* w = makeWindow();
    w->LoadArc(makeComicFolder("Quitting", 2), true);
    w->zoomBox()->setCurrentIndex(6);
    QVERIFY(w->isVisible());
    QVERIFY(w->handleWindowKey(Qt::Key_Q, Qt::ControlModifier));
    QVERIFY(!w->isVisible());
    QVERIFY(!w->comic().isOpen());
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, settingsOrganization(), settingsApplication());
    s.sync();
    QCOMPARE(s.value(settingsGroup() + "/zoom").toString(), QString("6"));
}

void tst_MainWindow::commandLineOpensFolder()
{
    const QString folder = makeComicFolder("FromCommandLine", 2);
    MainWindow* w = makeWindow();
    // An argument of blanks alone counts as no argument.
    w->setCommandLine({"   "});
    w->takeCommandLine();
    QVERIFY(!w->comic().isOpen());
    w->setCommandLine({folder});
    w->takeCommandLine();
    QCOMPARE(w->comic().sourcePath, folder + "/");
    // Taken once only.
    w->CloseComix();
    // The argument was used up by the call before, so asking again after the comic is closed must
    // not reopen it.
    w->takeCommandLine();
    QVERIFY(!w->comic().isOpen());
}

void tst_MainWindow::commandLineWaitsForTheWindowOnScreen()
{
    const QString folder = makeComicFolder("AfterFirstPaint", 2);
    // The fixture's makeWindow() is used here instead of the helper of this class, because the
    // window must not be on screen yet.
    m_window = m_fixture.makeWindow();
    m_window->setCommandLine({folder});
    m_window->takeCommandLineWhenShown();
    // Lets pending events run, so that an opening that doesn't wait for the window would show up
    // in the next check.
    QCoreApplication::processEvents();
    QVERIFY(!m_window->comic().isOpen());
    m_window->resize(1000, 700);
    m_window->show();
    QTRY_VERIFY(m_window->comic().isOpen());
    QCOMPARE(m_window->comic().sourcePath, folder + "/");
}

void tst_MainWindow::droppedFolderOpens()
{
    const QString first = makeComicFolder("Dropped", 2);
    const QString second = makeComicFolder("NotOpened", 1);
    MainWindow* w = makeWindow();
    // The events keep only a pointer to this data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->pageView(), &enter);
    // A drop follows only if the view accepts the drag as it enters.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->pageView(), &drop);
    // Only the first item of the drop is opened, as a folder since it is one.
    QCOMPARE(w->comic().sourcePath, first + "/");
    QCOMPARE(w->pageBox()->count(), 2);
}

void tst_MainWindow::unusableTempFolder()
{
    // An archive with nothing in it: its work folder is made before it is read.
    const QString cbz = m_data.filePath("comic.cbz");
    QCOMPARE(fixtures::writeZip(cbz, {}), QString());
    MainWindow* w = makeWindow();
    qputenv("TMPDIR", m_temp.filePath("gone").toUtf8());
    w->LoadArc(cbz, false);
    qputenv("TMPDIR", m_temp.path().toUtf8());
    QCOMPARE(m_fixture.messages.size(), 2);
    QVERIFY2(m_fixture.messages.first().startsWith("Ошибка 2 в LoadArc:\n"), qPrintable(m_fixture.messages.first()));
    QVERIFY(m_fixture.messages.last().startsWith("Файл не содержит страниц"));
    QVERIFY(!w->comic().isOpen());
    // The program stays usable.
    w->LoadArc(makeComicFolder("AfterTemp", 1), true);
    QVERIFY(w->comic().isOpen());
}

void tst_MainWindow::thumbsToggleMovesViewport()
{
    MainWindow* w = makeWindow();
    QCOMPARE(w->pageView()->x(), 139);
    w->mainBar()->button(Command::Thumbs)->trigger();
    QVERIFY(!w->mainBar()->isPressed(Command::Thumbs));
    QVERIFY(!w->thumbFrame()->isVisibleTo(w));
    QVERIFY(!w->thumbPanel()->isVisibleTo(w));
    // Without the strip the viewport starts at 3 instead of 139 and so gains 136 pixels in width.
    // The frame around it has to follow, one pixel outside on each side.
    QCOMPARE(w->pageView()->x(), 3);
    QCOMPARE(w->viewportFrame()->geometry(), w->pageView()->geometry().adjusted(-1, -1, 1, 1));
    w->mainBar()->button(Command::Thumbs)->trigger();
    QCOMPARE(w->pageView()->x(), 139);
    QVERIFY(w->thumbPanel()->isVisibleTo(w));
}

void tst_MainWindow::shutdownWritesOptionsAndPurges()
{
    // Named like a work folder left by an earlier run. The folder inside it makes sure that it is
    // removed with its contents.
    const QString stale = m_temp.filePath("~rlq010101000000");
    QDir().mkpath(stale + "/sub");
    MainWindow* w = makeWindow();
    w->mainBar()->button(Command::Thumbs)->trigger();
    w->zoomBox()->setCurrentIndex(6);
    // Closing the window is what writes the options and removes old work folders; the fixture's
    // own closing comes only in cleanup().
    w->close();
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, settingsOrganization(), settingsApplication());
    // Picks up what the window wrote through its own settings object.
    s.sync();
    s.beginGroup(settingsGroup());
    QCOMPARE(s.value("thumbs").toString(), QString("0"));
    QCOMPARE(s.value("int").toString(), QString("1"));
    QCOMPARE(s.value("corr").toString(), QString("0"));
    // The choice is stored twice, as an index and as the text shown: entry 6 of the zoom box reads
    // "50 %". A value typed by hand has no index and is restored from its text.
    QCOMPARE(s.value("zoom").toString(), QString("6"));
    QCOMPARE(s.value("zoomvalue").toString(), QString("50 %"));
    QCOMPARE(s.value("interval").toString(), QString("3"));
    QCOMPARE(s.value("intervalue").toString(), QString("10 сек."));
    // This option is stored as the word "True", unlike the ones above, which use "1" and "0".
    // Existing settings depend on both forms.
    QCOMPARE(s.value("navpanel").toString(), QString("True"));
    QVERIFY(!QFileInfo::exists(stale));
}

void tst_MainWindow::storedOptionsRestored()
{
    {
        // The inner block ends the life of this object before the window is made, so the values
        // have been written out by the time the window reads them.
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, settingsOrganization(), settingsApplication());
        s.setValue("Strivela/zoom", "-1");
        s.setValue("Strivela/zoomvalue", "130 %");
        s.setValue("Strivela/corr", "1");
        s.setValue("Strivela/thumbs", "0");
        s.setValue("Strivela/interval", "-1");
        s.setValue("Strivela/intervalue", "45");
    }
    MainWindow* w = makeWindow();
    // An index of -1 means a value that isn't in the list, so the text counts: "130 %" is shown as
    // stored, and a bare "45" gains its unit.
    QCOMPARE(w->zoomBox()->currentIndex(), -1);
    QCOMPARE(w->zoomBox()->currentText(), QString("130 %"));
    QCOMPARE(w->intervalBox()->currentText(), QString("45 сек."));
    QVERIFY(w->mainBar()->isPressed(Command::ColourCorrection));
    QVERIFY(!w->thumbFrame()->isVisibleTo(w));
    QCOMPARE(w->pageView()->x(), 3);
}

void tst_MainWindow::qtDialogsSpeakEnglish()
{
    // Loads Qt's Russian texts into the running application. The strings needed are fetched while
    // they are installed and compared after they are removed.
    QTranslator* russian = installRussianTranslations(*qApp);
    QVERIFY2(russian, "Qt's Russian translations (package qt6-translations-l10n) are not installed");
    const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
    const QString filesOfType = QCoreApplication::translate("QFileDialog", "Files of type:");
    // Made after the translations are installed, because the buttons get their texts when they are
    // created.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text();
    // Removed before the comparisons, so that a failing one can't leave the translations on for
    // the tests that follow.
    QCoreApplication::removeTranslator(russian);
    delete russian;
    QCOMPARE(lookIn, QString("Перейти к:"));
    QCOMPARE(filesOfType, QString("Типы файлов:"));
    QCOMPARE(cancel, QString("Отмена"));
}

void tst_MainWindow::onePageComicsOfBadPicturesStayCalm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // The header claims 1000000 by 1000000, a million million pixels, so the page has to be
    // refused from its header without any attempt to hold it.
    QTest::newRow("png claims 1000000 x 1000000") << "P001.PNG" << fixtures::pngHeaderOnly(1000000, 1000000)
                                                  << "Изображение 1000000 x 1000000 точек слишком велико для просмотра";
    // The picture data has 200 rows while the header claims 400, so the fault comes to light only
    // as the rows run out.
    QTest::newRow("jpeg claims twice its height") << "P001.JPG" << fixtures::jpegClaiming(fixtures::noiseJpeg(QSize(320, 200)), 320, 400)
                                                  << "Данные изображения обрываются раньше, чем указывает его заголовок";
    // Empty content tells the test to write a proper picture itself. This row shows that the keys
    // do no harm to a good page either.
    QTest::newRow("one good page") << "P001.JPG" << QByteArray() << QString();
}

// A comic of one page, whatever that page is: the keys that page through it do nothing
// harmful, and a page that cannot be shown says why in the caption.
void tst_MainWindow::onePageComicsOfBadPicturesStayCalm()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString folder = m_data.filePath(QStringLiteral("One page ") + QTest::currentDataTag());
    QDir().mkpath(folder);
    const QString page = folder + QLatin1Char('/') + name;
    if (content.isEmpty()) {
        QImage img(600, 900, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        QVERIFY(img.save(page, "JPG"));
    } else {
        QFile out(page);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(content), content.size());
    }
    MainWindow* w = makeWindow();
    w->LoadArc(folder, true);
    QCOMPARE(w->reader().pageCount(), 1);
    // The keys are sent right after opening, when the page's drawing may still be under way. With
    // a single page there is nowhere to turn to.
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_PageUp, Qt::Key_Right})
        QTest::keyClick(w->pageView()->picture(), key);
    w->dispatch(Command::Next);
    w->dispatch(Command::Prev);
    if (reason.isEmpty()) {
        QTRY_COMPARE(w->pageCaption()->toolTip(), QString("p001.jpg (600x900)"));
        QCOMPARE(w->pageView()->currentPageFile(), page);
        return;
    }
    // The reason comes with the page's drawing, on a worker: a loaded machine may take a while.
    QTRY_VERIFY2_WITH_TIMEOUT(w->pageCaption()->toolTip().contains(reason), qPrintable(w->pageCaption()->toolTip()),
                              20000);
    // The caption shows the name in lower case, here as for good pages.
    QVERIFY(w->pageCaption()->toolTip().startsWith(name.toLower()));
    // Keys that stay on the page, pressed once the reason is up, leave it there.
    for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp})
        QTest::keyClick(w->pageView()->picture(), key);
    w->dispatch(Command::Next);
    w->dispatch(Command::Prev);
    // The reason has to outlast the keys and commands: paging that leads nowhere must not clear
    // it.
    QVERIFY2(w->pageCaption()->toolTip().contains(reason), qPrintable(w->pageCaption()->toolTip()));
    QVERIFY(w->isVisible());
}

void tst_MainWindow::cropMarginsRedrawsThePageAndPersists()
{
    const QString folder = m_data.filePath(QStringLiteral("Framed"));
    QDir().mkpath(folder);
    QImage img(400, 600, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.fillRect(QRect(40, 60, 320, 480), QColor(40, 60, 150));
    painter.end();
    QVERIFY(img.save(folder + "/P001.PNG"));
    MainWindow* w = makeWindow();
    QVERIFY(!w->viewMenu()->mnuCropMargins->isChecked());
    w->LoadArc(folder, true);
    QCOMPARE(w->pageView()->pageSize(), QSize(400, 600));
    w->viewMenu()->mnuCropMargins->setChecked(true);
    // The borders are found away from the window's thread.
    QTRY_VERIFY(w->pageView()->pageSize() != QSize(400, 600));
    const QSize cropped = w->pageView()->pageSize();
    QVERIFY2(cropped.width() >= 320 && cropped.width() <= 323 && cropped.height() >= 480 && cropped.height() <= 483,
             qPrintable(QString("%1x%2").arg(cropped.width()).arg(cropped.height())));
    w->close();
    m_fixture.closeWindow();
    m_window = nullptr;
    {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, settingsOrganization(), settingsApplication());
        QCOMPARE(s.value("Strivela/cropmargins").toString(), QString("1"));
    }
    w = makeWindow();
    QVERIFY(w->viewMenu()->mnuCropMargins->isChecked());
    w->LoadArc(folder, true);
    QTRY_COMPARE(w->pageView()->pageSize(), cropped);
    w->viewMenu()->mnuCropMargins->setChecked(false);
    QCOMPARE(w->pageView()->pageSize(), QSize(400, 600));
}

QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
