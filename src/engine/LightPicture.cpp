/*
 * Draws, crops and decodes a page held either as a file not yet decoded or as pixels in memory;
 * whether m_pixels is null tells the two states apart. For a file, cropping only moves m_kept, and
 * decoding waits until pixels are asked for. Smooth drawing of a JPEG pulls rows from JpegRows,
 * straight through NearSizeScaler when the sizes are close and otherwise by way of a full image
 * and Qt's scaler. A failed allocation becomes an Error, a file the decoder refuses becomes
 * LeftToLibrary, and a drawing stopped by the caller comes back as a null image.
 */
#include "engine/LightPicture.h"

#include "common/Error.h"
#include "engine/EngineErrors.h"
#include "engine/JpegRows.h"
#include "engine/LeftToLibrary.h"
#include "engine/NearSizeScaler.h"
#include "engine/PictureMemory.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace strivela {

namespace {

Error noMemory()
{
    return Error(EngineErrors::Decode, QStringLiteral("Не хватает памяти для изображения."));
}

// Qt reports a failed allocation by returning a null image, not by throwing, so results pass
// through here before their scan lines are written or read.
QImage checked(QImage picture)
{
    if (picture.isNull())
        throw noMemory();
    return picture;
}

// The rows of area (in rows' own coordinates), packed RGB.
QImage readRows(JpegRows& rows, const QRect& area)
{
    QImage out = checked(PictureMemory::newImage(area.width(), area.height(), QImage::Format_RGB888));
    const size_t offset = size_t(area.left()) * 3;
    const size_t bytes = size_t(area.width()) * 3;
    // Rows are asked for in rising order, as JpegRows demands, and copied at once because the next
    // call invalidates the pointer.
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(out.scanLine(y), rows.row(area.top() + y) + offset, bytes);
    return out;
}

QImage streamed(JpegRows& rows, const QRect& area, int width, int height, const std::function<bool()>& stop)
{
    const size_t offset = size_t(area.left()) * 3;
    const auto rowAt = [&rows, &area, offset](int y) { return rows.row(area.top() + y) + offset; };
    QImage out = NearSizeScaler::resample(area.width(), area.height(), rowAt, width, height, stop);
    // A null result means either no memory or a stop, so stop() is asked again: if it now says
    // yes, the null image is passed on as a cancelled drawing.
    if (out.isNull() && !(stop && stop()))
        throw noMemory();
    return out;
}

// The decoder's scaling, in eighths, that gives at least width x height from a page of size.
int eighthsFor(QSize size, int width, int height)
{
    // The larger ratio decides, so neither side falls short. A 1000 x 1500 page drawn at 300 x 400
    // gives max(0.3, 0.267) * 8 = 2.4, hence 3 eighths. Subtracting 1e-9 keeps rounding noise from
    // pushing an exact 3 up to 4, and the clamp leaves any enlarging to the later steps.
    const double scale = std::max(double(width) / size.width(), double(height) / size.height());
    return std::clamp(int(std::ceil(scale * 8 - 1e-9)), 1, 8);
}

QImage drawJpeg(const LightPicture::File& file, const QRect& kept, int width, int height, bool decoderScales,
                const std::function<bool()>& stop)
{
    const bool whole = kept == QRect(QPoint(0, 0), file.size);
    // A trimmed page is read at its own scale, so that the trim falls where it was found.
    const int eighths = whole && decoderScales ? eighthsFor(file.size, width, height) : 8;
    JpegRows rows(file.path, eighths);
    // kept is in full-size coordinates, so it fits the rows only at 8 eighths; a whole page takes
    // the size the decoder really delivers.
    const QRect area = whole ? QRect(QPoint(0, 0), rows.size()) : kept;
    if (area.size() == QSize(width, height))
        return readRows(rows, area);
    // Near its final size the picture is resampled row by row, without holding the decoded source;
    // a stronger reduction needs that source whole.
    if (NearSizeScaler::handles(area.width(), area.height(), width, height))
        return streamed(rows, area, width, height, stop);
    return LightPicture::scaledSmoothly(readRows(rows, area), width, height, stop);
}

// Plain sampling, one source pixel per target pixel taken at its centre, into the 32-bit
// layouts the painter draws fastest.
QImage sampled(const QImage& pixels, int width, int height)
{
    const bool alpha = pixels.format() == QImage::Format_ARGB32;
    QImage out = checked(PictureMemory::newImage(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32));
    const qint64 sw = pixels.width();
    const qint64 sh = pixels.height();
    const int depth = pixels.depth() / 8;
    std::vector<int> columns(static_cast<size_t>(width));
    // Byte offsets are worked out once and reused for each row. Going from 10 pixels to 4, (2x +
    // 1) * 10 / 8 picks columns 1, 3, 6 and 8; the result stays below sw, and 64-bit arithmetic
    // keeps the product from overflowing.
    for (int x = 0; x < width; ++x)
        columns[size_t(x)] = int((2 * qint64(x) + 1) * sw / (2 * qint64(width))) * depth;
    for (int y = 0; y < height; ++y) {
        const uchar* row = pixels.constScanLine(int((2 * qint64(y) + 1) * sh / (2 * qint64(height))));
        auto* target = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (alpha) {
            for (int x = 0; x < width; ++x)
                target[x] = reinterpret_cast<const QRgb*>(row + columns[size_t(x)])[0];
        } else if (depth == 1) {
            for (int x = 0; x < width; ++x) {
                const uchar grey = row[columns[size_t(x)]];
                target[x] = qRgb(grey, grey, grey);
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const uchar* p = row + columns[size_t(x)];
                target[x] = qRgb(p[0], p[1], p[2]);
            }
        }
    }
    return out;
}

// A logic_error, not LeftToLibrary, since arriving here is a mistake in the calling code and not a
// property of the file.
[[noreturn]] void onlyInTheLibrary()
{
    throw std::logic_error("an operation of the image library reached a picture of the light reader");
}

} // namespace

// m_file is declared before m_kept, so its size is already in place when m_kept reads it; keep
// that order.
LightPicture::LightPicture(File file)
    : m_file(std::move(file))
    , m_kept(QPoint(0, 0), m_file.size)
{
}

// pixels must not be null, or isFile() would take the picture for a file. m_kept is declared
// before m_pixels and so reads the size before the move.
LightPicture::LightPicture(QImage pixels)
    : m_kept(QPoint(0, 0), pixels.size())
    , m_pixels(std::move(pixels))
{
}

std::unique_ptr<PictureBackend> LightPicture::clone() const
{
    return std::make_unique<LightPicture>(*this);
}

int LightPicture::width() const { return isFile() ? m_kept.width() : m_pixels.width(); }
int LightPicture::height() const { return isFile() ? m_kept.height() : m_pixels.height(); }

void LightPicture::normalizeColorDepth()
{
    if (m_pixels.format() == QImage::Format_Grayscale8)
        m_pixels = checked(m_pixels.convertToFormat(QImage::Format_RGB888));
}

// Once m_pixels is set, isFile() turns false and m_kept no longer counts. If decoding throws, the
// picture stays a file as it was.
void LightPicture::computeInMemory()
{
    if (isFile())
        m_pixels = decodeWhole(m_file, m_kept);
}

void LightPicture::crop(const QRect& area)
{
    // area is relative to what is already kept: with kept starting at (100, 50), a crop at (10,
    // 20) starts at (110, 70) in the file.
    if (isFile())
        m_kept = area.translated(m_kept.topLeft());
    else
        m_pixels = checked(m_pixels.copy(area));
}

QImage LightPicture::toQImage() const
{
    const QImage pixels = isFile() ? decodeWhole(m_file, m_kept) : m_pixels;
    // A grey page not yet brought to colour comes out as the library gives it: packed RGB.
    if (pixels.format() == QImage::Format_Grayscale8)
        return checked(pixels.convertToFormat(QImage::Format_RGB888));
    // At equal sizes the sampling maps each pixel to itself, so this only changes the layout to 32
    // bits.
    return sampled(pixels, pixels.width(), pixels.height());
}

QImage LightPicture::toQImageScaled(int width, int height, bool smooth, const std::function<bool()>& stop) const
{
    if (smooth)
        return isFile() ? drawSmoothly(m_file, m_kept, width, height, false, stop)
                        : scaledSmoothly(m_pixels, width, height, stop);
    return sampled(isFile() ? decodeWhole(m_file, m_kept) : m_pixels, width, height);
}

QImage LightPicture::decodeWhole(const File& file, const QRect& kept)
{
    if (file.kind == FormatProbe::Kind::Jpeg) {
        JpegRows rows(file.path, 8);
        return readRows(rows, kept);
    }
    QImageReader reader(file.path, "png");
    QImage read;
    // A size other than the one recorded would make kept point at the wrong pixels, so such a file
    // is refused too.
    if (!reader.read(&read) || read.size() != file.size)
        throw LeftToLibrary();
    const QImage pixels = checked(read.convertToFormat(read.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888));
    return kept == QRect(QPoint(0, 0), file.size) ? pixels : checked(pixels.copy(kept));
}

QImage LightPicture::drawSmoothly(const File& file, const QRect& kept, int width, int height, bool decoderScales,
                                  const std::function<bool()>& stop)
{
    if (file.kind == FormatProbe::Kind::Jpeg)
        return drawJpeg(file, kept, width, height, decoderScales, stop);
    return scaledSmoothly(decodeWhole(file, kept), width, height, stop);
}

QImage LightPicture::scaledSmoothly(const QImage& given, int width, int height, const std::function<bool()>& stop)
{
    const QImage pixels = given.format() == QImage::Format_Grayscale8 ? checked(given.convertToFormat(QImage::Format_RGB888))
                                                                       : given;
    if (pixels.size() == QSize(width, height))
        return pixels;
    const bool alpha = pixels.format() == QImage::Format_ARGB32;
    // The scaler reads three bytes a pixel, so pictures with alpha go through Qt even near their
    // own size.
    if (!alpha && NearSizeScaler::handles(pixels.width(), pixels.height(), width, height)) {
        const auto rowAt = [&pixels](int y) { return pixels.constScanLine(y); };
        QImage out = NearSizeScaler::resample(pixels.width(), pixels.height(), rowAt, width, height, stop);
        if (out.isNull() && !(stop && stop()))
            throw noMemory();
        return out;
    }
    // Qt's smooth reduction averages every source pixel under a target pixel.
    const QImage scaled = checked(pixels.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Qt's smooth scaling may return another pixel format, so the result is brought back to one of
    // the two that sampled() and the scaler expect.
    return checked(scaled.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888));
}

void LightPicture::autoCorrectColors() { onlyInTheLibrary(); }
void LightPicture::sharpen(int) { onlyInTheLibrary(); }
void LightPicture::rotate(double, quint32) { onlyInTheLibrary(); }
void LightPicture::flipHorizontal() { onlyInTheLibrary(); }
void LightPicture::flipVertical() { onlyInTheLibrary(); }
void LightPicture::resize(int, int) { onlyInTheLibrary(); }
void LightPicture::save(const QString&, const EncodeOptions&) const { onlyInTheLibrary(); }

} // namespace strivela
