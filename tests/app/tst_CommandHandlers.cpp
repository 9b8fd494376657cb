/*
 * Runs CommandHandlers against a fake window and checks what each command asks of it. A test fills
 * the public fields of FakeHost with the state a handler may read, runs one or more commands, then
 * compares the lists and counters in which the fake recorded the requests. No window is opened,
 * and the page lists name files that do not exist, except in the transform test, which saves and
 * loads a real picture. Toggles are driven through the pressed set, because a handler learns the
 * state of a button by asking the host.
 */
#include "app/CommandHandlers.h"
#include "app/CommandHost.h"
#include "app/CommandTable.h"
#include "app/UserMessages.h"
#include "engine/ImageEngine.h"
#include "fullscreen/IntervalText.h"
#include "fullscreen/Slideshow.h"
#include "archives/ArchiveExtraction.h"
#include "archives/CTKUnrar.h"
#include "loading/ComicState.h"
#include "reading/Reader.h"

#include <QImage>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

namespace {

// The handlers' only view of a window: records what they ask of it. Controls no test here
// needs are absent, so a handler that reached for one would crash the test.
class FakeHost : public CommandHost {
public:
    QWidget* dialogParent() override { return nullptr; }
    UserMessages& messages() override { return m_messages; }
    void showWarning(const QString& text) override { warnings << text; }
    const ComicState& comic() const override { return state; }
    bool isUnpacking() const override { return false; }
    void LoadArc(const QString& fname, bool) override { opened << fname; }
    bool hasPage() const override { return pageShown; }
    // The name follows pageShown and not the page index, so a test can have a comic with a current
    // page but no picture on screen.
    QString currentPageFile() const override { return pageShown ? QStringLiteral("page.png") : QString(); }
    // Done at once, as the window's decoder would do it later.
    void workOnShownPicture(WholePage::Work work) override
    {
        ++pictureUses;
        // The work gets a copy, so whatever it does to the picture is lost unless it declares
        // changesPage; only then is the copy written back and counted.
        ImageEngine page = picture;
        work.onWorker(page);
        if (work.changesPage) {
            picture = page;
            ++changes;
        }
        // The follow-up step is optional, and it receives the engine as the work left it.
        if (work.done)
            work.done(page);
    }
    void ApplyZoom() override { ++zooms; }
    void redrawScaled() override { ++redraws; }
    int currentPage() const override { return page; }
    void goToPage(int index) override { wentTo << index; }
    // Answers from the set the test filled; running a command does not press or release anything
    // here, so the test sets the new state before the run.
    bool isPressed(Command command) const override { return pressed.contains(command); }
    const ViewOptions& viewOptions() const override { return options; }
    void setViewOptions(const ViewOptions& o) override { options = o; }
    void setThumbsShown(bool shown) override { thumbsShown << shown; }
    void setSlideshowGroupShown(bool shown) override { groupShown << shown; }
    void setSlideshowRunning(bool running) override { showRunning << running; }
    QString slideInterval() const override { return interval; }
    void showTypedInterval(const QString& text) override { typedIntervals << text; }
    // Null until a test puts a Slideshow into show; the host keeps ownership.
    Slideshow* slideshow() const override { return show.get(); }
    void SetFullScreen(bool en) override { fullScreen << en; }
    Reader& reader() override { return m_reader; }
    bool turnPastTheEnd(Press) override { return false; }
    // Records the page file at the moment of the request, so the length of the list tells how
    // often the page was shown anew from its file.
    void showAgain() override { shown << currentPageFile(); }
    void openSiblingComic(int direction) override { siblings << direction; }
    void quit() override { ++quits; }
    SaveCommands::Ui saveUi(QSettings&) override { return {}; }

    ComicState state;
    bool pageShown = false;
    int page = -1;
    ImageEngine picture;
    int pictureUses = 0;
    int zooms = 0;
    int changes = 0;
    QStringList warnings;
    QStringList opened;
    QStringList shown;
    QList<int> wentTo;
    QList<int> siblings;
    int quits = 0;
    QList<bool> fullScreen;
    QSet<Command> pressed;
    ViewOptions options;
    int redraws = 0;
    QList<bool> thumbsShown;
    QList<bool> groupShown;
    QList<bool> showRunning;
    QString interval;
    QStringList typedIntervals;
    std::unique_ptr<Slideshow> show;

private:
    // The reader's archive side is never reached: its pages are set, not opened.
    class NoExtractionUi : public ExtractionUi {
        QString askPassword(const QString&) override { return {}; }
        void showPlainMessage(const QString&) override {}
        void showWarning(const QString&) override {}
    };
    UserMessages m_messages{nullptr};
    CTKUnrar m_unrar;
    NoExtractionUi m_extractionUi;
    // The reader is built from the two members above it, so they must stay declared before it:
    // members are constructed in order of declaration and destroyed in reverse.
    Reader m_reader{m_unrar, m_extractionUi};
};

// Makes a list of names only: pagesOf(3) gives 1.png, 2.png and 3.png in /comic, and pagesOf(0)
// gives the folder with no files. Nothing is written to disk.
PageList pagesOf(int count)
{
    PageList pages;
    pages.folder = QStringLiteral("/comic");
    for (int i = 1; i <= count; ++i)
        pages.files << QStringLiteral("%1.png").arg(i);
    return pages;
}

} // namespace

class tst_CommandHandlers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pageTurns_data();
    void pageTurns();
    void nothingWithoutAPage_data();
    void nothingWithoutAPage();
    void transformChangesThePictureAndRedraws();
    void slideshowNeedsTwoPages();
    void togglesSetTheViewOptions_data();
    void togglesSetTheViewOptions();
    void togglesShowTheirControls();
    void slideshowRunsWithTheIntervalShown();
    void typedInterval_data();
    void typedInterval();
    void fullScreenBothWays();
    void quitClosesWithoutAComic();

private:
    QTemporaryDir m_dir;
};

void tst_CommandHandlers::initTestCase()
{
    // Done once for the whole run, before any test loads a picture into an engine.
    initImageEngine("tst_CommandHandlers");
}

void tst_CommandHandlers::pageTurns_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("next from the first") << 0 << 5 << Command::Next << QList<int>{1};
    QTest::newRow("prev from the third") << 2 << 5 << Command::Prev << QList<int>{1};
    // Staying at an edge is not silence: one report is still expected, carrying the same page, so
    // the list holds 0 here and 4 in the next row.
    QTest::newRow("prev on the first stays") << 0 << 5 << Command::Prev << QList<int>{0};
    QTest::newRow("next on the last stays") << 4 << 5 << Command::Next << QList<int>{4};
    // A current page of -1 means that the reader is not moved to a start page, and with no pages
    // the command must report nothing at all.
    QTest::newRow("no pages") << -1 << 0 << Command::Next << QList<int>{};
}

void tst_CommandHandlers::pageTurns()
{
    QFETCH(int, current);
    QFETCH(int, count);
    QFETCH(Command, command);
    QFETCH(QList<int>, expected);
    FakeHost host;
    host.reader().setPages(pagesOf(count));
    if (current >= 0)
        host.reader().goToPage(current);
    // Connected only after the reader stands on its start page, so that first move is not recorded
    // and the list holds just what the command caused.
    QObject::connect(&host.reader(), &Reader::positionChanged,
                     [&host](const ReadingPosition& position) { host.wentTo << position.page; });
    CommandHandlers handlers(host);
    handlers.run(command);
    QCOMPARE(host.wentTo, expected);
}

void tst_CommandHandlers::nothingWithoutAPage_data()
{
    QTest::addColumn<Command>("command");
    // These commands all work on the picture on screen; each row is named by the key of its
    // command, so a failure names the command.
    for (const Command command : {Command::Copy, Command::SavePic, Command::Print, Command::RotateLeft,
                                  Command::RotateRight, Command::Rotate180, Command::FlipHorizontal,
                                  Command::FlipVertical})
        QTest::newRow(qPrintable(CommandTable::of(command).key)) << command;
}

void tst_CommandHandlers::nothingWithoutAPage()
{
    QFETCH(Command, command);
    FakeHost host;
    // The comic has three pages and the first is current, but pageShown keeps its default of
    // false. The handlers must therefore ask for a picture on screen and not merely for an open
    // comic.
    host.state.pages = pagesOf(3);
    host.page = 0;
    CommandHandlers handlers(host);
    handlers.run(command);
    // Doing nothing includes staying quiet: no picture work, no new zoom and no warning.
    QCOMPARE(host.pictureUses, 0);
    QCOMPARE(host.zooms, 0);
    QCOMPARE(host.warnings, QStringList());
}

void tst_CommandHandlers::transformChangesThePictureAndRedraws()
{
    const QString file = m_dir.filePath("wide.png");
    QImage wide(30, 20, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    QVERIFY(wide.save(file));
    FakeHost host;
    host.pageShown = true;
    // The host's picture is loaded directly, because the fake has no decoder that would read the
    // page file by its name.
    host.picture.LoadFile(file);
    CommandHandlers handlers(host);
    handlers.run(Command::RotateLeft);
    // A quarter turn swaps the sides, 30 x 20 becoming 20 x 30. The change is visible here only if
    // the handler marked its work as changing the page.
    QCOMPARE(host.picture.toQImage().size(), QSize(20, 30));
    QCOMPARE(host.changes, 1);
}

void tst_CommandHandlers::slideshowNeedsTwoPages()
{
    FakeHost host;
    // One page is just below the limit of two. No Slideshow exists in this host, so the refusal
    // has to come before one is needed.
    host.state.pages = pagesOf(1);
    host.page = 0;
    CommandHandlers handlers(host);
    handlers.run(Command::SlideRun);
    QCOMPARE(host.warnings, QStringList{QStringLiteral("Для показа слайдшоу необходимо не менее 2-х страниц.")});
}

// Lets a set of commands be a table column, for the toggles that are pressed when the command
// runs.
Q_DECLARE_METATYPE(QSet<Command>)

// A toggle left pressed or released by the reader becomes the drawing's option; the page on
// screen is drawn again for it, resampled for smoothing and from its file for corrections.
void tst_CommandHandlers::togglesSetTheViewOptions_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QSet<Command>>("pressed");
    QTest::addColumn<bool>("page");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<bool>("correct");
    QTest::addColumn<bool>("sharpen");
    QTest::addColumn<int>("redraws");
    QTest::addColumn<int>("shows");
    using C = Command;
    QTest::newRow("smoothing on") << C::SmoothScaling << QSet<C>{C::SmoothScaling} << true << true << false << false
                                  << 1 << 0;
    QTest::newRow("smoothing off") << C::SmoothScaling << QSet<C>{} << true << false << false << false << 1 << 0;
    // Without a page the option is still stored for later, but there is nothing to draw again, so
    // both counters stay at zero.
    QTest::newRow("smoothing, no page") << C::SmoothScaling << QSet<C>{C::SmoothScaling} << false << true << false
                                        << false << 0 << 0;
    QTest::newRow("colour on") << C::ColourCorrection << QSet<C>{C::ColourCorrection} << true << true << true
                               << false << 0 << 1;
    // Both corrections are expected although only Sharpening is run and the options start without
    // them, so the handler has to read the state of both buttons.
    QTest::newRow("sharpening on, colour kept")
        << C::Sharpening << QSet<C>{C::ColourCorrection, C::Sharpening} << true << false << true << true << 0 << 1;
    QTest::newRow("colour off, no page") << C::ColourCorrection << QSet<C>{} << false << false << false << false << 0
                                         << 0;
}

void tst_CommandHandlers::togglesSetTheViewOptions()
{
    QFETCH(Command, command);
    QFETCH(QSet<Command>, pressed);
    QFETCH(bool, page);
    QFETCH(bool, smooth);
    QFETCH(bool, correct);
    QFETCH(bool, sharpen);
    QFETCH(int, redraws);
    QFETCH(int, shows);
    FakeHost host;
    host.pageShown = page;
    host.pressed = pressed;
    // The zoom and the crop are not the toggles' to change.
    host.options.zoomIndex = -1;
    host.options.zoomText = QStringLiteral("150 %");
    host.options.cropMargins = true;
    // Smoothing changes from the other state; the corrections leave it as it was.
    host.options.smoothScaling = command == Command::SmoothScaling ? !smooth : smooth;
    CommandHandlers handlers(host);
    handlers.run(command);
    QCOMPARE(host.options.smoothScaling, smooth);
    QCOMPARE(host.options.colourCorrection, correct);
    QCOMPARE(host.options.sharpening, sharpen);
    // These values would be lost if the handler filled a fresh ViewOptions instead of changing the
    // present one.
    QCOMPARE(host.options.zoomIndex, -1);
    QCOMPARE(host.options.zoomText, QStringLiteral("150 %"));
    QVERIFY(host.options.cropMargins);
    // The two ways of drawing again are counted apart: redraws for a new scaling of the picture at
    // hand, shown for a page taken from its file.
    QCOMPARE(host.redraws, redraws);
    QCOMPARE(host.shown.size(), shows);
}

void tst_CommandHandlers::togglesShowTheirControls()
{
    FakeHost host;
    CommandHandlers handlers(host);
    // The button has already changed when its command runs, so the set is altered first and the
    // handler passes on what it finds.
    host.pressed = {Command::Thumbs};
    handlers.run(Command::Thumbs);
    host.pressed = {};
    handlers.run(Command::Thumbs);
    handlers.run(Command::Slides);
    host.pressed = {Command::Slides};
    handlers.run(Command::Slides);
    // The lists keep the order of the requests, so showing and then hiding is told from the
    // reverse. The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(host.thumbsShown, (QList<bool>{true, false}));
    QCOMPARE(host.groupShown, (QList<bool>{false, true}));
}

// The show starts with the interval as the box shows it, typed or chosen, and its controls
// follow it on and off.
void tst_CommandHandlers::slideshowRunsWithTheIntervalShown()
{
    FakeHost host;
    host.state.pages = pagesOf(3);
    // The host hands out the comic's state and the reader separately, so both get the same three
    // pages.
    host.reader().setPages(pagesOf(3));
    // The show asks for its position through this callback, which fills in the current index and
    // the page count; here it stays on the first of three.
    host.show = std::make_unique<Slideshow>([](int& current, int& count) {
        current = 0;
        count = 3;
    });
    QSignalSpy turns(host.show.get(), &Slideshow::turnWanted);
    host.interval = QStringLiteral("1 сек.");
    CommandHandlers handlers(host);
    handlers.run(Command::SlideRun);
    QVERIFY(host.show->isRunning());
    QCOMPARE(host.showRunning, QList<bool>{true});
    // The text sets one second, so three seconds leave room for a slow machine; a show that fell
    // back on a longer interval than that would fail here.
    QVERIFY(turns.wait(3000));
    handlers.run(Command::SlideStop);
    QVERIFY(!host.show->isRunning());
    QCOMPARE(host.showRunning, (QList<bool>{true, false}));
}

void tst_CommandHandlers::typedInterval_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("warned");
    // The expected text comes from typedIntervalText itself, so the row checks that a valid number
    // is put back in its display form without fixing the wording.
    QTest::newRow("whole seconds") << "45" << QStringList{typedIntervalText(45)} << false;
    QTest::newRow("too short") << "0" << QStringList{} << true;
    QTest::newRow("not a number") << "abc" << QStringList{} << true;
}

void tst_CommandHandlers::typedInterval()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(bool, warned);
    FakeHost host;
    host.interval = typed;
    CommandHandlers handlers(host);
    // The handler takes the text from slideInterval, which the test has set to the raw typing.
    handlers.confirmTypedInterval();
    // A typed text has one of two results, a rewritten box or a warning, and each row also checks
    // that the other one did not happen.
    QCOMPARE(host.typedIntervals, shown);
    QCOMPARE(host.warnings, warned ? QStringList{intervalWarning()} : QStringList{});
}

void tst_CommandHandlers::fullScreenBothWays()
{
    FakeHost host;
    CommandHandlers handlers(host);
    handlers.run(Command::FullScreen);
    handlers.run(Command::LeaveFullScreen);
    // Both commands reach the same host method and differ only in the flag, true to enter and
    // false to leave.
    QCOMPARE(host.fullScreen, (QList<bool>{true, false}));
}

// Ctrl+Q works with or without a comic open.
void tst_CommandHandlers::quitClosesWithoutAComic()
{
    FakeHost host;
    CommandHandlers handlers(host);
    handlers.run(Command::Quit);
    QCOMPARE(host.quits, 1);
    // The handler alone is not enough: the table must also mark the command as available without a
    // comic.
    QVERIFY(CommandTable::of(Command::Quit).availableWithoutComic);
}

QTEST_MAIN(tst_CommandHandlers)
#include "tst_CommandHandlers.moc"
