// Peak memory and time of drawing very large pages as the viewer draws them: a tall strip
// (800x50000 PNG) and a huge page (12000x16000 JPEG), each in its own process, fitted to the
// width of a 1920x1080 screen and at 100 %, decoded through the image engine's scaled and
// part-of-page loads and turned into the picture the screen gets. Prints one row a case: the
// picture's size, the time and the process's peak resident memory (VmHWM).
//
//   strivela_bigpages [--dir DIR]     pages are made in DIR (/tmp/strivela-bigpages) when missing

#include "BenchFigures.h"
#include "engine/ImageEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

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

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

// Bands that change along both sides, so that neither encoder has an easy picture.
VImage pattern(int width, int height)
{
    const VImage xy = VImage::xyz(width, height);
    const auto band = [](const VImage& v) { return (v % 256).cast(VIPS_FORMAT_UCHAR); };
    return VImage::bandjoin({ band(xy[0] / 3 + xy[1] / 5), band(xy[1] / 11), band(xy[0] / 7 + xy[1] / 13) })
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

void makePages(const QString& strip, const QString& huge)
{
    strivela::initImageEngine("strivela_bigpages");
    if (!QFile::exists(strip))
        pattern(800, 50000).pngsave(QFile::encodeName(strip).constData(), VImage::option()->set("compression", 3));
    if (!QFile::exists(huge))
        pattern(12000, 16000).jpegsave(QFile::encodeName(huge).constData(), VImage::option()->set("Q", 88));
}

struct Case {
    const char* name;
    std::function<void(ImageEngine&)> load;
};

void runCase(const Case& c)
{
    QElapsedTimer clock;
    clock.start();
    ImageEngine engine;
    QString outcome;
    try {
        c.load(engine);
        if (engine.isEmpty()) {
            outcome = QStringLiteral("-");
        } else {
            engine.NormalizeColorDepth();
            const QImage shown = engine.toQImage();
            outcome = QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height());
        }
    } catch (const strivela::Error& e) {
        outcome = QStringLiteral("error %1: %2").arg(e.number).arg(e.description);
    }
    std::printf("| %-34s | %-11s | %6lld | %9.0f |\n", c.name, qPrintable(outcome), clock.elapsed(),
                peakMemoryKiB() / 1024.0);
    std::fflush(stdout);
}

// libvips starts threads, which a fork must not inherit: every case starts from a clean process.
bool inChild(const std::function<void()>& work)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        work();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QString dir = QStringLiteral("/tmp/strivela-bigpages");
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0)
            dir = QString::fromLocal8Bit(argv[++i]);
    }
    QDir().mkpath(dir);
    const QString strip = QDir(dir).filePath(QStringLiteral("strip_800x50000.png"));
    const QString huge = QDir(dir).filePath(QStringLiteral("page_12000x16000.jpg"));
    if (!inChild([&] { makePages(strip, huge); })) {
        std::fprintf(stderr, "the pages could not be made in %s\n", qPrintable(dir));
        return 1;
    }

    // Fitted to the width, the strip is drawn 2.4 times its size: 1920 x 120000.
    const QSize stripFitted(kScreenWidth, 50000 * kScreenWidth / 800);
    const QSize hugeFitted(kScreenWidth, 16000 * kScreenWidth / 12000);
    const QSize screen(kScreenWidth, kScreenHeight);
    const std::vector<Case> cases = {
        { "libvips started, nothing loaded", [](ImageEngine&) { strivela::initImageEngine("strivela_bigpages"); } },
        { "strip, header size", [&](ImageEngine&) { ImageEngine::ReadSize(strip); } },
        { "strip fit width, first screen", [&](ImageEngine& e) { e.LoadRegion(strip, stripFitted, QRect(QPoint(0, 0), screen)); } },
        { "strip fit width, last screen",
          [&](ImageEngine& e) { e.LoadRegion(strip, stripFitted, QRect(QPoint(0, stripFitted.height() - kScreenHeight), screen)); } },
        { "strip 100 %, last screen",
          [&](ImageEngine& e) { e.LoadRegion(strip, QSize(800, 50000), QRect(0, 50000 - kScreenHeight, 800, kScreenHeight)); } },
        { "strip whole page (1080 high)", [&](ImageEngine& e) { e.LoadScaled(strip, 17, kScreenHeight); } },
        { "huge page fit width", [&](ImageEngine& e) { e.LoadScaled(huge, hugeFitted.width(), hugeFitted.height()); } },
        { "huge page whole page (1080 high)", [&](ImageEngine& e) { e.LoadScaled(huge, 810, kScreenHeight); } },
        { "huge page 100 %, middle screen",
          [&](ImageEngine& e) { e.LoadRegion(huge, QSize(12000, 16000), QRect(QPoint(5040, 7460), screen)); } },
        { "huge page 100 %, last screen",
          [&](ImageEngine& e) { e.LoadRegion(huge, QSize(12000, 16000), QRect(QPoint(12000 - 1920, 16000 - 1080), screen)); } },
        { "huge page 50 %, middle screen",
          [&](ImageEngine& e) { e.LoadRegion(huge, QSize(6000, 8000), QRect(QPoint(2040, 3460), screen)); } },
    };
    std::printf("| case                               | picture     |     ms | VmHWM MiB |\n");
    std::printf("|------------------------------------|-------------|--------|-----------|\n");
    for (const Case& c : cases) {
        if (!inChild([&] { runCase(c); }))
            std::printf("| %-34s | crashed |\n", c.name);
    }
    return 0;
}
