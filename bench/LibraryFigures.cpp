// strivela_library_bench --comics N [--keep DIR]: makes a library of N small CBZ comics (three
// JPEG pages each, a tenth with a ComicInfo.xml) in a temporary folder, or in DIR and kept,
// and drives the real window offscreen: the first scan, a rescan with nothing changed, Ctrl+L
// in a window started afresh until the first screen of covers is drawn (covers cached by an
// earlier showing), and the longest stall of the window's thread while scanning, scrolling the
// whole grid and searching. The last line holds the figures.

#include "app/MainWindow.h"
#include "library/Library.h"
#include "shelf/ShelfCovers.h"
#include "shelf/ShelfPage.h"
#include "shelf/ShelfView.h"

#include "BenchFigures.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using strivela::bench::StallMeter;

using strivela::Library;
using strivela::MainWindow;

// Tests done() before the first round of events, so a condition that already holds costs no wait.
// Each round handles events for about 5 ms at most before asking again. Returns false once
// timeoutMs has passed with done() still false.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 600000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Keeps the event loop running for the whole time, unlike runUntil, which leaves as soon as its
// condition holds. A plain sleep would leave timers and paints unhandled.
void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

QByteArray jpeg(const QColor& colour, const QString& text)
{
    QImage image(400, 600, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(64);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    // The painter has to let go of the image before it is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 75);
    return bytes;
}

// Writes the members in the order given and returns false at the first one that fails. The smart
// pointers free the archive and the entry on the early returns as well.
bool writeCbz(const QString& path, const QList<QPair<QByteArray, QByteArray>>& members)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
    archive_write_set_format_zip(a.get());
    // The JPEG pages are already compressed, so they are stored as they are.
    archive_write_set_options(a.get(), "zip:compression=store");
    if (archive_write_open_filename(a.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    for (const auto& [name, data] : members) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(e.get(), name.constData());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        // The size belongs to the entry's header, so it is set before the header is written. A
        // write that takes fewer bytes than this counts as a failure below.
        archive_entry_set_size(e.get(), data.size());
        if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK
            || archive_write_data(a.get(), data.constData(), size_t(data.size())) != data.size())
            return false;
    }
    // A zip's central directory is written on closing. Closing here rather than leaving it to the
    // deleter lets a failure at that point reach the caller.
    return archive_write_close(a.get()) == ARCHIVE_OK;
}

// Puts a hundred comics in a folder: n = 250 goes to shelf002 as number 251. Stops at the first
// comic that cannot be written.
bool makeLibrary(const QString& folder, int comics)
{
    // Encoded once and shared by all comics as their second and third page; only the first page
    // differs from comic to comic.
    const QByteArray inner = jpeg(Qt::darkGray, QStringLiteral("…"));
    for (int n = 0; n < comics; ++n) {
        const QString dir = folder + QStringLiteral("/shelf%1").arg(n / 100, 3, 10, QLatin1Char('0'));
        QDir().mkpath(dir);
        // Neighbours lie 37 degrees of hue apart. As 37 and 360 share no factor, a hue comes back
        // only after 360 comics.
        const QColor colour = QColor::fromHsv((n * 37) % 360, 160, 170);
        QList<QPair<QByteArray, QByteArray>> members{
            {"p01.jpg", jpeg(colour, QString::number(n + 1))}, {"p02.jpg", inner}, {"p03.jpg", inner}};
        QString name = QStringLiteral("/Комикс %1.cbz").arg(n + 1);
        // Ten numbered comics make a series: n = 250 becomes number 6 of series 3, from 250 / 100
        // + 1 and 50 / 10 + 1.
        if (n % 10 == 0) {
            members.push_back({"ComicInfo.xml", QStringLiteral("<?xml version=\"1.0\"?><ComicInfo><Series>Серия %1</Series>"
                                                               "<Number>%2</Number></ComicInfo>")
                                                    .arg(n / 100 + 1)
                                                    .arg(n % 100 / 10 + 1)
                                                    .toUtf8()});
        }
        if (!writeCbz(dir + name, members))
            return false;
    }
    return true;
}

// Whole MiB, rounded down. Where the peak is unknown, -1 / 1024 gives 0.
qint64 peakMiB()
{
    return strivela::bench::peakMemoryKiB() / 1024;
}

// Every item on screen has its cover (or its broken mark).
bool screenCovered(strivela::ShelfPage& shelf, strivela::ShelfCovers& covers)
{
    strivela::ShelfView* view = shelf.view();
    const int top = view->verticalScrollBar()->value();
    const auto [first, last] = view->grid().itemsMeeting(top, top + view->viewport()->height());
    // An empty range is not a covered screen; otherwise a wait could end before the grid has any
    // items.
    if (last < first)
        return false;
    for (int item = first; item <= last; ++item) {
        const QString path = view->pathAt(item);
        // A comic with a recorded problem counts as done, since waiting for its cover could last
        // until the timeout.
        if (covers.cover(path).isNull() && covers.problem(path).isEmpty())
            return false;
    }
    return true;
}

std::unique_ptr<MainWindow> openWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->setMessageSink([](QMessageBox::Icon, const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    window->resize(1280, 800);
    window->show();
    return window;
}

} // namespace

int main(int argc, char* argv[])
{
    // The platform is chosen when QApplication is constructed, so this comes first. A value set by
    // the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int comics = 1000;
    QString keep;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--comics") == 0)
            comics = QByteArray(argv[++i]).toInt();
        else if (qstrcmp(argv[i], "--keep") == 0)
            keep = QString::fromLocal8Bit(argv[++i]);
    }
    // Text that is not a number becomes 0 in toInt and is turned away here too.
    if (comics <= 0) {
        std::fprintf(stderr, "Использование: strivela_library_bench --comics N [--keep ПАПКА]\n");
        return 2;
    }
    // Removed with its contents when main returns, after the window declared below it is gone.
    // Comics written to the --keep folder stay.
    QTemporaryDir temporary;
    const QString base = keep.isEmpty() ? temporary.path() : keep;
    // The window's data, cache and state folders are the benchmark's own.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
        qputenv(name, QFile::encodeName(base + QLatin1Char('/') + QString::fromLatin1(name).toLower()));
    QApplication app(argc, argv);
    const QString folder = base + QStringLiteral("/comics");
    std::fprintf(stderr, "making %d comics in %s\n", comics, qPrintable(folder));
    if (!makeLibrary(folder, comics)) {
        std::fprintf(stderr, "could not write the comics\n");
        return 1;
    }
    StallMeter meter;
    double stall = 0;
    QElapsedTimer clock;

    std::unique_ptr<MainWindow> window = openWindow();
    std::shared_ptr<Library> library = window->views().library();
    if (!library)
        return 1;
    bool finished = false;
    QObject::connect(library.get(), &Library::scanFinished, [&finished] { finished = true; });
    settle(300);
    meter.reset();
    clock.start();
    window->openLibrary(folder);
    runUntil([&] { return finished; });
    const qint64 scanMs = clock.elapsed();
    // Read before the rescan and the making of covers, so this part of the figure belongs to the
    // first scan alone.
    stall = std::max(stall, meter.longestMs());

    // Still true from the first scan; without clearing it the next wait would end at once.
    finished = false;
    clock.restart();
    library->rescan();
    runUntil([&] { return finished; });
    const qint64 rescanMs = clock.elapsed();

    // Covers made once for the first screen, so that the next showing finds them cached.
    strivela::ShelfPage* shelf = window->views().shelf();
    auto* covers = shelf->findChild<strivela::ShelfCovers*>();
    shelf->arrangeNow();
    runUntil([&] { return screenCovered(*shelf, *covers); });
    // The local shared pointer would keep the library alive after its window, so both are released
    // before the second window opens.
    window.reset();
    library.reset();

    window = openWindow();
    // The earlier shelf and covers pointers went with the first window and must be fetched again.
    shelf = window->views().shelf();
    covers = shelf->findChild<strivela::ShelfCovers*>();
    // Waiting for the model to hold every comic keeps the loading of the list out of the time to
    // show the covers.
    runUntil([&] { return shelf->model().size() == comics; });
    settle(200);
    clock.restart();
    window->switchLibrary();
    runUntil([&] { return screenCovered(*shelf, *covers); });
    // The frame that shows them.
    shelf->view()->viewport()->repaint();
    const qint64 shownMs = clock.elapsed();

    // Scrolling the whole grid a screen a frame, then searching as one types.
    meter.reset();
    QScrollBar* bar = shelf->view()->verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        // The scroll bar clamps the value to its maximum, so the last step may be shorter and the
        // loop ends.
        bar->setValue(bar->value() + bar->pageStep());
        settle(16);
    }
    runUntil([&] { return screenCovered(*shelf, *covers); });
    // The peak of the whole process up to here, the making of the comics included and the searches
    // below left out.
    const qint64 peak = peakMiB();
    for (const QString& text : {QStringLiteral("С"), QStringLiteral("Се"), QStringLiteral("Сер"), QStringLiteral("Серия 1"),
                                QStringLiteral("7"), QString()}) {
        shelf->searchField()->setText(text);
        settle(50);
    }
    stall = std::max(stall, meter.longestMs());
    std::printf("library %d comics: scan %lld ms, rescan %lld ms, shown %lld ms, stall %.1f ms, peak %lld MiB\n", comics,
                scanMs, rescanMs, shownMs, stall, peak);
    return 0;
}
