// The soak run: opens and closes every sample comic in turn, in one process and through the
// window's own paths (LoadArc, ShowPic, CloseComix), and prints every so many cycles what the
// process holds. Memory and descriptors must stay flat and no work folder may be left.
//
//   strivela_soak [--cycles N] [--every N] [--fixtures FOLDER] [--timeout SECONDS] [--times]
//                 [--sample TEXT]...
//
// It runs offscreen, in a temporary folder of its own; messages are counted, not shown, and
// password requests are cancelled.
#include "ProcessFigures.h"
#include "SoakSamples.h"

#include "app/MainWindow.h"
#include "engine/ImageEngine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <functional>
#include <langinfo.h>
#include <malloc.h>

namespace {

struct SoakCounts {
    long opened = 0;
    long messages = 0;
    long stuck = 0;   // opens whose unpacking did not end within the timeout
};

void processEventsUntil(const std::function<bool()>& done, int timeoutSeconds, SoakCounts& counts)
{
    const QDeadlineTimer deadline{std::chrono::seconds(timeoutSeconds)};
    while (!done()) {
        if (deadline.hasExpired()) {
            ++counts.stuck;
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

// Opens one sample, waits for its pages, shows its last page and closes it again.
void openShowAndClose(strivela::MainWindow& window, const SoakSample& sample, int timeoutSeconds, SoakCounts& counts)
{
    window.LoadArc(sample.path, sample.folder);
    ++counts.opened;
    processEventsUntil([&window] { return !window.isUnpacking(); }, timeoutSeconds, counts);
    const strivela::ComicState& comic = window.comic();
    const int last = comic.pages.count() - 1;
    if (comic.isOpen() && last > 0 && comic.isPageReady(last)) {
        try {
            window.ShowPic(comic.pageFile(last));
        } catch (const strivela::Error&) {
            ++counts.messages;
        }
    }
    QCoreApplication::processEvents();
    window.CloseComix();
}

void printHeader()
{
    std::printf("%7s %10s %6s %8s %13s %11s %8s %9s %8s\n", "cycle", "RSS MiB", "fds", "threads", "work folders",
                "lock files", "opens", "messages", "seconds");
}

void printRow(long cycle, const ProcessFigures& f, const SoakCounts& counts, double seconds)
{
    std::printf("%7ld %10.1f %6d %8d %13d %11d %8ld %9ld %8.0f\n", cycle, f.residentMiB, f.openDescriptors,
                f.threads, f.workFolders, f.lockFiles, counts.opened, counts.messages, seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    // As the program itself sets up its allocator (see src/main.cpp).
    mallopt(M_ARENA_MAX, 2);
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir temp;
    if (!temp.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");

    QCommandLineParser parser;
    parser.addOption({"cycles", "Cycles to run.", "N", "1000"});
    parser.addOption({"every", "Print every N cycles.", "N", "100"});
    parser.addOption({"fixtures", "The sample files.", "FOLDER", STRIVELA_REAL_FIXTURES});
    parser.addOption({"timeout", "Seconds an open may take.", "SECONDS", "60"});
    parser.addOption({"sample", "Only the samples whose path contains TEXT (repeatable); the made ones always.", "TEXT"});
    parser.addOption({"times", "Print how long each sample takes in the first cycle."});
    parser.addHelpOption();
    parser.process(app);
    const long cycles = parser.value("cycles").toLong();
    const long every = std::max(1L, parser.value("every").toLong());
    const int timeout = parser.value("timeout").toInt();
    const bool showTimes = parser.isSet("times");

    // Settings of its own: the recent list of the user stays as it was.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, temp.filePath("config"));
    QTemporaryDir made;
    QList<SoakSample> samples = SoakSamples::fromFixtures(parser.value("fixtures"));
    const QStringList chosen = parser.values("sample");
    if (!chosen.isEmpty()) {
        samples.erase(std::remove_if(samples.begin(), samples.end(),
                                     [&chosen](const SoakSample& sample) {
                                         return std::none_of(chosen.cbegin(), chosen.cend(), [&sample](const QString& text) {
                                             return sample.path.contains(text);
                                         });
                                     }),
                      samples.end());
    }
    samples += SoakSamples::generated(made.path());
    strivela::initImageEngine(argv[0]);

    SoakCounts counts;
    {
        strivela::MainWindow window;
        window.setMessageSink([&counts](QMessageBox::Icon, const QString&) { ++counts.messages; });
        window.setPasswordAsker([](const QString&) { return QString(); });
        window.resize(1000, 800);
        window.show();
        QCoreApplication::processEvents();
        std::printf("%lld samples, %ld cycles, temporary folder %s\n", static_cast<long long>(samples.size()), cycles,
                    qPrintable(temp.path()));
        printHeader();
        printRow(0, ProcessFigures::now(temp.path()), counts, 0);
        QElapsedTimer clock;
        clock.start();
        for (long cycle = 1; cycle <= cycles; ++cycle) {
            for (const SoakSample& sample : samples) {
                QElapsedTimer one;
                one.start();
                openShowAndClose(window, sample, timeout, counts);
                if (cycle == 1 && showTimes)
                    std::printf("%8lld ms  %s\n", static_cast<long long>(one.elapsed()), qPrintable(sample.path));
            }
            if (cycle % every == 0 || cycle == 1)
                printRow(cycle, ProcessFigures::now(temp.path()), counts, clock.elapsed() / 1000.0);
        }
    }
    const ProcessFigures end = ProcessFigures::now(temp.path());
    std::printf("after the window closed: %d work folders, %d lock files; %ld opens did not end in time\n",
                end.workFolders, end.lockFiles, counts.stuck);
    return end.workFolders == 0 && counts.stuck == 0 ? 0 : 1;
}
