// The longest stall of the window's event loop in each action a reader takes, with the real
// window (offscreen unless QT_QPA_PLATFORM says otherwise) at 1920x1080 on a comic of 1800x2700
// JPEG pages: open, turn, turn with sharpening on, turn with smooth scaling off, zoom 200 %,
// rotate, flip, copy, save page, close, open the next comic. A 1 ms timer ticks all the while; the
// largest gap between two ticks, less the timer's own millisecond, is the action's stall.
//
//   strivela_stalls COMIC.cbz [--turns N]
//
// The next comic is COMIC's copy beside it (made when missing), so that both are the same.

#include "app/CommandBar.h"
#include "app/ComicController.h"
#include "app/MainWindow.h"
#include "app/ViewMenu.h"
#include "common/Command.h"
#include "engine/ImageEngine.h"
#include "view/PageView.h"

#include "BenchFigures.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <functional>

namespace {

using strivela::bench::StallMeter;

using strivela::Command;
using strivela::MainWindow;

// Runs the event loop until done() holds (or a minute passes), then a little longer, so that
// what the action leaves behind to be finished counts too.
bool runUntil(const std::function<bool()>& done, int settleMs = 150)
{
    // Covers only the wait for done(); the settling below has its own time, and a timeout returns
    // without it. The deadline is checked between passes, so a handler that blocks is never cut
    // short.
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Passes are kept to about 5 ms so that done() is asked again soon.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    QDeadlineTimer settle(settleMs);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return true;
}

// Drives one window and reads one meter, both held by reference, so they must outlive it. Rows
// follow one pattern: reset the meter, act, run the loop until the page is settled, read the
// longest gap.
struct Bench {
    MainWindow& window;
    StallMeter& meter;

    // Asks for the page by its file, so that the previous page, still on view right after a turn,
    // does not count as the result.
    bool pageFinal(const QString& file) const
    {
        const strivela::PageView* view = window.pageView();
        return view->currentPageFile() == file && !view->isSmoothDrawPending() && !window.isUnpacking();
    }

    // For actions that keep the same page, where the file name cannot tell before from after.
    bool shownFinal() const
    {
        const strivela::PageView* view = window.pageView();
        return view->hasPage() && !view->isSmoothDrawPending() && !view->wholePage().isWorking();
    }

    void report(const char* action, double ms, bool completed) const
    {
        std::printf("%-34s %8.1f%s\n", action, ms, completed ? "" : "  (did not complete)");
        // Flushed row by row, so finished figures survive if a later action hangs or crashes.
        std::fflush(stdout);
    }

    // If act() blocks, the timer cannot tick until the loop runs again, so that time shows up as a
    // gap inside runUntil(). The meter is therefore read only after it.
    void measure(const char* action, const std::function<void()>& act, const std::function<bool()>& done)
    {
        meter.reset();
        act();
        const bool completed = runUntil(done);
        report(action, meter.longestMs(), completed);
    }

    void open(const char* action, const std::function<void()>& act)
    {
        measure(action, act, [this] {
            const strivela::Reader& reader = window.reader();
            // The count is tested first, so no page file is asked of a reader that has no pages
            // yet.
            return reader.pageCount() > 0 && pageFinal(reader.pageFile(reader.currentPage()));
        });
    }

    // The longest stall over several turns.
    void turns(const char* action, int count)
    {
        double longest = 0;
        bool completed = true;
        for (int i = 0; i < count; ++i) {
            const strivela::Reader& reader = window.reader();
            // Needs an open comic, as the page count is the divisor. With 20 pages, page 3 leads
            // to 4 and page 19 to 20 % 20 = 0; that wrap sends Prev and then jumps to page 0, so
            // Next is never sent from the last page.
            const int target = (reader.currentPage() + 1) % reader.pageCount();
            meter.reset();
            window.dispatch(target == 0 ? Command::Prev : Command::Next);
            if (target == 0)
                window.reader().goToPage(0);
            // runUntil() stands left of the &&, so later turns are still waited for after one has
            // failed.
            completed = runUntil([this, target] { return pageFinal(window.reader().pageFile(target)); }, 60)
                        && completed;
            longest = qMax(longest, meter.longestMs());
        }
        report(action, longest, completed);
    }

    // Prints no row: the redraw it causes is waited for here, and the next measurement resets the
    // meter.
    void toggle(Command command, bool pressed)
    {
        window.mainBar()->setPressed(command, pressed);
        window.dispatch(command);
        runUntil([this] { return shownFinal(); });
    }
};

} // namespace

// Returns 2 for bad arguments, 1 when the links cannot be made, and otherwise 0, even if a row did
// not complete.
int main(int argc, char* argv[])
{
    // Must come before QApplication, which picks its platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "");
    const QStringList args = app.arguments();
    if (args.size() < 2 || !QFileInfo(args.at(1)).isFile()) {
        std::fprintf(stderr, "usage: strivela_stalls COMIC.cbz [--turns N]\n");
        return 2;
    }
    // With --turns last or followed by no number, toInt() gives 0 and the turn rows read 0.0.
    const int turnCount = args.contains(QStringLiteral("--turns"))
                              ? args.value(args.indexOf(QStringLiteral("--turns")) + 1).toInt()
                              : 10;
    // The comic and its copy in a folder of their own, so that the copy is the next comic.
    QTemporaryDir shelf;
    const QString comic = shelf.filePath(QStringLiteral("a.cbz"));
    const QString next = shelf.filePath(QStringLiteral("b.cbz"));
    // Both are links to the one file, so nothing is copied. The target is absolute because a
    // relative one would be resolved from the shelf folder.
    if (!QFile::link(QFileInfo(args.at(1)).absoluteFilePath(), comic)
        || !QFile::link(QFileInfo(args.at(1)).absoluteFilePath(), next)) {
        std::fprintf(stderr, "cannot make the shelf in %s\n", qPrintable(shelf.path()));
        return 1;
    }
    QTemporaryDir home;
    // Set before the window is made, so that what it looks up through these variables starts empty
    // on each run.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath(QStringLiteral("state"))));
    strivela::initImageEngine(argv[0]);

    MainWindow window;
    QStringList messages;
    window.setMessageSink([&messages](QMessageBox::Icon, const QString& text) { messages << text; });
    const QString saved = home.filePath(QStringLiteral("page.jpg"));
    strivela::SaveCommands::Ui ui;
    // The save questions are answered at once by these callbacks, so the save row holds no wait
    // for a person.
    ui.askTarget = [&saved](const QString&, const QStringList&, const QString&, const QString&) { return saved; };
    ui.askOptions = [](const strivela::CompressionSetup& setup) {
        strivela::CompressionChoice choice;
        choice.compressionFormat = setup.selected;
        choice.compressionValue = 85;
        return choice;
    };
    ui.message = [&messages](QMessageBox::Icon, const QString& text) { messages << text; };
    window.setSaveUi(ui);
    window.resize(1920, 1080);
    window.show();
    StallMeter meter;
    // The condition holds at once, so this just runs the loop for 300 ms and keeps the window's
    // first showing out of the "open" row.
    runUntil([] { return true; }, 300);

    Bench bench{window, meter};
    std::printf("%-34s %8s\n", "action", "stall ms");
    bench.open("open", [&] { window.LoadArc(comic, false); });
    bench.turns("turn", turnCount);
    bench.toggle(Command::Sharpening, true);
    bench.turns("turn, sharpening on", turnCount);
    bench.toggle(Command::Sharpening, false);
    bench.toggle(Command::SmoothScaling, false);
    bench.turns("turn, smooth scaling off", turnCount);
    bench.toggle(Command::SmoothScaling, true);
    window.viewMenu()->mnuCropMargins->setChecked(true);
    runUntil([&] { return bench.shownFinal(); });
    bench.turns("turn, borders cropped", turnCount);
    bench.measure("jump, borders cropped", [&] { window.reader().goToPage(window.reader().pageCount() / 2); }, [&] {
        const strivela::Reader& reader = window.reader();
        // The page number is tested too, since the page being left would satisfy pageFinal() by
        // itself.
        return reader.currentPage() == reader.pageCount() / 2 && bench.pageFinal(reader.pageFile(reader.currentPage()));
    });
    window.viewMenu()->mnuCropMargins->setChecked(false);
    runUntil([&] { return bench.shownFinal(); });
    // Chosen by position, so the label is right only while entry 2 is 200 %. The rows from here to
    // "save page" build on each other: rotate runs zoomed, flip runs zoomed and rotated.
    bench.measure("zoom 200 %", [&] { window.zoomBox()->setCurrentIndex(2); }, [&] { return bench.shownFinal(); });
    bench.measure("rotate", [&] { window.dispatch(Command::RotateRight); }, [&] { return bench.shownFinal(); });
    bench.measure("flip", [&] { window.dispatch(Command::FlipHorizontal); }, [&] { return bench.shownFinal(); });
    bench.measure("copy", [&] { window.dispatch(Command::Copy); },
                  [&] { return !window.pageView()->wholePage().isWorking(); });
    bench.measure("save page", [&] { window.dispatch(Command::SavePic); },
                  [&] { return QFileInfo(saved).size() > 0; });
    window.zoomBox()->setCurrentIndex(0);
    runUntil([&] { return bench.shownFinal(); });
    bench.measure("close", [&] { window.CloseComix(); }, [&] { return !window.pageView()->hasPage(); });
    bench.open("open (again, for the next)", [&] { window.LoadArc(comic, false); });
    bench.measure("open the next comic", [&] { window.dispatch(Command::NextComic); }, [&] {
        const strivela::Reader& reader = window.reader();
        // Both links lead to the same pages with the same names, so only the source path tells the
        // new comic from the old one.
        return reader.comic().sourcePath == next && reader.pageCount() > 0
               && bench.pageFinal(reader.pageFile(reader.currentPage()));
    });
    for (const QString& message : messages)
        std::fprintf(stderr, "message: %s\n", qPrintable(message));
    return 0;
}
