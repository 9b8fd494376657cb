// Prints how long the viewer takes to show the first page of a comic and to turn a page,
// and how much memory it holds afterwards. Pages are generated 1800 x 2700 JPEGs.
//
//   QT_QPA_PLATFORM=offscreen build/bench/strivela_bench [pages]
#include "engine/ImageEngine.h"
#include "app/MainWindow.h"
#include "view/PageView.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <vector>

#include <archive.h>
#include <archive_entry.h>

namespace {

// The hue steps by 23 degrees a page and wraps at 360, so pages 0 to 9 get the hues 0 to 207 and
// no two of them encode to the same bytes.
QByteArray makePage(int n)
{
    QImage img(1800, 2700, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(n * 23 % 360, 160, 210));
    QPainter p(&img);
    p.setPen(Qt::black);
    // The slanted lines give the JPEG decoder edges to work on; the last starts at y = 2680 and
    // runs out of the picture, where the painter clips it.
    for (int y = 0; y < 2700; y += 40)
        p.drawLine(0, y, 1800, y + 300);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", 85);
    return bytes;
}

void writeCbz(const QString& path, const std::vector<QByteArray>& pages)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    for (size_t i = 0; i < pages.size(); ++i) {
        archive_entry* e = archive_entry_new();
        // Four digits with leading zeros, page0001.jpg first, keep the order by name equal to the
        // page order up to 9999 pages.
        const QByteArray name = QStringLiteral("page%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')).toUtf8();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size has to be set before the header is written, as the data that follows is held to
        // it.
        archive_entry_set_size(e, pages[i].size());
        archive_write_header(a, e);
        archive_write_data(a, pages[i].constData(), size_t(pages[i].size()));
        archive_entry_free(e);
    }
    // Closing writes the zip's central directory, without which the file is no complete archive.
    archive_write_close(a);
    archive_write_free(a);
}

// Reads the process's high-water mark, which does not fall when memory is freed, so a later
// reading is at least as large as an earlier one. Gives -1 when the figure cannot be read.
long peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[size_t(p * double(values.size() - 1) + 0.5)];
}

} // namespace

int main(int argc, char* argv[])
{
    // Set before anything can start a thread, as a later limit would not remove arenas already
    // made.
    mallopt(M_ARENA_MAX, 2);   // as the viewer itself does
    QApplication app(argc, argv);
    strivela::initImageEngine(argv[0]);
    const int pageCount = argc > 1 ? std::max(2, atoi(argv[1])) : 300;
    QTemporaryDir dir;
    // Has to come before the window is made, so that the user's own settings neither sway the
    // figures nor get changed.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));

    std::vector<QByteArray> distinct;
    for (int i = 0; i < 10; ++i)
        distinct.push_back(makePage(i));
    std::vector<QByteArray> pages;
    // Only ten pictures are encoded; the rest are implicitly shared copies, so 300 pages cost the
    // memory of ten.
    for (int i = 0; i < pageCount; ++i)
        pages.push_back(distinct[size_t(i) % distinct.size()]);
    const QString cbz = dir.filePath("bench.cbz");
    writeCbz(cbz, pages);

    strivela::MainWindow window;
    window.setMessageSink([](QMessageBox::Icon, const QString& text) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    });
    window.resize(1280, 1024);
    window.show();
    QApplication::processEvents();

    // Taken after the pages were generated, so this peak already includes the memory that took.
    const long before = peakRssKiB();
    QElapsedTimer timer;
    timer.start();
    window.LoadArc(cbz, false);
    // No events run between the start and this reading, so work LoadArc leaves to the event loop
    // is not counted.
    const double firstPage = timer.nsecsElapsed() / 1e6;

    std::vector<double> turns;
    for (int i = 0; i < 20; ++i) {
        timer.restart();
        window.pageBox()->setCurrentIndex(window.pageBox()->currentIndex() + 1);
        turns.push_back(timer.nsecsElapsed() / 1e6);
        // A reader looks at the page a while: the smooth drawing and the next decode finish.
        QElapsedTimer reading;
        reading.start();
        while (reading.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    std::printf("pages                      %d (1800x2700 JPEG, CBZ)\n", pageCount);
    std::printf("open to first page         %.1f ms\n", firstPage);
    std::printf("page turn median           %.1f ms\n", percentile(turns, 0.5));
    std::printf("page turn p90              %.1f ms\n", percentile(turns, 0.9));
    std::printf("peak memory before opening %.1f MiB\n", before / 1024.0);
    std::printf("peak memory after 20 turns %.1f MiB\n", peakRssKiB() / 1024.0);
    return 0;
}
