// The move from one panel to the next when reading by panels, on the real window: for each
// press of Right, how long the pan and zoom takes to reach the next panel, how long until the
// picture there is drawn at its own size, and the longest interval between two frames painted
// on the way (from the key press on). A move onto the next page is not animated; it is counted
// apart, to its final picture. Run it on an X server (xvfb-run) to see frames as a reader does.
//
//   strivela_panelmove_bench [COMIC] [--moves N] [--size WxH]
//
// COMIC defaults to the real Science Comics issue beside the repository.

#include "app/MainWindow.h"
#include "app/PanelReading.h"
#include "engine/ImageEngine.h"
#include "view/PagePicture.h"
#include "view/PageView.h"
#include "view/PanelCamera.h"

#include "BenchFigures.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using strivela::MainWindow;

bool runUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
    }
    return true;
}

void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Drawn at the size shown: not a stretch of the picture at hand, nothing on its way.
bool drawnSharp(const strivela::PageView* view)
{
    const strivela::PagePicture* picture = view->picture();
    if (!view->hasPage() || view->isSmoothDrawPending() || view->isPartPending() || !picture->hasPicture())
        return false;
    const QSize device = (QSizeF(picture->size()) * picture->devicePixelRatioF()).toSize();
    return view->isBroken() || picture->hasPart() || (!picture->isStretched() && picture->picture().size() == device);
}

// The times the window put a new picture on the screen (each update request it handles is one
// frame, whether the page was painted or only moved), in nanoseconds of one clock.
class FrameClock : public QObject {
public:
    explicit FrameClock(QObject* watched)
    {
        watched->installEventFilter(this);
        m_clock.start();
    }
    qint64 now() const { return m_clock.nsecsElapsed(); }
    std::vector<qint64> paints;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            paints.push_back(now());
        return false;
    }

private:
    QElapsedTimer m_clock;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double largest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "");
    const QStringList args = app.arguments();
    QString comic = QStringLiteral(STRIVELA_REAL_FIXTURES "/comics/Science_Comics_001_1946_Ace.cbz");
    int moves = 30;
    QSize size(1600, 1000);
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--moves"))
            moves = args.value(++i).toInt();
        else if (args[i] == QStringLiteral("--size"))
            size = QSize(args.value(i + 1).section('x', 0, 0).toInt(), args.value(i + 1).section('x', 1, 1).toInt()), ++i;
        else
            comic = args[i];
    }
    if (!QFileInfo(comic).isFile() || moves <= 0 || size.isEmpty()) {
        std::fprintf(stderr, "usage: strivela_panelmove_bench [COMIC] [--moves N] [--size WxH]\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath(QStringLiteral("state"))));
    strivela::initImageEngine(argv[0]);

    MainWindow window;
    window.setMessageSink([](QMessageBox::Icon, const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    window.resize(size);
    window.show();
    settle(300);
    window.LoadArc(comic, false);
    strivela::PageView* view = window.pageView();
    if (!runUntil([&] { return drawnSharp(view) && !window.isUnpacking(); }, 60000)) {
        std::fprintf(stderr, "the comic was not shown\n");
        return 1;
    }
    // From the first page with panels found, so that the first moves are moves between panels.
    window.setPanels(true);
    strivela::PanelReading* panels = window.panelReading();
    const strivela::PanelCamera& camera = panels->camera();
    runUntil([&] { return !camera.isMoving() && drawnSharp(view); });
    settle(300);

    FrameClock clock(view->window());
    strivela::bench::StallMeter meter;
    std::vector<double> moveMs, sharpMs, frameGapMs, framesPerMove, turnMs, stallMs;
    std::printf("%-6s %-8s %9s %9s %7s %12s %9s\n", "move", "kind", "move ms", "sharp ms", "frames", "longest gap", "stall ms");
    for (int n = 1; n <= moves; ++n) {
        const int pageBefore = window.reader().currentPage();
        clock.paints.clear();
        meter.reset();
        const qint64 start = clock.now();
        window.handleWindowKey(Qt::Key_Right, Qt::NoModifier);
        const bool animated = camera.isMoving();
        qint64 arrived = start;
        if (animated) {
            runUntil([&] { return !camera.isMoving(); });
            arrived = clock.now();
        }
        const std::vector<qint64> paintsOnTheWay = clock.paints;
        if (!runUntil([&] { return !camera.isMoving() && drawnSharp(view); })) {
            std::fprintf(stderr, "move %d: the picture did not come\n", n);
            return 1;
        }
        const qint64 sharp = clock.now();
        const double stall = meter.longestMs();
        const bool turned = window.reader().currentPage() != pageBefore;
        double gap = 0;
        qint64 last = start;
        for (const qint64 paint : paintsOnTheWay) {
            gap = std::max(gap, (paint - last) / 1e6);
            last = paint;
        }
        if (animated) {
            gap = std::max(gap, (arrived - last) / 1e6);
            moveMs.push_back((arrived - start) / 1e6);
            sharpMs.push_back((sharp - start) / 1e6);
            frameGapMs.push_back(gap);
            framesPerMove.push_back(double(paintsOnTheWay.size()));
            stallMs.push_back(stall);
        } else {
            turnMs.push_back((sharp - start) / 1e6);
        }
        std::printf("%-6d %-8s %9.1f %9.1f %7zu %12.1f %9.1f\n", n, animated ? "panel" : turned ? "page" : "none",
                    (arrived - start) / 1e6, (sharp - start) / 1e6, paintsOnTheWay.size(), gap, stall);
        std::fflush(stdout);
        // A reader looks at a panel before the next key.
        settle(250);
        if (!turned && !animated && window.reader().currentPage() == window.reader().pageCount() - 1)
            break;
    }
    std::printf("panel moves: %zu animated, move median %.1f ms max %.1f ms, sharp median %.1f ms max %.1f ms, "
                "frames median %.0f, longest frame interval %.1f ms, longest stall %.1f ms; %zu page turns, to final "
                "median %.1f ms max %.1f ms\n",
                moveMs.size(), median(moveMs), largest(moveMs), median(sharpMs), largest(sharpMs), median(framesPerMove),
                largest(frameGapMs), largest(stallMs), turnMs.size(), median(turnMs), largest(turnMs));
    return 0;
}
