/*
 * Drives the complete main window through its commands, by key, button, menu and typed text, and
 * checks what the reader would see. Page folders are generated under one temporary root; each test
 * gets a freshly opened window with cleared settings, and the fixture collects messages in a list
 * where tests can compare them. Page numbers and button states are read directly after an action,
 * while drawing, copying, saving and thumbnails finish later, so the tests wait for those. Dialogs
 * are either configured and inspected without a user, or answered by callbacks and a timer.
 */
#include "app/CommandBar.h"
#include "engine/ImageEngine.h"
#include "app/MainWindow.h"
#include "app/OpenDialogFilters.h"
#include "app/OpenDialogs.h"
#include "app/Options.h"
#include "view/Loupe.h"
#include "view/PagePicture.h"
#include "view/PageView.h"
#include "thumbs/ThumbCache.h"
#include "thumbs/ThumbnailPanel.h"
#include "app/ViewMenu.h"
#include "print/PreviewBox.h"
#include "print/PrintDialog.h"

#include "support/PdfPages.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <QToolButton>

using namespace strivela;

class tst_Commands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void enablement_data();
    void enablement();
    void savePageWhileItsDrawingFinishes();
    void keysReachWindowBeforeZoomBox();
    void copyIsFullResolutionWithTransform();
    void outOfMemoryEscapesCommand();
    void typedPageNumbers_data();
    void typedPageNumbers();
    void pageSubmenu();
    void zoomTyping_data();
    void zoomTyping();
    void zoomTypingFilter();
    void zoomSubmenu();
    void zoomIndexSetByProgramDoesNotRedraw();
    void noMenuWithoutPage();
    void slidesToggleShowsGroup();
    void slidesToggleGreysIntervalBox();
    void singlePageAndManyPages();
    void openDialogFilters();
    void folderDialogLacksPrompt();
    void openButtonDropDown();
    void printWritesTheTurnedPageIntoPdf();
    void zShowsAndHidesTheLoupe();
    void widePageReadAsItsHalves_data();
    void widePageReadAsItsHalves();

private:
    MainWindow* open(const QString& folder);
    QTemporaryDir m_root;
    QString m_twelve;
    fixtures::WindowFixture m_fixture;
    MainWindow* m_window = nullptr;
};

void tst_Commands::initTestCase()
{
    fixtures::WindowFixture::setUpProcess("tst_Commands", m_root.filePath("config"), m_root.path());
    // Twelve upright pages of 300 x 450, named 0001.png to 0012.png, are written once and only
    // read by the tests that share them.
    m_twelve = fixtures::writePageFolder(m_root.path(), "twelve", 12, QSize(300, 450));
}

void tst_Commands::init()
{
    // Must come before the window is opened, so that options left by the previous test do not
    // reach the new one.
    fixtures::WindowFixture::clearSettings();
    m_window = m_fixture.openWindow(QSize(1000, 800));
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_Commands::cleanup()
{
    // The fixture opened the window and closes it; the pointer is cleared so that it cannot be
    // used between tests.
    m_fixture.closeWindow();
    m_window = nullptr;
}

// Loads a folder into the window of the current test and returns that window, so a test can open
// and name it in one line. The page list and the current page are there on return, but the drawing
// may still be going on.
MainWindow* tst_Commands::open(const QString& folder)
{
    m_window->LoadArc(folder, true);
    return m_window;
}

// Ctrl+I as soon as the page is on screen: its smooth drawing ends while the file dialog is
// open, and the view lets go of the full picture it read for it. The page must still be saved.
void tst_Commands::savePageWhileItsDrawingFinishes()
{
    const QString folder = m_root.filePath(QStringLiteral("save race"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString& name : {QStringLiteral("p1.png"), QStringLiteral("p2.png")}) {
        // At 1200 x 1800 the page is larger than the 1000 x 800 window and has to be scaled down,
        // which gives the smooth drawing something to do.
        QImage page(1200, 1800, QImage::Format_RGB32);
        page.fill(Qt::darkCyan);
        QVERIFY(page.save(folder + QLatin1Char('/') + name));
    }
    const QString target = m_root.filePath(QStringLiteral("saved page.png"));
    SaveCommands::Ui ui;
    // Stands for the file dialog. Waiting in here runs the event loop in the middle of the save
    // command, just as an open dialog would, until the drawing has ended.
    ui.askTarget = [this, target](const QString&, const QStringList&, const QString&, const QString&) {
        // The race is with the drawing; a drawing that never ends shows as a page not saved.
        (void)QTest::qWaitFor([this] { return !m_window->pageView()->isSmoothDrawPending(); });
        return target;
    };
    // Accepts the format that the setup has preselected, so no format is fixed by the test.
    ui.askOptions = [](const CompressionSetup& setup) {
        CompressionChoice choice;
        choice.compressionFormat = setup.selected;
        choice.compressionValue = 6;
        return choice;
    };
    ui.message = [this](QMessageBox::Icon, const QString& text) { m_fixture.messages << text; };
    m_window->setSaveUi(ui);

    open(folder);
    // The test depends on this: if the drawing were already finished, the save would not overlap
    // with it at all.
    QVERIFY(m_window->pageView()->isSmoothDrawPending());
    QVERIFY(m_window->handleWindowKey(Qt::Key_I, Qt::ControlModifier));
    // Saving ends some time after the key. Until then the file cannot be read and its size is
    // empty; the size expected is that of the full page and not of its drawing.
    QTRY_COMPARE(QImage(target).size(), QSize(1200, 1800));
    QCOMPARE(m_fixture.messages, QStringList());
}

void tst_Commands::enablement_data()
{
    // The state picks how the window is prepared. Keys starting with # stand for boxes, panels and
    // menu items, the others are command keys looked up on the two toolbars.
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    const QStringList always = {"open", "thumbs", "slides", "about"};
    QTest::newRow("no comic") << "none" << always
                              << QStringList{"savepic", "saveas", "print", "copy", "int", "corr", "focus", "full",
                                             "sliderun", "slidestop", "prev", "next", "rotl", "flipv", "#pagebox",
                                             "#zoombox", "#intervalbox", "#thumbs", "#menuprev", "#menunext"};
    QTest::newRow("first page") << "first"
                                << always + QStringList{"savepic", "saveas", "print", "copy", "int", "corr", "focus",
                                                        "full", "sliderun", "next", "rotl", "rotr", "rot180",
                                                        "fliph", "flipv", "#pagebox", "#zoombox", "#intervalbox",
                                                        "#thumbs", "#menunext"}
                                << QStringList{"slidestop", "prev", "#menuprev"};
    QTest::newRow("last page") << "last" << always + QStringList{"prev", "#menuprev", "copy"}
                               << QStringList{"next", "#menunext", "slidestop"};
    // This state follows the comic's first page, where the things that work on a still picture are
    // off while paging and the drawing options stay on.
    QTest::newRow("slideshow switches") << "slideshow"
                                        << always + QStringList{"int", "corr", "focus", "full", "next", "#pagebox",
                                                                "#thumbs"}
                                        << QStringList{"savepic", "saveas", "print", "copy", "rotl", "rotr",
                                                       "rot180", "fliph", "flipv", "#zoombox"};
}

void tst_Commands::enablement()
{
    QFETCH(QString, state);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    MainWindow* w = m_window;
    if (state != "none")
        open(m_twelve);
    if (state == "last")
        w->pageBox()->setCurrentIndex(11);
    // Puts the controls into their slideshow state directly, without a show running and turning
    // pages meanwhile.
    if (state == "slideshow")
        w->FSMenuEn(false);
    const auto isEnabled = [w](const QString& key) {
        if (key == "#pagebox")
            return w->pageBox()->isEnabled();
        if (key == "#zoombox")
            return w->zoomBox()->isEnabled();
        if (key == "#intervalbox")
            return w->intervalBox()->isEnabled();
        if (key == "#thumbs")
            return w->thumbPanel()->isEnabled();
        if (key == "#menuprev")
            return w->viewMenu()->fsmBackward->isEnabled();
        if (key == "#menunext")
            return w->viewMenu()->fsmForward->isEnabled();
        // The lookup gives an optional, and value() throws on an empty one, so a misspelt key in
        // the table fails the test instead of being skipped.
        const Command command = CommandTable::byKey(key).value();
        // A command with no button on the main bar is looked for on the page bar.
        return w->mainBar()->button(command) ? w->mainBar()->isEnabled(command) : w->pageBar()->isEnabled(command);
    };
    for (const QString& key : enabled)
        QVERIFY2(isEnabled(key), qPrintable(key));
    for (const QString& key : disabled)
        QVERIFY2(!isEnabled(key), qPrintable(key));
    // The transform items follow the comic; a slideshow leaves them alone but disables the submenu.
    QCOMPARE(w->viewMenu()->mnuImageEffects.at(0)->isEnabled(), state != "none");
}

void tst_Commands::keysReachWindowBeforeZoomBox()
{
    MainWindow* w = open(m_twelve);
    w->activateWindow();
    // The focus goes into the zoom box on purpose: an editable combo box would itself use Page
    // Down to change its entry, so the window has to take the key first.
    w->zoomBox()->lineEdit()->setFocus();
    QTRY_VERIFY(w->zoomBox()->lineEdit()->hasFocus());
    const QString zoomText = w->zoomBox()->currentText();
    QTest::keyClick(w->zoomBox()->lineEdit(), Qt::Key_PageDown);
    QCOMPARE(w->pageBox()->currentIndex(), 1);
    QCOMPARE(w->currentPageFile(), m_twelve + "/0002.png");
    QTest::keyClick(w->zoomBox()->lineEdit(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(w->pageBox()->currentIndex(), 2);
    QTest::keyClick(w->zoomBox()->lineEdit(), Qt::Key_PageUp);
    QCOMPARE(w->pageBox()->currentIndex(), 1);
    // The zoom box never saw the keys.
    QCOMPARE(w->zoomBox()->currentText(), zoomText);
    // Emptied first, so that an image left by an earlier copy cannot satisfy the check below.
    QApplication::clipboard()->clear();
    QTest::keyClick(w->zoomBox()->lineEdit(), Qt::Key_C, Qt::ControlModifier);
    // The copy arrives later, and its size is that of the page file and not of the scaled drawing.
    QTRY_COMPARE(QApplication::clipboard()->image().size(), QSize(300, 450));
    // Space does not turn pages outside full screen.
    w->pageView()->picture()->setFocus();
    QTest::keyClick(w->pageView()->picture(), Qt::Key_Space);
    QCOMPARE(w->pageBox()->currentIndex(), 1);
}

void tst_Commands::copyIsFullResolutionWithTransform()
{
    MainWindow* w = m_window;
    QApplication::clipboard()->clear();
    // With no comic open there is nothing to copy, so the cleared clipboard has to stay empty.
    w->mainBar()->button(Command::Copy)->trigger();
    QVERIFY(QApplication::clipboard()->image().isNull());
    open(m_twelve);
    w->reader().goToPage(0);
    w->pageBar()->button(Command::Next)->trigger();
    w->pageBar()->button(Command::RotateLeft)->trigger();
    // A transform keeps the page and its caption, which names the file's own size.
    QCOMPARE(w->pageBox()->currentIndex(), 1);
    QCOMPARE(w->pageCaption()->text(), QString("0002.png (300x450)"));
    w->mainBar()->button(Command::Copy)->trigger();
    // The turn swaps 300 x 450 to 450 x 300 in the copy, while the caption checked above keeps the
    // size of the file.
    QTRY_COMPARE(QApplication::clipboard()->image().size(), QSize(450, 300));
}

void tst_Commands::outOfMemoryEscapesCommand()
{
    MainWindow* w = open(m_twelve);
    // Work on the page runs on a decoder thread; running out of memory there is told as the
    // command's failure.
    w->workOnShownPicture({[](ImageEngine&) { throw std::bad_alloc(); }, {}});
    // The expected text is built from ENOMEM and strerror, because the system's wording depends on
    // its language.
    QTRY_COMPARE(m_fixture.messages, QStringList{"Ошибка " + QString::number(ENOMEM) + ":\n"
                                         + "Не хватает памяти: " + QString::fromLocal8Bit(std::strerror(ENOMEM))});
    // The window goes on working.
    QApplication::clipboard()->clear();
    // Copying takes the same way through the page's decoder, so it shows that the failed work left
    // it usable.
    QVERIFY(w->handleWindowKey(Qt::Key_C, Qt::ControlModifier));
    QTRY_COMPARE(QApplication::clipboard()->image().size(), QSize(300, 450));
}

void tst_Commands::typedPageNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");
    // Typed numbers count from 1 and indexes from 0, so 3 leads to index 2. With twelve pages, 0
    // and 13 lie just outside the range and leave the first page open.
    QTest::newRow("3") << "3" << 2;
    QTest::newRow("12") << "12" << 11;
    QTest::newRow("0 ignored") << "0" << 0;
    QTest::newRow("13 ignored") << "13" << 0;
}

void tst_Commands::typedPageNumbers()
{
    QFETCH(QString, typed);
    QFETCH(int, index);
    MainWindow* w = open(m_twelve);
    QLineEdit* edit = w->pageBox()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // The letters around the number have to be dropped as they are typed, leaving only digits in
    // the box.
    QTest::keyClicks(edit, "x" + typed + "y");
    QCOMPARE(edit->text(), typed);
    // Backspace does not delete here, so the typed number is still whole when Enter is pressed.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), typed);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w->pageBox()->currentIndex(), index);
    // File names count from 1 and are padded to four digits: index 11 is 0012.png.
    QCOMPARE(w->currentPageFile(), QStringLiteral("%1/%2.png").arg(m_twelve).arg(index + 1, 4, 10, QLatin1Char('0')));
    QVERIFY(m_fixture.messages.isEmpty());
}

void tst_Commands::pageSubmenu()
{
    MainWindow* w = m_window;
    // Without a comic the submenu holds one placeholder entry instead of being empty.
    QCOMPARE(w->viewMenu()->pageItems().size(), 1);
    QCOMPARE(w->viewMenu()->pageItems().first()->text(), QString("Пусто"));
    open(m_twelve);
    const QList<QAction*> items = w->viewMenu()->pageItems();
    QCOMPARE(items.size(), 12);
    QCOMPARE(items.at(4)->text(), QString("Стр. 5"));
    items.at(4)->trigger();
    QCOMPARE(w->pageBox()->currentIndex(), 4);
    // Exactly one entry may be ticked, so the tick of the page left behind has to be gone.
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(items.at(i)->isChecked(), i == 4);
    w->CloseComix();
    // The entries are asked for again after closing, since the list taken earlier described the
    // pages of the comic.
    QCOMPARE(w->viewMenu()->pageItems().size(), 1);
    QVERIFY(!w->viewMenu()->pageItems().first()->isEnabled());
}

void tst_Commands::zoomTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");
    // The limits are 5 and 300, both allowed; 4 and 301 are the nearest values outside them.
    QTest::newRow("4 warns") << "4" << false << "";
    QTest::newRow("301 warns") << "301" << false << "";
    QTest::newRow("300") << "300" << true << "300 %";
    QTest::newRow("5") << "5" << true << "5 %";
}

void tst_Commands::zoomTyping()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, text);
    MainWindow* w = open(m_twelve);
    const QSize before = w->pageView()->picture()->size();
    QLineEdit* edit = w->zoomBox()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    if (!accepted) {
        // A refused value gives one message and leaves the picture at its old size.
        QCOMPARE(m_fixture.messages, QStringList{"Недопустимое значение масштаба. Введите значение от 5% до 300%"});
        QCOMPARE(w->pageView()->picture()->size(), before);
        return;
    }
    QVERIFY(m_fixture.messages.isEmpty());
    // An index of -1 marks a typed scale that is no entry of the list; its value is then carried
    // by the text alone.
    QCOMPARE(w->zoomBox()->currentIndex(), -1);
    QCOMPARE(w->zoomBox()->currentText(), text);
    // The number is read back from the displayed text: "5 %" gives 0.05, so a page 300 wide is
    // drawn 15 wide, and "300 %" makes it 900.
    const double factor = text.split(' ').first().toInt() / 100.0;
    // Sizes round to the nearest pixel, halves to the even one (22.5 gives 22).
    QCOMPARE(w->pageView()->picture()->size(), QSize(int(std::nearbyint(300 * factor)), int(std::nearbyint(450 * factor))));
    // The options have to carry the typed scale in the same form, as index -1 with its text.
    QCOMPARE(w->currentOptions().zoomIndex, -1);
    QCOMPARE(w->currentOptions().zoomText, text);
}

void tst_Commands::zoomTypingFilter()
{
    MainWindow* w = open(m_twelve);
    QLineEdit* edit = w->zoomBox()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // The letter and the minus sign are dropped, which leaves 130; a negative scale cannot be
    // typed.
    QTest::keyClicks(edit, "1a3-0");
    QCOMPARE(edit->text(), QString("130"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString("130"));
    edit->setCursorPosition(0);
    // Delete works although Backspace does not: with the cursor at the start it removes the 1 and
    // leaves 30.
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QString("30"));
    // With a list entry showing, Enter warns: the text has no number.
    w->zoomBox()->setCurrentIndex(1);
    // Enter on the text of a list entry is handled like any typing that has no number in it, so
    // exactly one warning is expected.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(m_fixture.messages.size(), 1);
}

void tst_Commands::zoomSubmenu()
{
    MainWindow* w = open(m_twelve);
    ViewMenu* menu = w->viewMenu();
    w->zoomBox()->setCurrentIndex(6);
    w->ShowFsMenu(QPoint(10, 10));
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
    QList<QAction*> items = menu->zoomItems();
    // Nine entries stand for the choices of the list; no extra one is there while the scale is one
    // of them.
    QCOMPARE(items.size(), 9);
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(items.at(i)->isChecked(), i == 6);
    // Choosing "Целиком" selects it in the zoom box and redraws the whole page.
    items.at(1)->trigger();
    QCOMPARE(w->zoomBox()->currentIndex(), 1);
    // The page is upright and the window wide, so the height is what limits a page shown whole.
    QCOMPARE(w->pageView()->picture()->height(), w->pageView()->innerHeight());

    QLineEdit* edit = w->zoomBox()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "130");
    QTest::keyClick(edit, Qt::Key_Return);
    w->ShowFsMenu(QPoint(10, 10));
    menu->hide();
    // The list is fetched anew after the menu has been opened again, because the typed scale must
    // now appear as a tenth entry.
    items = menu->zoomItems();
    QCOMPARE(items.size(), 10);
    QCOMPARE(items.last()->text(), QString("Другой (130 %)"));
    QVERIFY(items.last()->isChecked());
    // Choosing the entry for the typed scale must keep it: still 130 %, and still no entry of the
    // list.
    items.last()->trigger();
    QCOMPARE(w->zoomBox()->currentText(), QString("130 %"));
    QCOMPARE(w->zoomBox()->currentIndex(), -1);
}

void tst_Commands::zoomIndexSetByProgramDoesNotRedraw()
{
    MainWindow* w = open(m_twelve);
    PageView* view = w->pageView();
    // The first drawing has to be over before the spy is set, or its late signal would be counted
    // as a redraw.
    QTRY_VERIFY(view->picture()->hasPicture() && !view->isSmoothDrawPending());
    // An index set by the program, as restoring the options does, redraws at once.
    QSignalSpy drawn(view, &PageView::pageDrawn);
    w->zoomBox()->setCurrentIndex(6);
    // Half of the 300 x 450 page. The size is checked without waiting, so the redraw has to start
    // inside setCurrentIndex.
    QCOMPARE(view->picture()->size(), QSize(150, 225));
    QCOMPARE(drawn.count(), 1);
    // A choice from the list (a new index, then activated) draws once, not twice.
    drawn.clear();
    w->zoomBox()->setCurrentIndex(4);
    // Qt sends activated only for a choice made by the user, so the test has to send it itself
    // after setting the index.
    Q_EMIT w->zoomBox()->activated(4);
    QCOMPARE(view->picture()->size(), QSize(300, 450));
    // At its own size the page is drawn on the decoder's threads.
    QTRY_VERIFY(!view->isSmoothDrawPending() && !view->isWorking());
    // Lets events that are still queued arrive, so that a second drawing would show up in the
    // count.
    QCoreApplication::processEvents();
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(view->picture()->picture().size(), QSize(300, 450));
    // Typing a value that is no entry yet, and the program clearing the box, warn of nothing.
    QLineEdit* edit = w->zoomBox()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    // The 4 lies below the lower limit, but without Enter it is only unfinished typing and must
    // not be judged.
    QTest::keyClicks(edit, "4");
    w->zoomBox()->setCurrentIndex(-1);
    QVERIFY(m_fixture.messages.isEmpty());
    QCOMPARE(view->picture()->size(), QSize(300, 450));
}

void tst_Commands::noMenuWithoutPage()
{
    m_window->ShowFsMenu(QPoint(10, 10));
    // One turn of the event loop gives a menu that opens with a delay the chance to appear before
    // its absence is checked.
    QTest::qWait(0);
    QVERIFY(!m_window->viewMenu()->isVisible());
    open(m_twelve);
    m_window->ShowFsMenu(QPoint(10, 10));
    QTRY_VERIFY(m_window->viewMenu()->isVisible());
    // Outside full screen the menu offers full screen, not leaving it.
    QVERIFY(m_window->viewMenu()->fsmFullScreen->isVisible());
    QVERIFY(!m_window->viewMenu()->fsmNoFullScreen->isVisible());
    QVERIFY(!m_window->viewMenu()->fsmPanel->isVisible());
    // Hidden again so that no open popup is left when the window is closed.
    m_window->viewMenu()->hide();
}

void tst_Commands::slidesToggleShowsGroup()
{
    MainWindow* w = m_window;
    QVERIFY(!w->mainBar()->button(Command::SlideRun)->isVisible());
    w->mainBar()->button(Command::Slides)->trigger();
    for (const Command command : {Command::SlideRun, Command::SlideStop})
        QVERIFY2(w->mainBar()->button(command)->isVisible(), qPrintable(CommandTable::of(command).key));
    QVERIFY(w->mainBar()->separator("slidesep")->isVisible());
    // The box may follow its group a moment later, hence the wait; isVisibleTo asks about the box
    // relative to the window.
    QTRY_VERIFY(w->intervalBox()->isVisibleTo(w));
    w->mainBar()->button(Command::Slides)->trigger();
    QVERIFY(!w->mainBar()->button(Command::SlideStop)->isVisible());
    // Options toggles keep their menu checks in step.
    w->viewMenu()->fsmInterpolation->trigger();
    // Smoothing is on with cleared settings, so one trigger of the menu item has to release the
    // button as well.
    QVERIFY(!w->mainBar()->isPressed(Command::SmoothScaling));
}

void tst_Commands::slidesToggleGreysIntervalBox()
{
    MainWindow* w = m_window;
    // Without a comic the box stays unavailable when the group appears...
    w->mainBar()->button(Command::Slides)->trigger();
    QVERIFY(!w->intervalBox()->isEnabled());
    w->mainBar()->button(Command::Slides)->trigger();
    // ...and with one it stays available, however often the group is shown.
    open(m_twelve);
    // Two rounds, because hiding the group and showing it again must not leave the box disabled
    // the second time.
    for (int round = 0; round < 2; ++round) {
        w->mainBar()->button(Command::Slides)->trigger();
        QVERIFY(w->mainBar()->isPressed(Command::Slides));
        QVERIFY(w->intervalBox()->isEnabled());
        w->mainBar()->button(Command::Slides)->trigger();
    }
    // The group is left on screen before the comic is closed, so the box has to be disabled by the
    // closing and not by being hidden.
    w->mainBar()->button(Command::Slides)->trigger();
    w->CloseComix();
    QVERIFY(!w->intervalBox()->isEnabled());
}

void tst_Commands::singlePageAndManyPages()
{
    MainWindow* w = open(fixtures::writePageFolder(m_root.path(), "one", 1, QSize(40, 60)));
    QVERIFY(!w->pageBar()->isEnabled(Command::Prev));
    QVERIFY(!w->pageBar()->isEnabled(Command::Next));
    // A command with nowhere to go must leave the page as it is.
    w->pageBar()->button(Command::Next)->trigger();
    QCOMPARE(w->pageBox()->currentIndex(), 0);

    // The pages are only 8 x 12 pixels, which keeps writing and reading 5000 of them quick.
    const QString many = fixtures::writePageFolder(m_root.path(), "many", 5000, QSize(8, 12));
    open(many);
    QCOMPARE(w->pageBox()->count(), 5000);
    QCOMPARE(w->viewMenu()->pageItems().size(), 5000);
    // Only the slots on screen got thumbnails.
    QTRY_VERIFY(!w->thumbPanel()->thumbnailsPending());
    QVERIFY(w->thumbPanel()->cache().count() > 0);
    // The cache is bounded by the slots on screen and not by the number of pages, so opening a
    // huge folder does not read all of it.
    QVERIFY(w->thumbPanel()->cache().count() <= w->thumbPanel()->slotCount());
    w->pageBox()->setCurrentIndex(4999);
    QCOMPARE(w->currentPageFile(), many + "/5000.png");
    QTRY_VERIFY(!w->thumbPanel()->thumbnailsPending());
    // After the jump to the end, thumbnails of the first screen may still be kept beside those of
    // the last, so the bound is two screens.
    QVERIFY(w->thumbPanel()->cache().count() <= 2 * w->thumbPanel()->slotCount());
}

void tst_Commands::openDialogFilters()
{
    const QStringList filters = qtNameFilters(openFilters());
    QCOMPARE(filters.size(), 6);
    // The caption names ten patterns, but Qt filters by the list in the last parentheses. That
    // list has to be wider, as g.CB7 and j.tar are expected below without being named in the
    // caption.
    QVERIFY(filters.first().startsWith(
        "Все форматы Strivela  (*.cbr;*.cbz;*.mvok;*.rar;*.zip;*.docx;*.xlsx;*.pptx;*.djvu;*.djv) ("));
    QTemporaryDir dir;
    // The names mix upper and lower case, and notes.txt and f.jpg are there to be left out by the
    // filters.
    for (const char* name : {"BOOK.CBZ", "b.cbr", "c.mvok", "d.docx", "e.djv", "notes.txt", "f.jpg", "g.CB7", "h.cbt",
                             "i.7z", "j.tar"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    QFileDialog dialog(nullptr, "t", dir.path());
    // A native dialog has no Qt child widgets, and the list view is looked up below to read the
    // file names.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    configureOpenDialog(dialog);
    QCOMPARE(dialog.windowTitle(), QString("Открыть комикс / диафильм..."));
    QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
    // Reads the names from the dialog's own list, so it sees what is left after filtering. Sorting
    // is by character code, which puts BOOK.CBZ before b.cbr.
    const auto listed = [&dialog] {
        auto* view = dialog.findChild<QListView*>("listView");
        QStringList names;
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
            names << view->model()->index(r, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    };
    // The dialog's file model reads the folder in the background, so the list fills only after a
    // while, and again after each change of filter.
    QTRY_COMPARE(listed(),
                 QStringList({"BOOK.CBZ", "b.cbr", "c.mvok", "d.docx", "e.djv", "g.CB7", "h.cbt", "i.7z", "j.tar"}));
    dialog.selectNameFilter(filters.at(1));
    QTRY_COMPARE(listed(), QStringList({"BOOK.CBZ", "b.cbr", "g.CB7", "h.cbt"}));
    dialog.selectNameFilter(filters.at(3));
    QTRY_COMPARE(listed(), QStringList({"i.7z", "j.tar"}));
}

void tst_Commands::folderDialogLacksPrompt()
{
    QFileDialog dialog;
    configureFolderDialog(dialog, m_twelve);
    QCOMPARE(dialog.windowTitle(), QString("Обзор папок..."));
    QCOMPARE(dialog.fileMode(), QFileDialog::Directory);
    // The prompt is a label added to the dialog's layout, which is possible only with Qt's own
    // dialog.
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    QCOMPARE(dialog.directory().absolutePath(), m_twelve);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The prompt stands visible above the folder view.
    QLabel* prompt = nullptr;
    // The label is found by its text, so this also checks the exact wording of the prompt.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == "Выбор папки содержащей изображения (*.jpeg;*.gif;*.png;*.bmp)")
            prompt = label;
    }
    QVERIFY(prompt);
    QVERIFY(prompt->isVisible());
    auto* view = dialog.findChild<QWidget*>("stackedWidget");   // the list and detail views
    QVERIFY(view && view->isVisible());
    // Both areas are converted to the dialog's coordinates, because each widget's own position is
    // relative to its parent and could not be compared.
    const QRect promptArea(prompt->mapTo(&dialog, QPoint(0, 0)), prompt->size());
    const QRect viewArea(view->mapTo(&dialog, QPoint(0, 0)), view->size());
    QVERIFY(promptArea.bottom() < viewArea.top());
    // Nothing of the dialog's own covers it.
    auto* lookIn = dialog.findChild<QComboBox*>("lookInCombo");
    QVERIFY(lookIn);
    QVERIFY(!promptArea.intersects(QRect(lookIn->mapTo(&dialog, QPoint(0, 0)), lookIn->size())));
    dialog.reject();
}

void tst_Commands::openButtonDropDown()
{
    QToolButton* open = m_window->mainBar()->toolButton(Command::Open);
    QVERIFY(open);
    QCOMPARE(open->popupMode(), QToolButton::MenuButtonPopup);
    QVERIFY(open->menu());
    // The extra width is the room for the arrow beside the button.
    QVERIFY(open->width() > m_window->mainBar()->toolButton(Command::SavePic)->width());
    // The arrow shows the open menu with its three entries (the file, the folder, the shelf)
    // and the recent submenu.
    Q_EMIT m_window->mainBar()->dropDownRequested(Command::Open);
    QTRY_VERIFY(m_window->openMenu()->isVisible());
    const QList<QAction*> items = m_window->openMenu()->actions();
    // Three entries, a separator and the submenu make five actions; the separator counts as one
    // and takes index 3.
    QCOMPARE(items.size(), 5);
    QCOMPARE(items.at(0)->text(), QString("Открыть комикс или диафильм\tCtrl+O"));
    QCOMPARE(items.at(2)->text(), QString("Библиотека\tCtrl+L"));
    QVERIFY(items.at(3)->isSeparator());
    QCOMPARE(items.at(4)->text(), QString("Последние открытые"));
    m_window->openMenu()->hide();
}

void tst_Commands::printWritesTheTurnedPageIntoPdf()
{
    MainWindow* w = open(m_twelve);
    w->dispatch(Command::RotateRight);
    const QString pdf = m_root.filePath("page.pdf");
    QSize previewPicture;
    bool answered = false;
    // The print window is modal and opens once the page is read: it is answered once it is up.
    QTimer answer;
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<PrintDialog*>(QApplication::activeModalWidget());
        // The ticks begin before the window is up, so those that find no print dialog are passed
        // over, and those after the answer do nothing.
        if (!dialog || answered)
            return;
        auto* preview = dialog->findChild<PreviewBox*>(QStringLiteral("preview"));
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        if (!preview || !printers)
            return;
        previewPicture = preview->pictureSize();
        // The last entry of the list is the one that prints into a file; the question for its name
        // is then answered with the prepared path.
        printers->setCurrentIndex(printers->count() - 1);
        dialog->setPdfFileAsker([&](QWidget*) { return pdf; });
        // Set before accept(), so a tick that comes while the dialog is working does not answer it
        // a second time.
        answered = true;
        dialog->accept();
    });
    answer.start();
    QVERIFY(w->handleWindowKey(Qt::Key_P, Qt::ControlModifier));
    // The key returns before the dialog is up, so this waits for the timer to have found and
    // accepted it.
    QTRY_VERIFY(answered);
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));
    // The 300 x 450 page was turned before printing, so the preview shows it wide.
    QVERIFY(previewPicture.width() > previewPicture.height());
    QCOMPARE(fixtures::pdfPageCount(pdf), 1);
}

// Z shows the magnifier over the page and hides it again, the item in "Чтение" with it; its
// look is the one the options file keeps.
void tst_Commands::zShowsAndHidesTheLoupe()
{
    MainWindow* w = open(m_twelve);
    PageView* view = w->pageView();
    QTRY_VERIFY(view->picture()->hasPicture());
    view->picture()->setFocus();
    QTest::keyClick(view->picture(), Qt::Key_Z);
    QVERIFY(view->isLoupeShown());
    QVERIFY(view->loupe()->isVisible());
    // The paged and the continuous view have to agree on the magnifier, so both are checked after
    // each key.
    QVERIFY(w->continuousView()->isLoupeShown());
    QVERIFY(w->viewMenu()->mnuLoupe->isChecked());
    QCOMPARE(view->loupeLook().power, 2);
    // Waits until the magnifier's picture is ready before the next key, so that the test hides a
    // finished one.
    QTRY_VERIFY(!view->isLoupePending());
    QTest::keyClick(view->picture(), Qt::Key_Z);
    QVERIFY(!view->isLoupeShown());
    QVERIFY(!w->continuousView()->isLoupeShown());
    QVERIFY(!view->loupe()->isVisible());
    QVERIFY(!w->viewMenu()->mnuLoupe->isChecked());
    // The menu item does the same.
    w->viewMenu()->mnuLoupe->trigger();
    QVERIFY(view->isLoupeShown());
    QVERIFY(w->viewMenu()->mnuLoupe->isChecked());
}

void tst_Commands::widePageReadAsItsHalves_data()
{
    QTest::addColumn<bool>("manga");
    QTest::newRow("left to right: the left half first") << false;
    QTest::newRow("manga order: the right half first") << true;
}

// A wide page between two upright ones: red on its left half, blue on its right.
void tst_Commands::widePageReadAsItsHalves()
{
    QFETCH(bool, manga);
    // The root directory outlives the rows, so each order gets a folder of its own.
    const QString folder = m_root.filePath(manga ? "halves-manga" : "halves");
    QDir().mkpath(folder);
    QImage upright(300, 450, QImage::Format_RGB32);
    upright.fill(Qt::white);
    QVERIFY(upright.save(folder + "/0001.png"));
    QVERIFY(upright.save(folder + "/0003.png"));
    QImage wide(600, 400, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    // The painter is a temporary and ends with this statement, before the image is saved.
    QPainter(&wide).fillRect(0, 0, 300, 400, Qt::red);
    QVERIFY(wide.save(folder + "/0002.png"));

    // Both options are set before the folder is opened, so the wide page is already split when it
    // is first reached.
    m_window->viewMenu()->mnuMangaOrder->setChecked(manga);
    m_window->viewMenu()->mnuSplitSpreads->setChecked(true);
    MainWindow* w = open(folder);
    PageView* view = w->pageView();
    QTRY_VERIFY(view->picture()->hasPicture());
    view->picture()->setFocus();
    // Reading order decides which half comes first: red, the left one, normally, and blue, the
    // right one, in manga order.
    const QRgb first = manga ? qRgb(0, 0, 255) : qRgb(255, 0, 0);
    const QRgb second = manga ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
    // Copies the half on screen through the key and waits for the result. Emptying the clipboard
    // first keeps the copy of the previous half from passing as the new one.
    const auto copied = [w] {
        QApplication::clipboard()->clear();
        QTest::keyClick(w->pageView()->picture(), Qt::Key_C, Qt::ControlModifier);
        return QTest::qWaitFor([] { return !QApplication::clipboard()->image().isNull(); });
    };

    QTest::keyClick(view->picture(), Qt::Key_PageDown);
    QCOMPARE(w->pageBox()->currentText(), QString("Стр. 2 (1/2)"));
    QVERIFY(w->pageCaption()->text().startsWith(QString("Стр. 2 (1/2)")));
    // Half of the 600 x 400 page: the width is halved and the height stays.
    QCOMPARE(view->pageSize(), QSize(300, 400));
    QVERIFY(copied());
    QImage half = QApplication::clipboard()->image();
    QCOMPARE(half.size(), QSize(300, 400));
    // Opposite corners are compared, so a cut that is off by even one column would show the other
    // colour at one of them.
    QCOMPARE(half.pixel(0, 0), first);
    QCOMPARE(half.pixel(299, 399), first);

    QTest::keyClick(view->picture(), Qt::Key_PageDown);
    // The second step stays on the same page and only changes the half.
    QCOMPARE(w->pageBox()->currentText(), QString("Стр. 2 (2/2)"));
    QVERIFY(w->pageCaption()->text().startsWith(QString("Стр. 2 (2/2)")));
    QVERIFY(copied());
    half = QApplication::clipboard()->image();
    QCOMPARE(half.size(), QSize(300, 400));
    QCOMPARE(half.pixel(0, 0), second);
    QCOMPARE(half.pixel(299, 399), second);
    // The drawing on screen is that half too.
    QTRY_VERIFY(!view->isSmoothDrawPending());
    const QImage drawing = view->picture()->picture();
    QVERIFY(!drawing.isNull());
    // The middle is compared because the drawing is scaled and its edges could be affected by
    // smoothing; the half is one flat colour there.
    QCOMPARE(drawing.pixel(drawing.width() / 2, drawing.height() / 2), second);

    QTest::keyClick(view->picture(), Qt::Key_PageDown);
    // Only after both halves does the next page follow, index 2 being page 3.
    QCOMPARE(w->pageBox()->currentIndex(), 2);
    QTest::keyClick(view->picture(), Qt::Key_PageUp);
    // Going back enters the wide page at its second half, the mirror of reading forward.
    QCOMPARE(w->pageBox()->currentText(), QString("Стр. 2 (2/2)"));

    // Two pages side by side show the wide page whole.
    w->viewMenu()->mnuSpread->setChecked(true);
    // The index counts from 0, so this is page 2, the wide one; the call makes it current after
    // the change of mode.
    w->goToPage(1);
    QTRY_COMPARE(view->pageSize(), QSize(600, 400));
    // The value 0 means that the page is shown whole and not as one of its halves.
    QCOMPARE(view->shownHalf(), 0);
    w->viewMenu()->mnuSpread->setChecked(false);
    w->viewMenu()->mnuSplitSpreads->setChecked(false);
    w->goToPage(1);
    // With both options off the page is again shown whole, so the split must not outlive its
    // option.
    QTRY_COMPARE(view->pageSize(), QSize(600, 400));
}

QTEST_MAIN(tst_Commands)
#include "tst_Commands.moc"
