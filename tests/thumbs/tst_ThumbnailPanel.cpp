/*
 * Tests the strip of page thumbnails against a fake host and a real decoder. A typical case calls
 * openComic, which fills the host's page list, prepares the strip and selects the first page; a
 * click then travels from the strip's pageChosen signal to FakeHost::choose, back into the strip
 * through GotoThumb, and ends in the host's record of pages shown. Thumbnails arrive later from
 * the decoder, so cases wait for thumbnailsPending to turn false before they look at pixels, or
 * hold the decoder to inspect its queue. The host and the panel are renewed for every case, while
 * the decoder and the temporary folder are shared, so cleanup puts the decoder back in its usual
 * state.
 */
#include "common/Error.h"
#include "engine/ImageEngine.h"
#include "loading/PageList.h"
#include "thumbs/ThumbnailHost.h"
#include "thumbs/ThumbnailPanel.h"
#include "view/cScrollBars.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <unistd.h>

using namespace strivela;

namespace {

// Stands in for the reader and the main window: a page asked for by a click on a slot becomes
// the place (recorded in boxSelections), the strip is told of it with GotoThumb, and the page is
// shown, as the window does for every change of place.
class FakeHost : public ThumbnailHost {
public:
    const PageList& pages() const override { return list; }
    bool isExtendedFormat() const override { return extended; }
    bool isComicOpen() const override { return open; }
    // A page is ready unless a case has put its number in unpacking, so cases that don't care
    // about unpacking need no set-up.
    bool isPageReady(int page) const override { return !unpacking.contains(page); }

    // Reached through the pageChosen connection made in init. It records the choice and then
    // follows the same path as goTo, so a page number in boxSelections means the strip itself
    // announced the page.
    void choose(int page)
    {
        boxSelections << page;
        goTo(page);
    }
    // A change of place made by the program: the strip follows, nothing goes back to the box.
    void goTo(int page)
    {
        // The strip moves before the page is shown, so its selection is already in place even when
        // show then fails for a path in failing.
        if (panel)
            panel->GotoThumb(page);
        const QString listed = list.pathOf(page);
        // The list of an extended comic names thumbnail members, so the path is turned into that
        // of the full picture: 00001.thumb.jpg is shown as 00001.fullpic.jpg.
        show(extended ? Thumb2Full(listed) : listed);
    }
    void show(const QString& path)
    {
        // Asking again for the page on display leaves no entry in showCalls, which lets cases
        // count real changes of page.
        if (path == shown)
            return;
        // The attempt is recorded before its outcome is known: a path in failing appears in
        // showCalls while shown keeps the previous page.
        showCalls << path;
        if (!failing.contains(path))
            shown = path;
    }

    PageList list;
    bool extended = false;
    bool open = false;
    // Path of the last page that was shown successfully; openComic empties it so that the first
    // page of a comic opened twice is not taken for a repeat.
    QString shown;
    QStringList showCalls;
    // Pages that came through choose only. A move made with goTo must leave this untouched, which
    // is how gotoThumb proves that the strip does not echo program moves.
    QList<int> boxSelections;
    QStringList failing;
    QSet<int> unpacking;
    ThumbnailPanel* panel = nullptr;
};

// Takes a page index counted from 0 and gives a file name counted from 1: index 0 is 00001.png,
// index 19 is 00020.png. The zero padding keeps name order and page order the same.
QString pageName(int i)
{
    return QStringLiteral("%1.png").arg(i + 1, 5, 10, QLatin1Char('0'));
}

// Each page of the comic in its own colour, so that a slot shows which page it holds.
QColor colourOf(int page)
{
    // The hue moves 17 degrees a page, so the 20 pages of the shared folder run from 0 to 323
    // without wrapping and no two look alike. Past page 21 the hue wraps round.
    return QColor::fromHsv(page * 17 % 360, 200, 200);
}

// Allows a difference of 2 in each channel, for rounding while a picture is scaled and converted;
// neighbouring page colours are much further apart than that.
bool isNear(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 && qAbs(a.blue() - b.blue()) <= 2;
}

bool writePicture(const QString& path, QColor colour, QSize size = QSize(300, 450))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

// Makes a file that exists and is not empty but holds no picture, so that decoding fails rather
// than the opening of the file.
bool writeGarbage(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("not a picture at all") > 0;
}

} // namespace

class tst_ThumbnailPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void openSelectsAndShowsFirstPage();
    void fewerPagesThanSlots();
    void clickOnSlot_data();
    void clickOnSlot();
    void gotoThumb_data();
    void gotoThumb();
    void turnRepaintsOnlyTheSlotsThatChange();
    void pageThatFailsToShowStaysSelected();
    void cacheDropsOldestAndRemakesThem();
    void extendedFormatShowsFullPictures();
    void clearHidesEverySlot();
    void reopenStartsAtTop();
    void brokenPageShowsTheMark_data();
    void brokenPageShowsTheMark();
    void fiveThousandPagesMakeOnlySlotThumbnails();
    void keys_data();
    void keys();
    void scrollStepsRefillOnceOnTick();
    void trackClickDoesNotScroll();
    void mouseUpOnBackgroundGivesFocusAway();
    void resizeFollowsVisibleSlots();
    void thumbnailsComeAfterTheFirstPage();
    void pageStillUnpackingGetsItsThumbnailWhenReady();
    void slotScrolledAwayDropsItsRequest();
    void heldThumbnailsWaitForTheirRelease();
    void thumbnailsDoNotPushAPageOutOfTheDecoder();

private:
    PageList pagesOf(int count) const;
    PageList pagesIn(const QString& name, const QList<QColor>& colours) const;
    DecodeKey thumbnailKeyOf(const PageList& pages, int page) const;
    void verifyShowsPage(int slot, QColor colour);
    void openComic(const PageList& pages, bool extended = false);
    int panelHeightFor(int wholeSlots) const;
    void verifySelected(int slot);
    void verifyMarked(int slot);

    // Lives as long as the test object, not just one case. A case that needs pages of its own
    // therefore writes them in a subfolder with its own name, beside the shared pages.
    QTemporaryDir m_dir;
    QString m_pagesFolder;
    FakeHost m_host;
    PageDecoder m_decoder;
    ThumbnailPanel* m_panel = nullptr;
};

// Seven slots, of which three are wholly visible and the fourth is cut off at the bottom.
constexpr int SlotsMade = 7;
// The number of slots wholly inside the panel at the height set by init. Scroll limits follow from
// it: with 20 pages the largest first page is 20 - 3 = 17.
constexpr int WholeSlots = 3;
// More than twice SlotsMade, so the first seven pages (0 to 6) and the last seven (13 to 19) have
// none in common; slotScrolledAwayDropsItsRequest depends on that.
constexpr int PageCount = 20;

void tst_ThumbnailPanel::initTestCase()
{
    // The decoder needs the image library running, so this comes before any case can ask for a
    // thumbnail.
    initImageEngine("tst_ThumbnailPanel");
    QVERIFY(m_dir.isValid());
    m_pagesFolder = m_dir.filePath(QStringLiteral("pages"));
    QVERIFY(QDir().mkpath(m_pagesFolder));
    for (int i = 0; i < PageCount; ++i)
        QVERIFY(writePicture(m_pagesFolder + QLatin1Char('/') + pageName(i), colourOf(i)));
}

// Runs before every case, and before every row of a data-driven one: a fresh host, a fresh panel
// on the shared decoder, and the panel sized for three whole slots and part of a fourth.
void tst_ThumbnailPanel::init()
{
    // Assigned in place, so the host keeps its address while the lists, flags and failures of the
    // previous case are dropped. The panel built next is given this same object.
    m_host = FakeHost();
    m_panel = new ThumbnailPanel(m_host, m_decoder);
    m_host.panel = m_panel;
    // The panel is also the context object, so the connection ends when cleanup deletes it and the
    // lambda cannot run for an old panel.
    connect(m_panel, &ThumbnailPanel::pageChosen, m_panel, [this](int page) { m_host.choose(page); });
    // A height of six pitches yields seven slots, one more than fits exactly, which covers a strip
    // scrolled so that a slot is cut off at either end. openSelectsAndShowsFirstPage checks the
    // count.
    m_panel->ThumbInit((SlotsMade - 1) * m_panel->pitch());
    // The slots are made for a taller strip than is shown here, so resizeFollowsVisibleSlots can
    // grow the panel to five whole slots without new ones.
    m_panel->resize(131, panelHeightFor(WholeSlots));
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel));
}

void tst_ThumbnailPanel::cleanup()
{
    delete m_panel;
    m_panel = nullptr;
    // Whatever a case did to the shared decoder ends with it.
    m_decoder.resume();
    // thumbnailsDoNotPushAPageOutOfTheDecoder lowers the bound to a few small pictures; left so,
    // it would change what the decoder keeps for the cases after it.
    m_decoder.setByteBound(PageDecoder::DefaultByteBound);
    m_decoder.clear();
}

// The frame is 124 pixels high with the caption beneath it, so 60 pixels show about half of the
// next slot's picture. That slot must not count as wholly visible.
int tst_ThumbnailPanel::panelHeightFor(int wholeSlots) const
{
    // Enough for the given slots' captions and the top 60 pixels of the next slot's frame.
    return ThumbnailPanel::FirstFrameTop + wholeSlots * m_panel->pitch() + 60;
}

// Only names are put together here; the files come from initTestCase. A count above PageCount
// would therefore list pages that do not exist on disk.
PageList tst_ThumbnailPanel::pagesOf(int count) const
{
    PageList pages;
    pages.folder = m_pagesFolder;
    for (int i = 0; i < count; ++i)
        pages.files << pageName(i);
    return pages;
}

// A folder of 300 x 450 pages of the given colours.
PageList tst_ThumbnailPanel::pagesIn(const QString& name, const QList<QColor>& colours) const
{
    PageList pages;
    pages.folder = m_dir.filePath(name);
    QDir().mkpath(pages.folder);
    for (int i = 0; i < colours.size(); ++i) {
        writePicture(pages.folder + QLatin1Char('/') + pageName(i), colours.at(i));
        pages.files << pageName(i);
    }
    return pages;
}

// What the strip asks the decoder for a page's thumbnail, on a screen of ratio 1.
DecodeKey tst_ThumbnailPanel::thumbnailKeyOf(const PageList& pages, int page) const
{
    // The decoder is asked about a request by its key, so these fields have to match what the
    // strip fills in. With a key that differed, a check that a page is not under way would pass
    // without proving anything.
    DecodeKey key;
    key.kind = DecodeKind::Thumbnail;
    key.page = page;
    key.file = pages.pathOf(page);
    key.drawnSize = QSize(ThumbnailPanel::PictureWidth, ThumbnailPanel::PictureHeight);
    return key;
}

// The slot shows a thumbnail of a 2 : 3 page of that colour, fitted in its 76 x 120 room.
void tst_ThumbnailPanel::verifyShowsPage(int slot, QColor colour)
{
    // Call this once the thumbnails have arrived. Qt Test's macros return only from the function
    // they stand in, so a failure here is recorded while the calling case carries on.
    const QImage shown = m_panel->slot(slot).picture->pixmap().toImage();
    QVERIFY2(!shown.isNull(), qPrintable(QStringLiteral("slot %1 is empty").arg(slot)));
    // A 300 x 450 page fitted in 76 x 120 is limited by its width: 450 * 76 / 300 = 114.
    QCOMPARE(shown.size(), QSize(76, 114));
    const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    QVERIFY2(isNear(centre, colour), qPrintable(QStringLiteral("slot %1 shows %2, not %3")
                                                    .arg(slot).arg(centre.name(), colour.name())));
}

// The order of the main window: the strip is prepared once the pages are listed, then the
// first page is asked for.
void tst_ThumbnailPanel::openComic(const PageList& pages, bool extended)
{
    // The host is filled in before the strip is touched, because the strip holds no list of its
    // own here and reads the pages through the host. The records are emptied too, so that what
    // they hold afterwards comes from this opening. The failing and unpacking sets are left alone,
    // which lets a case set them beforehand.
    m_host.open = true;
    m_host.list = pages;
    m_host.extended = extended;
    m_host.shown.clear();
    m_host.showCalls.clear();
    m_host.boxSelections.clear();
    m_panel->prepareForComic();
    m_panel->selectFirstPage();
}

void tst_ThumbnailPanel::verifySelected(int slot)
{
    // Checks the strip's own idea of the selection and then its look, since the two could drift
    // apart.
    QCOMPARE(m_panel->selectedSlot(), slot);
    verifyMarked(slot);
}

// Only the given slot wears the selection colours; -1 for none.
void tst_ThumbnailPanel::verifyMarked(int slot)
{
    const QPalette system = m_panel->palette();
    for (int i = 0; i < m_panel->slotCount(); ++i) {
        const ThumbSlot& s = m_panel->slot(i);
        // A slot without a page is hidden, so its colours do not matter.
        if (s.page < 0)
            continue;
        const bool selected = i == slot;
        const QColor background = selected ? system.color(QPalette::Highlight) : QColor(128, 128, 128);
        const QColor text = system.color(selected ? QPalette::HighlightedText : QPalette::ButtonText);
        QCOMPARE(s.caption->palette().color(QPalette::Window), background);
        QCOMPARE(s.caption->palette().color(QPalette::WindowText), text);
        // The frame shares the caption's background colour, so a selection change that updates one
        // and forgets the other fails here.
        QCOMPARE(s.frameColour, background);
    }
}

void tst_ThumbnailPanel::openSelectsAndShowsFirstPage()
{
    QCOMPARE(m_panel->slotCount(), SlotsMade);
    const PageList pages = pagesOf(PageCount);
    openComic(pages);

    QCOMPARE(m_panel->visibleSlots(), WholeSlots);
    // The scroll value is the page in the first slot, so the last position leaves the final pages
    // in the whole slots: 20 - 3 = 17.
    QCOMPARE(m_panel->scrollBars()->Max(cScrollBars::Vertical), PageCount - WholeSlots);
    QCOMPARE(m_panel->scrollBars()->Value(cScrollBars::Vertical), 0);
    QVERIFY(m_panel->scrollBars()->Visible(cScrollBars::Vertical));
    QCOMPARE(m_host.showCalls, QStringList{pages.pathOf(0)});
    // The first page is announced like a click, through pageChosen, and once only; the page box
    // therefore learns of it.
    QCOMPARE(m_host.boxSelections, QList<int>{0});
    QCOMPARE(m_panel->currentPage(), 0);
    QCOMPARE(m_panel->firstSlotPage(), 0);
    verifySelected(0);

    for (int i = 0; i < SlotsMade; ++i) {
        const ThumbSlot& s = m_panel->slot(i);
        QCOMPARE(s.page, i);
        QCOMPARE(s.file, pages.pathOf(i));
        QCOMPARE(s.caption->text(), QStringLiteral("Стр. %1").arg(i + 1));
        QCOMPARE(s.caption->toolTip(), pageName(i));
        QVERIFY(!s.caption->isHidden());
        QVERIFY(!s.picture->isHidden());
        QVERIFY(s.frameShown);
        // The frame leaves 2 pixels around the 76 x 120 picture, which gives 80 x 124. Slots
        // differ only in their top: the first stands at 6, the second at 6 plus one pitch.
        QCOMPARE(s.frame, QRect(15, 6 + i * m_panel->pitch(), 80, 124));
        QCOMPARE(s.picture->geometry(), QRect(17, s.frame.top() + 2, 76, 120));
        QCOMPARE(s.caption->y(), s.frame.top() + 124 + 3);
    }
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    for (int i = 0; i < SlotsMade; ++i)
        verifyShowsPage(i, colourOf(i));
}

// With two pages, slots 0 and 1 are used and the other five are hidden with page -1. Nothing is
// out of sight, so neither the wheel nor a change of page may move the strip.
void tst_ThumbnailPanel::fewerPagesThanSlots()
{
    openComic(pagesOf(2));
    for (int i = 0; i < SlotsMade; ++i) {
        const ThumbSlot& s = m_panel->slot(i);
        const bool used = i < 2;
        QCOMPARE(s.caption->isHidden(), !used);
        QCOMPARE(s.picture->isHidden(), !used);
        QCOMPARE(s.frameShown, used);
        QCOMPARE(s.page, used ? i : -1);
    }
    // Two pages less three whole slots would be negative; the limit stays at 0.
    QCOMPARE(m_panel->scrollBars()->Max(cScrollBars::Vertical), 0);

    QWheelEvent towardsUser(QPointF(40, 40), m_panel->mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, -120),
                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_panel, &towardsUser);
    QCOMPARE(m_panel->scrollBars()->Value(cScrollBars::Vertical), 0);

    m_host.goTo(1);
    QCOMPARE(m_panel->firstSlotPage(), 0);
    QCOMPARE(m_panel->currentPage(), 1);
    verifySelected(1);
    QCOMPARE(m_host.shown, pagesOf(2).pathOf(1));
}

void tst_ThumbnailPanel::clickOnSlot_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("onCaption");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expectedPage");
    QTest::addColumn<int>("expectedFirstPage");
    QTest::addColumn<int>("expectedSlot");
    QTest::addColumn<int>("expectedShowCalls");

    // Page 0 is already current after opening, so the click must reach neither the page box nor
    // show.
    QTest::newRow("current page does nothing") << 0 << false << int(Qt::LeftButton) << 0 << 0 << 0 << 0;
    QTest::newRow("visible picture") << 2 << false << int(Qt::LeftButton) << 2 << 0 << 2 << 1;
    QTest::newRow("visible caption") << 1 << true << int(Qt::LeftButton) << 1 << 0 << 1 << 1;
    QTest::newRow("right button ignored") << 2 << false << int(Qt::RightButton) << 0 << 0 << 0 << 0;
    // Slot 3 is cut off at the bottom. Clicking it moves the first page from 0 to 1, so page 3
    // ends up in slot 2, the last whole one.
    QTest::newRow("partly visible scrolls by one") << WholeSlots << false << int(Qt::LeftButton) << WholeSlots << 1
                                                   << WholeSlots - 1 << 1;
}

void tst_ThumbnailPanel::clickOnSlot()
{
    QFETCH(int, slot);
    QFETCH(bool, onCaption);
    QFETCH(int, button);
    QFETCH(int, expectedPage);
    QFETCH(int, expectedFirstPage);
    QFETCH(int, expectedSlot);
    QFETCH(int, expectedShowCalls);

    const PageList pages = pagesOf(PageCount);
    openComic(pages);
    // Opening has already recorded page 0; the records are emptied so that they hold the click's
    // effects alone.
    m_host.showCalls.clear();
    m_host.boxSelections.clear();

    const ThumbSlot& target = m_panel->slot(slot);
    QTest::mouseClick(onCaption ? target.caption : target.picture, Qt::MouseButton(button), {}, QPoint(5, 5));

    QCOMPARE(m_panel->currentPage(), expectedPage);
    QCOMPARE(m_panel->firstSlotPage(), expectedFirstPage);
    QCOMPARE(m_panel->scrollBars()->Value(cScrollBars::Vertical), expectedFirstPage);
    QCOMPARE(m_host.showCalls.size(), expectedShowCalls);
    QCOMPARE(m_host.shown, pages.pathOf(expectedPage));
    QCOMPARE(m_host.boxSelections, expectedShowCalls ? QList<int>{expectedPage} : QList<int>{});
    verifySelected(expectedSlot);
    QCOMPARE(m_panel->slot(expectedSlot).page, expectedPage);
}

void tst_ThumbnailPanel::gotoThumb_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("expectedFirstPage");
    QTest::addColumn<int>("expectedSlot");

    // The rule behind the rows: a page in a whole slot moves nothing, the page just below scrolls
    // by one, and a page further off becomes the first slot's page, but no further than 20 - 3 =
    // 17.
    QTest::newRow("wholly visible") << 2 << 0 << 2;
    QTest::newRow("just below the visible slots") << WholeSlots << 1 << WholeSlots - 1;
    QTest::newRow("far away goes to the first slot") << 10 << 10 << 0;
    // Page 19 would like to be first, but the strip stops at 17, so it lands in slot 19 - 17 = 2.
    QTest::newRow("near the end stops at the end") << PageCount - 1 << PageCount - WholeSlots << WholeSlots - 1;
    QTest::newRow("one before the end") << PageCount - 2 << PageCount - WholeSlots << WholeSlots - 2;
}

void tst_ThumbnailPanel::gotoThumb()
{
    QFETCH(int, index);
    QFETCH(int, expectedFirstPage);
    QFETCH(int, expectedSlot);

    const PageList pages = pagesOf(PageCount);
    openComic(pages);
    m_host.showCalls.clear();
    m_host.boxSelections.clear();

    m_host.goTo(index);

    QCOMPARE(m_panel->currentPage(), index);
    QCOMPARE(m_panel->firstSlotPage(), expectedFirstPage);
    QCOMPARE(m_panel->scrollBars()->Value(cScrollBars::Vertical), expectedFirstPage);
    QCOMPARE(m_panel->slot(expectedSlot).page, index);
    verifySelected(expectedSlot);
    QCOMPARE(m_host.showCalls, QStringList{pages.pathOf(index)});
    // A selection made by the program does not go back to the page box.
    QVERIFY(m_host.boxSelections.isEmpty());
    // The scroll change started the refill timer; its tick finds the slots already filled.
    QSignalSpy refills(m_panel, &ThumbnailPanel::slotsFilled);
    QTRY_VERIFY(!m_panel->thumbTimer().isActive());
    QCOMPARE(refills.count(), 0);
    QCOMPARE(m_panel->firstSlotPage(), expectedFirstPage);
    verifySelected(expectedSlot);
}

void tst_ThumbnailPanel::turnRepaintsOnlyTheSlotsThatChange()
{
    openComic(pagesOf(PageCount));
    // Late thumbnails and a pending refill also repaint the strip. Both must be over, and their
    // paint events delivered, before recording starts, or they would be blamed on the turn.
    QTRY_VERIFY(!m_panel->thumbnailsPending() && !m_panel->thumbTimer().isActive());
    QCoreApplication::processEvents();

    struct PaintRecorder : QObject {
        QRegion painted;
        // Returns false so that the panel still paints normally. The filter sits on the panel
        // alone, so the labels' own paint events are not recorded, and the regions are in panel
        // coordinates like the slots' frames.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } recorder;
    m_panel->installEventFilter(&recorder);
    m_host.goTo(1);
    QTRY_VERIFY(!recorder.painted.isEmpty());
    QCoreApplication::processEvents();
    m_panel->removeEventFilter(&recorder);

    // The slot left and the slot taken; the others keep their look and their pixels.
    verifySelected(1);
    const QRegion changed = QRegion(m_panel->slot(0).frame) + m_panel->slot(1).frame;
    // Whatever the panel repainted outside the two frames is left after the subtraction, so one
    // stray pixel is enough to fail.
    QCOMPARE(recorder.painted - changed, QRegion());
    QVERIFY(!recorder.painted.intersects(m_panel->slot(2).frame));
}

void tst_ThumbnailPanel::pageThatFailsToShowStaysSelected()
{
    const PageList pages = pagesOf(PageCount);
    openComic(pages);
    m_host.failing << pages.pathOf(12);

    m_host.goTo(12);
    QCOMPARE(m_panel->currentPage(), 12);
    // Page 12 is too far down to be visible, so it becomes the first slot's page, and slot 0 stays
    // selected although the host still shows page 0.
    verifySelected(0);
    QCOMPARE(m_host.shown, pages.pathOf(0));

    // The strip keeps working after the failure.
    m_host.goTo(13);
    // Page 13 is already in view below page 12, so the strip does not scroll and slot 1 takes the
    // selection.
    QCOMPARE(m_host.shown, pages.pathOf(13));
    verifySelected(1);
}

void tst_ThumbnailPanel::cacheDropsOldestAndRemakesThem()
{
    const PageList pages = pagesOf(PageCount);
    // Room for 10 thumbnails. Opening makes pages 0 to 6, the move to 10 makes 10 to 16, and the
    // move to the end adds 17 to 19. The last ten made are exactly 10 to 19, so all of the first
    // seven have been dropped.
    m_panel->cache().setCapacity(SlotsMade + 3);
    openComic(pages);
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    QCOMPARE(m_panel->cache().count(), SlotsMade);

    m_host.goTo(10);
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    m_host.goTo(PageCount - 1);
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    QCOMPARE(m_panel->cache().count(), SlotsMade + 3);
    for (int i = 0; i < SlotsMade; ++i)
        QVERIFY2(!m_panel->cache().contains(pages.pathOf(i)), qPrintable(pageName(i)));
    QVERIFY(m_panel->cache().contains(pages.pathOf(PageCount - 1)));

    // Going back makes pages 0 to 6 again, which pushes out seven others and leaves the count at
    // its limit of 10.
    m_host.goTo(0);
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    QCOMPARE(m_panel->cache().count(), SlotsMade + 3);
    for (int i = 0; i < SlotsMade; ++i) {
        QVERIFY(m_panel->cache().contains(pages.pathOf(i)));
        verifyShowsPage(i, colourOf(i));
    }
    QCOMPARE(m_host.shown, pages.pathOf(0));
}

void tst_ThumbnailPanel::extendedFormatShowsFullPictures()
{
    const QString folder = m_dir.filePath(QStringLiteral("extended"));
    QVERIFY(QDir().mkpath(folder));
    for (int i = 1; i <= 3; ++i) {
        const QString number = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        // Thumbnail members red, full pictures blue: the slot must show the red one.
        QVERIFY(writePicture(folder + QStringLiteral("/%1.thumb.jpg").arg(number), Qt::red, QSize(40, 60)));
        QVERIFY(writePicture(folder + QStringLiteral("/%1.fullpic.jpg").arg(number), Qt::blue, QSize(400, 600)));
    }
    const PageList pages = listPages(folder, extendedFormatPatterns());
    // The folder holds six files, but only the three thumbnail members are listed as pages.
    QCOMPARE(pages.count(), 3);
    openComic(pages, true);

    const ThumbSlot& first = m_panel->slot(0);
    QCOMPARE(first.caption->toolTip(), QStringLiteral("00001.thumb.jpg"));
    // The caption's tip carries the listed thumbnail member, while the slot's file, its cache
    // entry and the page shown go by the full picture's name. Mixing the two up would make cache
    // lookups miss.
    QCOMPARE(first.file, folder + QStringLiteral("/00001.fullpic.jpg"));
    QCOMPARE(m_host.shown, folder + QStringLiteral("/00001.fullpic.jpg"));
    QTRY_VERIFY(m_panel->cache().contains(folder + QStringLiteral("/00001.fullpic.jpg")));
    const QImage drawn = first.picture->pixmap().toImage();
    QVERIFY(!drawn.isNull());
    const QRgb centre = drawn.pixel(drawn.width() / 2, drawn.height() / 2);
    // Wide limits suffice, since the two candidates are pure red and pure blue.
    QVERIFY2(qRed(centre) > 200 && qBlue(centre) < 60, "the slot shows the thumbnail member");

    QTest::mouseClick(m_panel->slot(1).picture, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(m_host.shown, folder + QStringLiteral("/00002.fullpic.jpg"));
    QCOMPARE(m_panel->slot(1).caption->toolTip(), QStringLiteral("00002.thumb.jpg"));
}

void tst_ThumbnailPanel::clearHidesEverySlot()
{
    // The thumbnails asked for wait in the decoder's queue: closing the comic drops them.
    m_decoder.hold();
    openComic(pagesOf(PageCount));
    m_host.goTo(10);
    // The move to page 10 replaced the requests for pages 0 to 6 with those for 10 to 16, so seven
    // wait in the queue and not fourteen.
    QCOMPARE(m_decoder.queuedCount(), SlotsMade);
    m_host.list = PageList();
    m_host.open = false;
    m_panel->clear();
    QCOMPARE(m_decoder.queuedCount(), 0);
    const int decodes = m_decoder.decodesRun();
    m_decoder.resume();
    // The queue was already empty when the decoder resumed, so nothing may have been decoded.
    QCOMPARE(m_decoder.decodesRun(), decodes);

    for (int i = 0; i < m_panel->slotCount(); ++i) {
        const ThumbSlot& s = m_panel->slot(i);
        QVERIFY(s.caption->isHidden());
        QVERIFY(s.picture->isHidden());
        QVERIFY(!s.frameShown);
        QCOMPARE(s.page, -1);
        QVERIFY(s.file.isEmpty());
    }
    QCOMPARE(m_panel->cache().count(), 0);
    QVERIFY(!m_panel->thumbnailsPending());
    // The marker stands for no page at all, so that the next comic's first page counts as a change
    // and the slots are filled.
    QCOMPARE(m_panel->firstSlotPage(), int(ThumbnailPanel::RefillMarker));
    QCOMPARE(m_panel->scrollBars()->Value(cScrollBars::Vertical), 0);
    QVERIFY(!m_panel->thumbTimer().isActive());
}

// Regression: a scroll value kept from the previous comic put the wrong pages in the slots
// at the first scroll step of the next one. Preparing must not rely on clear() having run.
void tst_ThumbnailPanel::reopenStartsAtTop()
{
    openComic(pagesOf(PageCount));
    m_host.goTo(12);
    QTRY_VERIFY(!m_panel->thumbTimer().isActive());

    openComic(pagesOf(PageCount));
    QCOMPARE(m_panel->scrollBars()->Value(cScrollBars::Vertical), 0);
    QCOMPARE(m_panel->firstSlotPage(), 0);
    QCOMPARE(m_panel->currentPage(), 0);
    verifySelected(0);
    QTRY_VERIFY(!m_panel->thumbTimer().isActive());
    QCOMPARE(m_panel->firstSlotPage(), 0);
}

void tst_ThumbnailPanel::brokenPageShowsTheMark_data()
{
    QTest::addColumn<bool>("damagedFile");
    QTest::newRow("a file that cannot be decoded") << true;
    // The reader could not draw the page: a thumbnail asked for it does not cover the mark.
    QTest::newRow("a page the reader could not draw") << false;
}

void tst_ThumbnailPanel::brokenPageShowsTheMark()
{
    QFETCH(bool, damagedFile);
    // Each row gets a folder of its own, because the temporary folder outlives the row.
    const QString folder = m_dir.filePath(damagedFile ? QStringLiteral("damaged") : QStringLiteral("undrawn"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writePicture(folder + QStringLiteral("/a.png"), Qt::green));
    QVERIFY(damagedFile ? writeGarbage(folder + QStringLiteral("/b.png"))
                        : writePicture(folder + QStringLiteral("/b.png"), Qt::green));
    QVERIFY(writePicture(folder + QStringLiteral("/c.png"), Qt::green));
    const PageList pages = listPages(folder, pagePatterns());
    QCOMPARE(pages.count(), 3);
    openComic(pages);
    if (!damagedFile)
        m_panel->markBroken(1);

    // In the second row b.png is a sound green picture whose thumbnail may still be on its way
    // when the page is marked, so waiting here gives it the chance to cover the mark wrongly.
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    const ThumbSlot& damaged = m_panel->slot(1);
    QVERIFY(!damaged.caption->isHidden());
    QVERIFY(damaged.frameShown);
    QCOMPARE(damaged.caption->text(), QStringLiteral("Стр. 2"));
    QCOMPARE(damaged.picture->pixmap().toImage(), ThumbnailPanel::brokenPageMark());
    verifyShowsPage(0, Qt::green);
    verifyShowsPage(2, Qt::green);
    // Kept as broken: scrolling back to it decodes nothing.
    const int decodes = m_decoder.decodesRun();
    // Scrolls one page down and back without changing the current page, so slot 1 has to be drawn
    // again from what was kept.
    m_panel->LoadThumbs(1, false);
    m_panel->LoadThumbs(0, false);
    QVERIFY(!m_panel->thumbnailsPending());
    QCOMPARE(m_decoder.decodesRun(), decodes);
    QCOMPARE(m_panel->slot(1).picture->pixmap().toImage(), ThumbnailPanel::brokenPageMark());

    m_host.goTo(2);
    QCOMPARE(m_host.shown, pages.pathOf(2));
    verifySelected(2);
    m_host.goTo(1);
    // The mark does not bar the page from being chosen: the reader is still asked to show it.
    QCOMPARE(m_host.showCalls.last(), pages.pathOf(1));
    verifySelected(1);
}

void tst_ThumbnailPanel::fiveThousandPagesMakeOnlySlotThumbnails()
{
    constexpr int pageCount = 5000;
    const QString folder = m_dir.filePath(QStringLiteral("long"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray model = QFile::encodeName(m_pagesFolder + QLatin1Char('/') + pageName(0));
    PageList pages;
    pages.folder = folder;
    for (int i = 0; i < pageCount; ++i) {
        // Links to one picture: as many pages as copies would make, without writing them.
        const QByteArray page = QFile::encodeName(folder + QLatin1Char('/') + pageName(i));
        // A hard link needs both names on one file system, which holds because both folders lie in
        // the same temporary folder.
        QVERIFY2(::link(model.constData(), page.constData()) == 0, page.constData());
        pages.files << pageName(i);
    }
    openComic(pages);
    QTRY_VERIFY(!m_panel->thumbnailsPending());

    QCOMPARE(m_panel->cache().count(), SlotsMade);
    QCOMPARE(m_panel->scrollBars()->Max(cScrollBars::Vertical), pageCount - WholeSlots);
    QCOMPARE(m_host.shown, pages.pathOf(0));

    const int decodes = m_decoder.decodesRun();
    m_host.goTo(4000);
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    // Only the seven pages from 4000 on are decoded, not those jumped over. The links share one
    // picture, but they count as separate pages because each has its own path.
    QCOMPARE(m_decoder.decodesRun() - decodes, SlotsMade);
    QCOMPARE(m_panel->cache().count(), 2 * SlotsMade);
    QCOMPARE(m_panel->firstSlotPage(), 4000);
    QCOMPARE(m_panel->slot(0).caption->text(), QStringLiteral("Стр. 4001"));
    // Every page here is a link to the first picture, so slot 0 has page 0's colour although it
    // holds page 4000.
    verifyShowsPage(0, colourOf(0));
    QCOMPARE(m_host.shown, pages.pathOf(4000));
}

void tst_ThumbnailPanel::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<Command>>("expected");

    QTest::newRow("down") << int(Qt::Key_Down) << QList<Command>{Command::Next};
    QTest::newRow("up") << int(Qt::Key_Up) << QList<Command>{Command::Prev};
    QTest::newRow("left") << int(Qt::Key_Left) << QList<Command>{};
}

// The strip does not turn the page itself; it reports a command and whether the key was freshly
// pressed or is being held. An unbound key must give no signal in either case.
void tst_ThumbnailPanel::keys()
{
    QFETCH(int, key);
    QFETCH(QList<Command>, expected);
    openComic(pagesOf(PageCount));
    QSignalSpy wanted(m_panel, &ThumbnailPanel::commandWanted);
    QTest::keyClick(m_panel, Qt::Key(key));
    // Then the same key held down: its repeats say so.
    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(m_panel, &repeat);
    QList<Command> commands;
    QList<Press> presses;
    for (const QList<QVariant>& signal : wanted) {
        commands << signal.at(0).value<Command>();
        presses << signal.at(1).value<Press>();
    }
    // One signal for the fresh press and one for the repeat, hence the expected list twice; for
    // the left key both are empty.
    QCOMPARE(commands, expected + expected);
    if (!expected.isEmpty())
        QCOMPARE(presses, (QList<Press>{Press::Fresh, Press::Repeated}));
}

void tst_ThumbnailPanel::scrollStepsRefillOnceOnTick()
{
    openComic(pagesOf(PageCount));
    QSignalSpy refills(m_panel, &ThumbnailPanel::slotsFilled);
    QScrollBar* bar = m_panel->scrollBars()->bar(cScrollBars::Vertical);

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QWheelEvent towardsUser(QPointF(40, 40), m_panel->mapToGlobal(QPointF(40, 40)), QPoint(), QPoint(0, -120),
                            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_panel, &towardsUser);
    // Two single steps plus one wheel notch of 120 units. With 3 lines to a notch, for example,
    // the value becomes 5.
    const int expected = 2 + m_panel->scrollBars()->wheelLines();
    QCOMPARE(m_panel->scrollBars()->Value(cScrollBars::Vertical), expected);

    // Nothing is refilled until the timer's tick.
    QCOMPARE(refills.count(), 0);
    QCOMPARE(m_panel->firstSlotPage(), 0);
    QVERIFY(m_panel->thumbTimer().isActive());

    // Three changes of the scroll value lead to one refill, made for the final value and not for
    // the steps between.
    QTRY_COMPARE(refills.count(), 1);
    QCOMPARE(refills.first().first().toInt(), expected);
    QCOMPARE(m_panel->firstSlotPage(), expected);
    QCOMPARE(m_panel->slot(0).page, expected);
    QVERIFY(!m_panel->thumbTimer().isActive());
    // The current page has scrolled out of the slots, so none is marked.
    verifyMarked(-1);
}

// A page step is what a click on the bar's track triggers. It must leave the value alone, and with
// nothing changed no refill may be scheduled.
void tst_ThumbnailPanel::trackClickDoesNotScroll()
{
    openComic(pagesOf(PageCount));
    QScrollBar* bar = m_panel->scrollBars()->bar(cScrollBars::Vertical);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(m_panel->scrollBars()->Value(cScrollBars::Vertical), 0);
    QVERIFY(!m_panel->thumbTimer().isActive());
}

void tst_ThumbnailPanel::mouseUpOnBackgroundGivesFocusAway()
{
    openComic(pagesOf(PageCount));
    QSignalSpy away(m_panel, &ThumbnailPanel::focusAwayWanted);
    QTest::mouseClick(m_panel->slot(1).caption, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(away.count(), 0);
    // The first frame starts at x 15, y 6, so the point (5, 5) lies on the bare panel. The click
    // on a caption before it belongs to the slot and must not send the focus away.
    QTest::mouseClick(m_panel, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(away.count(), 1);
}

void tst_ThumbnailPanel::resizeFollowsVisibleSlots()
{
    openComic(pagesOf(PageCount));
    m_panel->resize(m_panel->width(), panelHeightFor(5));
    QCOMPARE(m_panel->visibleSlots(), 5);
    // The scroll limit follows the number of whole slots: 20 - 5 = 15, and 20 - 1 = 19 after
    // shrinking to one.
    QCOMPARE(m_panel->scrollBars()->Max(cScrollBars::Vertical), PageCount - 5);
    QCOMPARE(m_panel->GetLastVisibleThumb(), 4);

    m_panel->resize(m_panel->width(), panelHeightFor(1));
    QCOMPARE(m_panel->visibleSlots(), 1);
    QCOMPARE(m_panel->scrollBars()->Max(cScrollBars::Vertical), PageCount - 1);
    QCOMPARE(m_panel->GetLastVisibleThumb(), 0);
}


void tst_ThumbnailPanel::thumbnailsComeAfterTheFirstPage()
{
    PageList pages = pagesOf(PageCount);
    openComic(pages);
    // The first page is shown without waiting for any thumbnail.
    QCOMPARE(m_host.showCalls, QStringList{pages.pathOf(0)});
    QVERIFY(m_panel->thumbnailsPending());
    // No event has been processed since the opening, so an empty picture here shows that opening
    // does not wait for the decoder.
    QVERIFY(m_panel->slot(0).picture->pixmap().isNull());
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    for (int i = 0; i < SlotsMade; ++i)
        verifyShowsPage(i, colourOf(i));

    // Thumbnails still on their way when the comic closes never reach the next one, whose
    // pages stand at the same places.
    const QList<QColor> greys(PageCount, QColor(Qt::darkGray));
    const PageList next = pagesIn(QStringLiteral("next comic"), greys);
    // The comic is closed and opened again so that its requests are fresh when the next close cuts
    // them off. The grey comic follows at once, with the same page numbers but other paths and
    // colours.
    m_panel->clear();
    openComic(pages);
    m_panel->clear();
    openComic(next);
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    QCOMPARE(m_panel->cache().count(), SlotsMade);
    for (int i = 0; i < SlotsMade; ++i) {
        QVERIFY(!m_panel->cache().contains(pages.pathOf(i)));
        verifyShowsPage(i, Qt::darkGray);
    }
}

void tst_ThumbnailPanel::pageStillUnpackingGetsItsThumbnailWhenReady()
{
    const PageList pages = pagesOf(PageCount);
    m_host.unpacking = {1};
    openComic(pages);
    // The strip settles even though page 1 has no thumbnail: a page still unpacking does not count
    // as pending.
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    const ThumbSlot& waiting = m_panel->slot(1);
    QVERIFY(!waiting.caption->isHidden());
    QVERIFY(waiting.picture->pixmap().isNull());
    verifyShowsPage(2, colourOf(2));
    // Not asked for, and not remembered as a damaged page: scrolling back later must not keep
    // it empty.
    QVERIFY(!m_decoder.isUnderWay(thumbnailKeyOf(pages, 1)));
    QVERIFY(!m_panel->cache().contains(pages.pathOf(1)));

    // The host is updated first, so that a strip asking isPageReady during the call gets yes for
    // an answer.
    m_host.unpacking.clear();
    m_panel->pageReady(1);
    QVERIFY(m_panel->thumbnailsPending());
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    verifyShowsPage(1, colourOf(1));
}

void tst_ThumbnailPanel::slotScrolledAwayDropsItsRequest()
{
    const PageList pages = pagesOf(PageCount);
    // The decoder is busy: the first slots' thumbnails wait in its queue.
    m_decoder.hold();
    const int decodes = m_decoder.decodesRun();
    openComic(pages);
    QCOMPARE(m_decoder.queuedCount(), SlotsMade);
    QVERIFY(m_decoder.isUnderWay(thumbnailKeyOf(pages, 0)));

    // Straight on to the last pages, before any of the first ones came.
    const int first = PageCount - SlotsMade;
    m_panel->LoadThumbs(first, false);
    // Still seven: the requests for pages 0 to 6 were withdrawn as those for 13 to 19 went in.
    // LoadThumbs moves the slots only, and the current page stays 0.
    QCOMPARE(m_decoder.queuedCount(), SlotsMade);
    for (int i = 0; i < SlotsMade; ++i) {
        QVERIFY2(!m_decoder.isUnderWay(thumbnailKeyOf(pages, i)), qPrintable(pageName(i)));
        QVERIFY(m_decoder.isUnderWay(thumbnailKeyOf(pages, first + i)));
    }
    m_decoder.resume();
    QTRY_VERIFY(!m_panel->thumbnailsPending());

    // Only the pages the slots show were decoded, and each slot shows its own page.
    QCOMPARE(m_decoder.decodesRun() - decodes, SlotsMade);
    for (int i = 0; i < SlotsMade; ++i) {
        QVERIFY(!m_panel->cache().contains(pages.pathOf(i)));
        verifyShowsPage(i, colourOf(first + i));
    }

    // A thumbnail under way when its slot moves on is stopped and never drawn there.
    m_panel->LoadThumbs(0, false);
    m_panel->LoadThumbs(first, false);
    // Waits on the decoder and not on thumbnailsPending: pages 13 to 19 are already kept by the
    // strip, so it may have nothing pending while the decoder is still busy with a withdrawn
    // request.
    QTRY_VERIFY(m_decoder.runningCount() == 0 && m_decoder.queuedCount() == 0);
    QVERIFY(!m_panel->cache().contains(pages.pathOf(0)));
    for (int i = 0; i < SlotsMade; ++i)
        verifyShowsPage(i, colourOf(first + i));
}

void tst_ThumbnailPanel::heldThumbnailsWaitForTheirRelease()
{
    const PageList pages = pagesOf(PageCount);
    const int decodes = m_decoder.decodesRun();
    // Held before the opening, so that not even the first slots' requests reach the decoder. They
    // still count as pending, though the decoder's queue stays empty.
    m_panel->holdThumbnails();
    openComic(pages);
    QVERIFY(m_panel->thumbnailsHeld());
    QVERIFY(m_panel->thumbnailsPending());
    QCOMPARE(m_decoder.queuedCount(), 0);
    QCOMPARE(m_decoder.decodesRun(), decodes);

    // Moved on while held: what the slots show at the release is what is made.
    m_panel->LoadThumbs(5, false);
    m_panel->releaseThumbnails();
    QVERIFY(!m_panel->thumbnailsHeld());
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    // Seven decodes, for pages 5 to 11. Pages 0 to 4 were in the slots only during the hold and
    // are never made.
    QCOMPARE(m_decoder.decodesRun() - decodes, SlotsMade);
    for (int i = 0; i < SlotsMade; ++i)
        verifyShowsPage(i, colourOf(5 + i));

    // Closing the comic ends the hold.
    m_panel->holdThumbnails();
    m_panel->clear();
    QVERIFY(!m_panel->thumbnailsHeld());
    openComic(pages);
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    verifyShowsPage(0, colourOf(0));

    // Never released, they come by themselves once the hold has lasted its limit.
    m_panel->clear();
    // The hold has to come after clear, which would end it, and before the opening, which keeps
    // it.
    m_panel->holdThumbnails();
    openComic(pages);
    QCOMPARE(m_decoder.queuedCount(), 0);
    // The generous limit of ten times the hold leaves room for a slow machine; the case only needs
    // the hold to end without a release.
    QTRY_VERIFY_WITH_TIMEOUT(!m_panel->thumbnailsHeld(), 10 * ThumbnailFeed::HoldLimitMs);
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    verifyShowsPage(0, colourOf(0));
}

// Regression: kept in the decoder's cache, a strip's worth of thumbnails evicted the page
// drawn there, which then had to be decoded again.
void tst_ThumbnailPanel::thumbnailsDoNotPushAPageOutOfTheDecoder()
{
    const PageList pages = pagesOf(PageCount);
    DecodeKey page;
    page.page = 0;
    page.file = pages.pathOf(0);
    page.drawnSize = QSize(60, 90);
    // Room for the page and two thumbnails beside it.
    const qint64 pageBytes = 60 * 90 * 4;
    // The page takes 60 * 90 * 4 = 21600 bytes and a thumbnail 76 * 114 * 4 = 34656, so the bound
    // is 90912. Seven thumbnails would need 242592 and would force the page out if the decoder
    // kept them.
    m_decoder.setByteBound(pageBytes + 2 * 76 * 114 * 4);
    m_decoder.request(page, PageDecoder::Priority::Shown);
    // The page must be in the cache before the strip starts, or the later check would not show
    // that it survived the thumbnails.
    QTRY_VERIFY(m_decoder.isCached(page));

    openComic(pages);
    QTRY_VERIFY(!m_panel->thumbnailsPending());
    verifyShowsPage(SlotsMade - 1, colourOf(SlotsMade - 1));
    QVERIFY(m_decoder.isCached(page));
    QCOMPARE(m_decoder.cachedCount(), 1);
    // The exact byte count shows that the page is all the decoder holds; the thumbnails are kept
    // by the strip alone.
    QCOMPARE(m_decoder.cachedBytes(), pageBytes);
}

QTEST_MAIN(tst_ThumbnailPanel)
#include "tst_ThumbnailPanel.moc"
