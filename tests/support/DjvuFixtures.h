#pragma once

// DjVu books made at test time with DjVuLibre's own tools (cjb2, c44, djvm).

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace fixtures {

inline bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A bilevel page marked by a block whose place follows its number, so that pages differ.
inline QString makeBilevelPage(const QDir& dir, int number, int dpi = 300)
{
    // Drawn in colour and then made bilevel: a painter cannot draw on a one-bit picture.
    QImage page(850, 1100, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    painter.fillRect(40 + (number % 14) * 50, 100 + (number / 14) * 50, 40, 40, Qt::black);
    painter.drawRect(20, 20, 800, 1050);
    painter.end();
    const QString pbm = dir.filePath(QStringLiteral("p%1.pbm").arg(number));
    const QString djvu = dir.filePath(QStringLiteral("p%1.djvu").arg(number));
    if (!page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(pbm, "PBM") || !runTool(QStringLiteral("cjb2"), {QStringLiteral("-dpi"), QString::number(dpi), pbm, djvu}))
        return {};
    return djvu;
}

// A 300-dpi page of text (US Letter, 2550 x 3300): lines of 11-point words, as a scanned book
// page holds, made bilevel and coded by cjb2.
inline QString makeTextPage(const QDir& dir, int number)
{
    QImage page(2550, 3300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(46);
    painter.setFont(font);
    const QStringList words = QStringLiteral("the of and to in a is that for it as was with be by on not he this are "
                                             "river winter letter garden morning window library history question")
                                  .split(QLatin1Char(' '));
    quint32 seed = 2654435761u * quint32(number);
    for (int line = 0; line < 48; ++line) {
        QString text;
        while (text.size() < 80) {
            seed = seed * 1103515245u + 12345u;
            text += words.at(int((seed >> 16) % quint32(words.size()))) + QLatin1Char(' ');
        }
        painter.drawText(220, 280 + line * 58, text);
    }
    painter.end();
    const QString pbm = dir.filePath(QStringLiteral("text%1.pbm").arg(number));
    const QString djvu = dir.filePath(QStringLiteral("text%1.djvu").arg(number));
    if (!page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(pbm, "PBM") ||
        !runTool(QStringLiteral("cjb2"), {QStringLiteral("-dpi"), QStringLiteral("300"), pbm, djvu}))
        return {};
    return djvu;
}

// A colour (or grey) photo page through the wavelet coder.
inline QString makePhotoPage(const QDir& dir, const QString& name, bool colour, int dpi = 100)
{
    QImage page(300, 200, QImage::Format_RGB888);
    page.fill(colour ? QColor(200, 40, 40) : QColor(120, 120, 120));
    QPainter painter(&page);
    painter.fillRect(50, 50, 100, 100, colour ? QColor(20, 40, 220) : QColor(30, 30, 30));
    painter.end();
    const QString picture = dir.filePath(name + (colour ? QStringLiteral(".ppm") : QStringLiteral(".pgm")));
    const QString djvu = dir.filePath(name + QStringLiteral(".djvu"));
    const QImage saved = colour ? page : page.convertToFormat(QImage::Format_Grayscale8);
    if (!saved.save(picture, colour ? "PPM" : "PGM") ||
        !runTool(QStringLiteral("c44"), {QStringLiteral("-dpi"), QString::number(dpi), picture, djvu}))
        return {};
    return djvu;
}

// Bundles single pages into one book; empty when a tool failed.
inline QString bundleBook(const QDir& dir, const QString& name, const QStringList& pages)
{
    if (pages.contains(QString()))
        return {};
    const QString book = dir.filePath(name);
    return runTool(QStringLiteral("djvm"), QStringList{QStringLiteral("-c"), book} + pages) ? book : QString();
}

inline QString makeBilevelBook(const QDir& dir, const QString& name, int pageCount, int dpi = 300)
{
    QStringList pages;
    for (int n = 1; n <= pageCount; ++n)
        pages << makeBilevelPage(dir, n, dpi);
    return bundleBook(dir, name, pages);
}

} // namespace fixtures
