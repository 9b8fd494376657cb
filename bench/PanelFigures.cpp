// Runs the panel detector over generated pages of many layouts and over the pages of a real
// golden-age comic whose panels were marked by hand, and prints how many true panels it finds
// (recall), how many of its panels are true (precision), on how many pages the reading order
// is exactly right, and how long a page takes.
//
//   strivela_panels_bench [--real FOLDER] [--draw FOLDER] [--list]
//
// FOLDER for --real holds Science_Comics_001_1946_Ace.cbz (by default the shared real
// fixtures); --draw writes each page with its true panels (green) and the found ones (red);
// --list prints the panels found on each page as [x, y, w, h].

#include "panels/PanelDetector.h"

#include "support/PanelPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using strivela::PanelDetector;

namespace {

// A page with the panels it should give. The truth is in image pixels and in reading order,
// because inOrder compares it with the found panels place by place.
struct BenchPage {
    QString name;
    QImage image;
    QVector<QRect> truth;
    PanelDetector::Order order = PanelDetector::Order::LeftToRight;
};

// Plain sums over pages, divided only in print. Recall is truthFound over truePanels and precision
// is foundTrue over foundPanels, so a page with many panels weighs more than a splash.
struct Totals {
    int pages = 0;
    int truePanels = 0;
    int truthFound = 0;
    int foundPanels = 0;
    int foundTrue = 0;
    int pagesInOrder = 0;
    QVector<double> times;
};

// Shared area over joint area, from 0 for rectangles apart to 1 for equal ones. Two 100x100
// squares 10 pixels apart sideways share 9000 of 11000, about 0.82, and pass the 0.8 used below;
// at 12 pixels it is 8800 of 11200, about 0.79, and they do not. Two empty rectangles give 0
// instead of a division by zero.
double iou(const QRect& a, const QRect& b)
{
    const QRect shared = a.intersected(b);
    const double common = double(shared.width()) * shared.height();
    const double all = double(a.width()) * a.height() + double(b.width()) * b.height() - common;
    return all > 0 ? common / all : 0.0;
}

// Counts the wanted panels that have a close match among those offered. The match is not used up,
// so the result depends on which list comes first; add calls it both ways, once for recall and
// once for precision.
int matchedCount(const QVector<QRect>& wanted, const QVector<QRect>& offered)
{
    int matched = 0;
    for (const QRect& w : wanted) {
        if (std::any_of(offered.begin(), offered.end(), [&](const QRect& o) { return iou(w, o) >= 0.8; }))
            ++matched;
    }
    return matched;
}

// Stricter than matchedCount: the lists must be equally long and agree at each place. One extra
// panel or two swapped ones fail the whole page, while two empty lists pass.
bool inOrder(const QVector<QRect>& truth, const QVector<QRect>& found)
{
    if (truth.size() != found.size())
        return false;
    for (int i = 0; i < truth.size(); ++i) {
        if (iou(truth[i], found[i]) < 0.8)
            return false;
    }
    return true;
}

QVector<BenchPage> generatedPages()
{
    using namespace fixtures;
    struct Kind {
        const char* name;
        PanelLayout layout;
        PanelPageStyle style;
        QSize size;
    };
    // Each style starts from the defaults and changes only the fields named here, so a change to
    // the defaults reaches these pages as well.
    PanelPageStyle plain;
    PanelPageStyle frameless;
    frameless.frames = false;
    PanelPageStyle black;
    black.paper = QColor(12, 12, 12);
    black.frames = false;
    PanelPageStyle blue;
    blue.paper = QColor(150, 200, 235);
    PanelPageStyle balloons;
    balloons.balloonsOverGutters = true;
    PanelPageStyle aged;
    aged.paper = QColor(236, 222, 180);
    aged.speckles = true;
    aged.frameWidth = 2;
    PanelPageStyle splash;
    splash.fullBleed = true;
    const QSize modern(1988, 3056);
    const QSize scan(1200, 1800);
    const QSize small(800, 1200);
    // Each row gives two pages, the layout as drawn and its mirror image, so these 26 rows make 52
    // pages.
    const QVector<Kind> kinds = {
        {"grid 3x3", gridLayout(3, 3), plain, scan},
        {"grid 2x3", gridLayout(2, 3), plain, modern},
        {"grid 2x2", gridLayout(2, 2), aged, small},
        {"rows 1-2-3-2", rowsLayout({1, 2, 3, 2}), plain, scan},
        {"rows 2-1-2", rowsLayout({2, 1, 2}), aged, scan},
        {"rows 3-3-3-3", rowsLayout({3, 3, 3, 3}), aged, small},
        {"tall left, stack of 3", tallBesideStack(3, true), plain, scan},
        {"tall right, stack of 2", tallBesideStack(2, false), plain, modern},
        {"mixed", mixedLayout(), plain, scan},
        {"mixed, aged", mixedLayout(), aged, small},
        {"frameless rows 2-2-1", rowsLayout({2, 2, 1}), frameless, scan},
        {"frameless tall beside stack", tallBesideStack(3, true, 0.35), frameless, modern},
        {"black gutters, grid 2x3", gridLayout(2, 3), black, scan},
        {"black gutters, mixed", mixedLayout(), black, modern},
        {"blue gutters, rows 1-2-2", rowsLayout({1, 2, 2}), blue, scan},
        {"blue gutters, tall beside stack", tallBesideStack(3, false), blue, small},
        {"balloons, grid 2x3", gridLayout(2, 3), balloons, scan},
        {"balloons, rows 2-3-2", rowsLayout({2, 3, 2}), balloons, modern},
        {"balloons, mixed", mixedLayout(), balloons, small},
        {"staggered rows", staggeredRowsLayout(), plain, scan},
        {"staggered rows, aged", staggeredRowsLayout(), aged, small},
        {"tall between lined-up stacks", tallBetweenStacks(), plain, modern},
        {"frameless tall between stacks", tallBetweenStacks(0.26), frameless, scan},
        {"splash", {}, splash, scan},
        {"splash, modern", {}, splash, modern},
        {"one panel in margins", gridLayout(1, 1), plain, scan},
    };
    QVector<BenchPage> pages;
    quint32 seed = 11;
    for (const Kind& kind : kinds) {
        PanelPageStyle style = kind.style;
        // Seeds count up from 11 in table order, so every run hands a kind the same seed. A row
        // inserted in the middle shifts the seeds of all rows after it, and their figures may then
        // differ from earlier runs.
        style.seed = seed++;
        const PanelPage page = drawPanelPage(QString::fromLatin1(kind.name), kind.size, kind.layout, style);
        pages.append({page.name, page.image, page.panels});
        const PanelPage manga = mirroredPage(page);
        // The mirrored page is read from right to left; the page before it keeps the default order
        // of BenchPage.
        pages.append({manga.name, manga.image, manga.panels, PanelDetector::Order::RightToLeft});
    }
    return pages;
}

using ArchiveReader = std::unique_ptr<archive, decltype(&archive_read_free)>;

// Returns the pages that have marks, in the order of the archive. If the marks or the archive
// cannot be opened, it says so on stderr and returns an empty list; main then still prints the
// generated figures, with zeros for the real pages.
QVector<BenchPage> realPages(const QString& archivePath, const QString& marksPath)
{
    QFile marksFile(marksPath);
    if (!marksFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no panel marks at %s\n", qPrintable(marksPath));
        return {};
    }
    // Under "pages" each key is a member's name in the archive and each value a list of [x, y, w,
    // h]. The names must match exactly, any folder part included.
    const QJsonObject marks = QJsonDocument::fromJson(marksFile.readAll()).object().value("pages").toObject();
    ArchiveReader reader(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 1 << 16) != ARCHIVE_OK) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(archivePath));
        return {};
    }
    QVector<BenchPage> pages;
    archive_entry* entry = nullptr;
    // Any status but ARCHIVE_OK ends the loop, the end of the archive as well as a damaged or
    // merely warned-about entry.
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        const QString name = QString::fromUtf8(archive_entry_pathname(entry));
        QByteArray data(int(archive_entry_size(entry)), Qt::Uninitialized);
        // Members without marks and members that give fewer bytes than their header promised are
        // left out and do not count as pages.
        if (archive_read_data(reader.get(), data.data(), size_t(data.size())) != data.size() || !marks.contains(name))
            continue;
        BenchPage page{name, QImage::fromData(data), {}};
        // Scans may decode to other formats, such as greyscale. Converting here hands them all
        // over in one format and keeps the conversion out of the measured time.
        page.image = page.image.convertToFormat(QImage::Format_RGB32);
        for (const QJsonValue& rect : marks.value(name).toArray()) {
            const QJsonArray r = rect.toArray();
            page.truth.append(QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()));
        }
        pages.append(page);
    }
    return pages;
}

// Takes the shortest of three runs, as other load on the machine can only lengthen one. The panels
// handed back are those of the last run.
double timedDetect(const BenchPage& page, QVector<QRect>& found)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer clock;
        clock.start();
        found = PanelDetector::detect(page.image, page.order);
        best = std::min(best, double(clock.nsecsElapsed()) / 1e6);
    }
    return best;
}

void draw(const BenchPage& page, const QVector<QRect>& found, const QString& folder, int index)
{
    // Painting goes to a copy, so the page itself stays unmarked.
    QImage picture = page.image.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&picture);
    // Line width and lettering follow the picture's width: 1200 pixels give a pen of 4 and numbers
    // 48 high. The lower limits keep both readable on small pages.
    const int pen = qMax(2, picture.width() / 300);
    QFont font;
    font.setPixelSize(qMax(12, picture.width() / 25));
    painter.setFont(font);
    auto outline = [&](const QVector<QRect>& rects, QColor colour, int inset) {
        for (int i = 0; i < rects.size(); ++i) {
            painter.setPen(QPen(colour, pen));
            painter.drawRect(rects[i].adjusted(inset, inset, -inset, -inset));
            painter.drawText(rects[i].adjusted(inset + 4, inset, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(i + 1));
        }
    };
    // The true panels are drawn two pen widths inwards, so that an exact hit shows as a green
    // frame inside a red one and not as one hiding the other.
    outline(page.truth, QColor(0, 200, 0), pen * 2);
    outline(found, QColor(230, 0, 0), 0);
    painter.end();
    picture.save(QStringLiteral("%1/%2.jpg").arg(folder).arg(index, 3, 10, QLatin1Char('0')));
}

// Prints the numbers in the order realPages reads them from the marks, x and y before width and
// height.
void list(const BenchPage& page, const QVector<QRect>& found)
{
    QStringList rects;
    for (const QRect& r : found)
        rects << QStringLiteral("[%1, %2, %3, %4]").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    std::printf("  \"%s\": [%s]\n", qPrintable(page.name), qPrintable(rects.join(QStringLiteral(", "))));
}

// Adds one page to the sums and names it on stdout when its order is not exactly right, which
// includes pages with missing or surplus panels.
void add(Totals& totals, const BenchPage& page, const QVector<QRect>& found, double ms)
{
    ++totals.pages;
    totals.truePanels += page.truth.size();
    totals.truthFound += matchedCount(page.truth, found);
    totals.foundPanels += found.size();
    // The lists change places here: this asks how many found panels are true, the count above how
    // many true panels were found.
    totals.foundTrue += matchedCount(found, page.truth);
    const bool ordered = inOrder(page.truth, found);
    totals.pagesInOrder += ordered ? 1 : 0;
    totals.times.append(ms);
    if (!ordered)
        std::printf("  off: %s (%d true, %d found)\n", qPrintable(page.name), int(page.truth.size()), int(found.size()));
}

// Takes the totals by value, so sorting the times leaves the caller's list alone.
void print(const char* label, Totals totals)
{
    std::sort(totals.times.begin(), totals.times.end());
    // The middle time, or the upper of the two middle ones for an even count: with 52 pages, the
    // 27th shortest.
    const double median = totals.times.isEmpty() ? 0 : totals.times[totals.times.size() / 2];
    const double longest = totals.times.isEmpty() ? 0 : totals.times.last();
    // The divisors are at least 1, so totals without pages or panels print as 0.000.
    std::printf("%s: %d pages, recall %.3f, precision %.3f, order %.3f, median %.1f ms, max %.1f ms\n", label,
                totals.pages, double(totals.truthFound) / qMax(1, totals.truePanels),
                double(totals.foundTrue) / qMax(1, totals.foundPanels), double(totals.pagesInOrder) / qMax(1, totals.pages),
                median, longest);
}

struct Outputs {
    QString drawFolder;
    bool list = false;
};

// Detects, scores and, where asked, draws and lists each page in turn. The index belongs to the
// caller and goes on from one call to the next: 52 generated pages take 000.jpg to 051.jpg, and
// the real ones follow from 052.jpg without overwriting them.
Totals run(const QVector<BenchPage>& pages, const Outputs& outputs, int& index)
{
    Totals totals;
    for (const BenchPage& page : pages) {
        QVector<QRect> found;
        const double ms = timedDetect(page, found);
        add(totals, page, found, ms);
        if (!outputs.drawFolder.isEmpty())
            draw(page, found, outputs.drawFolder, index);
        if (outputs.list)
            list(page, found);
        ++index;
    }
    return totals;
}

// Joins the separate times and not the two medians, so the joint median is taken over all the
// pages.
Totals joined(const Totals& a, const Totals& b)
{
    Totals all = a;
    all.pages += b.pages;
    all.truePanels += b.truePanels;
    all.truthFound += b.truthFound;
    all.foundPanels += b.foundPanels;
    all.foundTrue += b.foundTrue;
    all.pagesInOrder += b.pagesInOrder;
    all.times += b.times;
    return all;
}

} // namespace

int main(int argc, char* argv[])
{
    // Fonts for the generated pages' numbers; no window is opened.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString realFolder = QStringLiteral(STRIVELA_REAL_FIXTURES "/comics");
    Outputs outputs;
    const QStringList arguments = app.arguments();
    // An option that lacks its folder, like an unknown one, is passed over without a message and
    // the default stays.
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--real") && i + 1 < arguments.size())
            realFolder = arguments[++i];
        else if (arguments[i] == QLatin1String("--draw") && i + 1 < arguments.size())
            outputs.drawFolder = arguments[++i];
        else if (arguments[i] == QLatin1String("--list"))
            outputs.list = true;
    }
    if (!outputs.drawFolder.isEmpty())
        QDir().mkpath(outputs.drawFolder);
    int index = 0;
    const Totals generated = run(generatedPages(), outputs, index);
    print("generated", generated);
    const Totals real = run(realPages(realFolder + QStringLiteral("/Science_Comics_001_1946_Ace.cbz"),
                                      QStringLiteral(STRIVELA_PANEL_MARKS)),
                            outputs, index);
    print("marked by hand", real);
    print("panels", joined(generated, real));
    return 0;
}
