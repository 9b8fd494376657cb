#include "engine/LightReader.h"

#include "common/ByteOrder.h"
#include "engine/FormatProbe.h"
#include "engine/JpegRows.h"
#include "engine/LeftToLibrary.h"
#include "engine/LightPicture.h"
#include "engine/TruncationCheck.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace strivela {

namespace {

using Kind = FormatProbe::Kind;

struct PlainPage {
    Kind kind = Kind::Unknown;
    QSize size;
};

// The front of every reading: a JPEG or PNG the light reader takes, checked as the library
// checks it (whole: to be decoded at its own size).
std::optional<PlainPage> plainPage(const QString& path, bool whole, bool truncation = true)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(FormatProbe::HeadSize);
    file.close();
    const Kind kind = FormatProbe::sniff(head);
    if (kind != Kind::Jpeg && kind != Kind::Png)
        return std::nullopt;
    FormatProbe::checkHeadSize(kind, head, whole);
    if (truncation && TruncationCheck::isCutShort(kind, path))
        throw FormatProbe::cutShort();
    PlainPage page{kind, QSize()};
    if (kind == Kind::Jpeg) {
        try {
            const JpegRows::Header header = JpegRows::readHeader(path);
            if (!header.plain)
                return std::nullopt;
            page.size = header.size;
        } catch (const LeftToLibrary&) {
            return std::nullopt;
        }
    } else {
        // IHDR: width, height, then the bits a sample; 16-bit samples are the library's to
        // bring down to 8.
        if (head.size() < 25 || quint8(head[24]) > 8)
            return std::nullopt;
        page.size = QSize(int(be32(head, 16)), int(be32(head, 20)));
        if (qint64(page.size.width()) * page.size.height() > LightReader::LargestPng)
            return std::nullopt;
    }
    if (whole)
        FormatProbe::checkWholeSize(page.size.width(), page.size.height());
    else
        FormatProbe::checkDeclaredSize(page.size.width(), page.size.height());
    return page;
}

bool isDrawable(QSize size)
{
    return size.width() >= 1 && size.height() >= 1 && size.width() <= FormatProbe::MaxSide
        && size.height() <= FormatProbe::MaxSide && qint64(size.width()) * size.height() <= FormatProbe::MaxWholePixels;
}

// What the decoder's scaling leaves to be held whole before a smooth reduction.
bool holdsTooMuch(const PlainPage& page, QSize size)
{
    if (page.kind != Kind::Jpeg)
        return false;
    const double scale = std::max(double(size.width()) / page.size.width(), double(size.height()) / page.size.height());
    const int eighths = std::clamp(int(std::ceil(scale * 8 - 1e-9)), 1, 8);
    const QSize held = JpegRows::scaledSize(page.size, eighths);
    return qint64(held.width()) * held.height() > LightReader::LargestHeld;
}

std::optional<LoadedPicture> drawn(const PlainPage& page, const QString& path, QSize size)
{
    if (holdsTooMuch(page, size))
        return std::nullopt;
    const LightPicture::File file{path, page.kind, page.size, PictureLoading::Streamed};
    try {
        QImage pixels = LightPicture::drawSmoothly(file, QRect(QPoint(0, 0), page.size), size.width(), size.height(), true, {});
        return LoadedPicture{std::make_unique<LightPicture>(std::move(pixels)), page.size.width(), page.size.height()};
    } catch (const LeftToLibrary&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<LoadedPicture> LightReader::loadFile(const QString& path, PictureLoading loading)
{
    const std::optional<PlainPage> page = plainPage(path, true);
    if (!page)
        return std::nullopt;
    auto picture = std::make_unique<LightPicture>(LightPicture::File{path, page->kind, page->size, loading});
    if (loading == PictureLoading::InMemory) {
        try {
            picture->computeInMemory();
        } catch (const LeftToLibrary&) {
            return std::nullopt;
        }
    }
    return LoadedPicture{std::move(picture), page->size.width(), page->size.height()};
}

std::optional<LoadedPicture> LightReader::loadScaled(const QString& path, QSize size)
{
    if (!isDrawable(size))
        return std::nullopt;
    const std::optional<PlainPage> page = plainPage(path, false);
    return page ? drawn(*page, path, size) : std::nullopt;
}

std::optional<LoadedPicture> LightReader::loadThumbnail(const QString& path, QSize box)
{
    const std::optional<PlainPage> page = plainPage(path, false);
    return page ? drawn(*page, path, thumbnailSize(page->size, box)) : std::nullopt;
}

std::optional<QSize> LightReader::readSize(const QString& path)
{
    // A header is all a size needs: a file cut short is found when it is drawn.
    const std::optional<PlainPage> page = plainPage(path, false, false);
    return page ? std::optional<QSize>(page->size) : std::nullopt;
}

QSize LightReader::thumbnailSize(QSize size, QSize box)
{
    // The library's rule: one shrink for both sides, the one that fits the page in the box,
    // never below 1, each side then rounded.
    const double shrink = std::max({double(size.width()) / box.width(), double(size.height()) / box.height(), 1.0});
    return QSize(std::max(1, int(std::lround(size.width() / shrink))), std::max(1, int(std::lround(size.height() / shrink))));
}

} // namespace strivela
