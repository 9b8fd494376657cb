// Time and peak memory of the image engine's work on one page at several numbers of libvips
// workers: what the engine's worker setting is chosen from. Each count runs in a process of
// its own; each action is timed five times and the median printed, with the process's peak
// resident memory (VmHWM) once all have run.
//
//   strivela_vipsthreads [--page FILE.jpg] [--threads 1,2,4,...]
//   (by default an 1800x2700 JPEG made in /tmp, and 1, 2, 4 and the machine's cores)

#include "BenchFigures.h"
#include "engine/ImageEngine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <vips/vips8>

namespace {

using strivela::bench::peakMemoryKiB;

using strivela::ImageEngine;
using vips::VImage;

void makePage(const QString& path)
{
    if (QFile::exists(path))
        return;
    strivela::initImageEngine("strivela_vipsthreads");
    const VImage noise = VImage::gaussnoise(1800, 2700, VImage::option()->set("sigma", 50.0)->set("mean", 128.0));
    const VImage xy = VImage::xyz(1800, 2700);
    const VImage band = ((xy[0] / 7 + xy[1] / 13) % 256 + noise / 4).cast(VIPS_FORMAT_UCHAR);
    VImage::bandjoin({ band, band.flip(VIPS_DIRECTION_VERTICAL), band.flip(VIPS_DIRECTION_HORIZONTAL) })
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .jpegsave(QFile::encodeName(path).constData(), VImage::option()->set("Q", 90));
}

struct Action {
    const char* name;
    std::function<void(const QString&)> run;
};

const std::vector<Action>& actions()
{
    static const std::vector<Action> all = {
        { "fit page 720x1080", [](const QString& p) { ImageEngine e; e.LoadScaled(p, 720, 1080); e.toQImage(); } },
        { "fit width 1763x2644", [](const QString& p) {
              ImageEngine e; e.LoadFile(p, ImageEngine::Loading::Streamed); e.NormalizeColorDepth();
              e.toQImageScaled(1763, 2644, true); } },
        { "sharpened, fit page", [](const QString& p) {
              ImageEngine e; e.LoadFile(p); e.NormalizeColorDepth(); e.Sharpen(70);
              e.toQImageScaled(720, 1080, true); } },
        { "turned 90, fit page", [](const QString& p) {
              ImageEngine e; e.LoadFile(p); e.NormalizeColorDepth(); e.Rotate(90, 0xFFFFFF);
              e.toQImageScaled(1080, 720, true); } },
        { "thumbnail 76x120", [](const QString& p) { ImageEngine e; e.LoadThumbnail(p, 76, 120); e.toQImage(); } },
    };
    return all;
}

void runAt(int threads, const QString& page)
{
    strivela::initImageEngine("strivela_vipsthreads");
    vips_concurrency_set(threads);
    std::printf("%-8d", threads);
    for (const Action& action : actions()) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer clock;
            clock.start();
            action.run(page);
            times.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf(" %21.1f", times[2]);
    }
    std::printf(" %10.1f\n", peakMemoryKiB() / 1024.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QString page = QStringLiteral("/tmp/strivela-vipsthreads.jpg");
    QList<int> counts = { 1, 2, 4, QThread::idealThreadCount() };
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--page") == 0)
            page = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--threads") == 0) {
            counts.clear();
            for (const QString& n : QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(',')))
                counts.append(n.toInt());
        }
    }
    // Made in a process of its own, so that each count starts libvips afresh.
    if (const pid_t maker = fork(); maker == 0) {
        makePage(page);
        _exit(0);
    } else {
        int status = 0;
        waitpid(maker, &status, 0);
    }
    std::printf("workers ");
    for (const Action& action : actions())
        std::printf(" %21s", action.name);
    std::printf(" %10s\n", "VmHWM MiB");
    std::fflush(stdout);
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (const int threads : counts) {
        // A process of its own each: libvips keeps its workers, and the peak is the process's.
        const pid_t child = fork();
        if (child == 0) {
            runAt(threads, page);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    return 0;
}
