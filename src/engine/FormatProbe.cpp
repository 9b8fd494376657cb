#include "engine/FormatProbe.h"

#include "common/ByteOrder.h"
#include "common/Error.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

namespace strivela {

// The file header and the start of the info header; 12 is the old OS/2 layout with 16-bit
// sizes, the others are the Windows layouts (and OS/2 2.x at 64) with 32-bit sizes.
std::optional<FormatProbe::BmpHeader> FormatProbe::parseBmpHeader(const QByteArray& head)
{
    if (head.size() < 26 || !head.startsWith("BM"))
        return std::nullopt;
    BmpHeader h;
    h.dataOffset = le32(head, 10);
    h.infoSize = le32(head, 14);
    if (h.infoSize == 12) {
        h.width = le16(head, 18);
        h.height = le16(head, 20);
        h.bitsPerPixel = le16(head, 24);
        return h;
    }
    const quint32 known[] = { 40, 52, 56, 64, 108, 124 };
    if (std::find(std::begin(known), std::end(known), h.infoSize) == std::end(known) || head.size() < 34)
        return std::nullopt;
    h.width = le32s(head, 18);
    const qint64 height = le32s(head, 22);
    h.topDown = height < 0;
    h.height = std::abs(height);
    h.bitsPerPixel = le16(head, 28);
    h.compression = le32(head, 30);
    return h;
}

FormatProbe::Kind FormatProbe::sniff(const QByteArray& head)
{
    const auto at = [&head](int offset, const char* text) {
        return head.mid(offset, int(qstrlen(text))) == QByteArray(text);
    };
    if (head.startsWith("\xFF\xD8\xFF"))
        return Kind::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return Kind::Png;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return Kind::Gif;
    if (parseBmpHeader(head))
        return Kind::Bmp;
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))
        || head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4)))
        return Kind::Tiff;
    // Version 1 is PSD, version 2 the large-document PSB.
    if (head.size() >= 26 && head.startsWith("8BPS") && (be16(head, 4) == 1 || be16(head, 4) == 2))
        return Kind::Psd;
    if (at(0, "RIFF") && at(8, "WEBP"))
        return Kind::Webp;
    if (at(4, "ftyp")) {
        const QByteArray brand = head.mid(8, 4);
        for (const char* heif : { "heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1", "avif", "avis" })
            if (brand == heif)
                return Kind::Heif;
    }
    // A bare JPEG XL codestream, or one in its box container.
    if (head.startsWith("\xFF\x0A") || head.startsWith(QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12)))
        return Kind::Jxl;
    return Kind::Unknown;
}

void FormatProbe::checkDeclaredSize(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        throw Error(ErrorDecode, QStringLiteral("В заголовке изображения не указан размер."));
    // Each side is checked first, so that the product cannot overflow.
    if (width > MaxSide || height > MaxSide || width * height > MaxPixels)
        throw Error(ErrorTooLarge,
                    QStringLiteral("Изображение %1 x %2 точек слишком велико для просмотра").arg(width).arg(height));
}

void FormatProbe::checkWholeSize(qint64 width, qint64 height)
{
    checkDeclaredSize(width, height);
    if (width * height > MaxWholePixels)
        throw Error(ErrorTooLarge, QStringLiteral("Изображение %1 x %2 точек слишком велико, чтобы открыть его целиком")
                                       .arg(width)
                                       .arg(height));
}

bool FormatProbe::isInterlacedPng(const QByteArray& head)
{
    return sniff(head) == Kind::Png && head.size() > 28 && head.mid(12, 4) == "IHDR" && head.at(28) != 0;
}

// The formats whose size sits at a fixed place are checked from their first bytes, before any
// decoder sees the file; the others are checked from the header their decoder reads. GIF, BMP
// and PSD decoders, and PNG's for interlaced rows, only ever give the whole picture.
void FormatProbe::checkHeadSize(Kind kind, const QByteArray& head, bool whole)
{
    switch (kind) {
    case Kind::Png:
        if (head.size() >= 24 && head.mid(12, 4) == "IHDR") {
            if (whole || isInterlacedPng(head))
                checkWholeSize(be32(head, 16), be32(head, 20));
            else
                checkDeclaredSize(be32(head, 16), be32(head, 20));
        }
        break;
    case Kind::Gif:
        if (head.size() >= 10)
            checkWholeSize(le16(head, 6), le16(head, 8));
        break;
    case Kind::Bmp: {
        const BmpHeader h = *parseBmpHeader(head);
        checkWholeSize(h.width, h.height);
        break;
    }
    case Kind::Psd:
        checkWholeSize(be32(head, 18), be32(head, 14));
        break;
    default:
        break;
    }
}

Error FormatProbe::damagedBmp(const char* what)
{
    return Error(ErrorDecode, QStringLiteral("Файл BMP повреждён: %1.").arg(QString::fromUtf8(what)));
}

// Qt's BMP reader fills whatever is missing or out of place with black and reports success,
// so a cut-off file or a run-length stream that writes outside the picture is caught here.
void FormatProbe::checkRunLengths(const BmpHeader& h, const QByteArray& file)
{
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    const qint64 size = file.size();
    const bool rle4 = h.compression == 2;
    qint64 pos = h.dataOffset;
    qint64 x = 0, y = 0;
    while (pos + 2 <= size) {
        const int count = data[pos], code = data[pos + 1];
        pos += 2;
        if (count > 0) {
            if (y >= h.height || x + count > h.width)
                throw damagedBmp("серия выходит за пределы изображения");
            x += count;
            continue;
        }
        if (code == 0) {   // end of line
            x = 0;
            if (++y > h.height)
                throw damagedBmp("строк больше, чем указано в заголовке");
        } else if (code == 1) {   // end of picture
            return;
        } else if (code == 2) {   // move by dx, dy
            if (pos + 2 > size)
                break;
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
            if (x > h.width || y > h.height)
                throw damagedBmp("сдвиг выходит за пределы изображения");
        } else {   // literal pixels, padded to an even byte count
            const qint64 bytes = rle4 ? (code + 1) / 2 : code;
            if (pos + bytes > size)
                break;
            if (y >= h.height || x + code > h.width)
                throw damagedBmp("серия выходит за пределы изображения");
            x += code;
            pos += bytes + (bytes & 1);
        }
    }
    // Some writers leave out the end marker after the last row.
    if (y < h.height - 1 || (y == h.height - 1 && x < h.width))
        throw damagedBmp("файл кончается раньше изображения");
}

Error FormatProbe::cutShort()
{
    return Error(ErrorCutShort, QStringLiteral("Данные изображения обрываются раньше, чем указывает его заголовок"));
}

} // namespace strivela
