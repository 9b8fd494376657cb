/*
 * Turns the merged picture stored in a PSD or PSB, held whole in memory, into rows of interleaved
 * samples. The work is driven by read(), which moves one Cursor through the sections in file
 * order, so each length must be read and skipped before the next can be found. Mode and depth are
 * checked first, then the place of every needed row is worked out, and only then is the picture
 * allocated. Rows are stored channel after channel; each is unpacked if compressed and spread into
 * its band. Failures leave as a thrown Error.
 */
#include "engine/PsdComposite.h"

#include "common/Error.h"
#include "engine/FormatProbe.h"

#include <QString>
#include <QtEndian>

#include <cstring>

namespace strivela {

namespace {

// Compared directly with the number in the header, so the values are the file's own and can't be
// renumbered.
enum Mode { Bitmap = 0, Grey = 1, Indexed = 2, Rgb = 3, Cmyk = 4, Multichannel = 7, Duotone = 8, Lab = 9 };
enum Compression { Raw = 0, RunLength = 1, Zip = 2, ZipPredicted = 3 };

// Only builds the error; the caller throws it.
Error damaged(const char* what)
{
    return Error(FormatProbe::ErrorDecode, QStringLiteral("Файл PSD повреждён: %1.").arg(QString::fromUtf8(what)));
}

Error unsupported(const QString& what)
{
    return Error(FormatProbe::ErrorUnsupported, QStringLiteral("Этот файл PSD не может быть показан: %1.").arg(what));
}

// A read position in the file that never passes its end.
class Cursor {
public:
    // Keeps a bare pointer into the array, which must outlive the cursor and every pointer taken
    // from at().
    explicit Cursor(const QByteArray& file)
        : m_data(reinterpret_cast<const uchar*>(file.constData())), m_size(quint64(file.size()))
    {
    }

    quint64 pos() const { return m_pos; }
    // Can't wrap below zero, because m_pos moves only after need() has passed.
    quint64 left() const { return m_size - m_pos; }
    // Does no checking: the caller must already have covered the offset with need() or skip().
    const uchar* at(quint64 offset) const { return m_data + offset; }

    // A big-endian number of 1, 2, 4 or 8 bytes.
    quint64 number(int bytes, const char* what)
    {
        need(quint64(bytes), what);
        // Each byte pushes the earlier ones up by eight bits: 0x01 0x02 gives 1 * 256 + 2 = 258.
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | m_data[m_pos + quint64(i)];
        m_pos += quint64(bytes);
        return value;
    }

    void skip(quint64 bytes, const char* what)
    {
        need(bytes, what);
        m_pos += bytes;
    }

    void need(quint64 bytes, const char* what) const
    {
        // Compared with what is left rather than added to m_pos, so an enormous 8-byte length
        // can't overflow past the check.
        if (bytes > left())
            throw damaged(what);
    }

private:
    const uchar* m_data;
    quint64 m_size;
    quint64 m_pos = 0;
};

struct Header {
    bool large = false;   // PSB: 8-byte section lengths and 4-byte run-length counts
    int channels = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int mode = 0;
};

Header readHeader(Cursor& in)
{
    // Covers the whole fixed header, 4 + 2 + 6 + 2 + 4 + 4 + 2 + 2 bytes, so the reads below can't
    // fail and carry empty reasons.
    in.need(26, "заголовок обрезан");
    if (std::memcmp(in.at(0), "8BPS", 4) != 0)
        throw damaged("он не начинается с подписи PSD");
    in.skip(4, "");
    const quint64 version = in.number(2, "");
    if (version != 1 && version != 2)
        throw unsupported(QStringLiteral("версия %1").arg(version));
    in.skip(6, "");
    Header h;
    h.large = version == 2;
    h.channels = int(in.number(2, ""));
    // Held in 64 bits until checkWholeSize() has seen them, since a 4-byte value may not fit an
    // int.
    const qint64 height = qint64(in.number(4, ""));
    const qint64 width = qint64(in.number(4, ""));
    h.depth = int(in.number(2, ""));
    h.mode = int(in.number(2, ""));
    if (h.channels < 1 || h.channels > 56)
        throw damaged("число каналов вне допустимых пределов");
    FormatProbe::checkWholeSize(width, height);
    h.width = int(width);
    h.height = int(height);
    return h;
}

// How many stored channels make up the colour, which for an indexed picture is one although it is
// shown in three bands. Also rejects modes that can't be drawn, so later code meets only the modes
// accepted here.
int colourChannels(const Header& h)
{
    switch (h.mode) {
    case Bitmap:
        if (h.depth != 1)
            throw damaged("у чёрно-белого изображения должен быть один бит на пиксель");
        return 1;
    case Indexed:
        if (h.depth != 8)
            throw damaged("у индексированного изображения должно быть восемь бит на пиксель");
        return 1;
    case Grey:
    case Duotone:
        return 1;
    case Rgb:
    case Lab:
        return 3;
    case Cmyk:
        return 4;
    case Multichannel:
        throw unsupported(QStringLiteral("многоканальный цвет"));
    default:
        throw unsupported(QStringLiteral("цветовой режим %1").arg(h.mode));
    }
}

// Leaves only depths that Scatter can read. A bitmap of 8 bits passes here and is refused by
// colourChannels().
void checkDepth(const Header& h)
{
    if (h.depth != 1 && h.depth != 8 && h.depth != 16 && h.depth != 32)
        throw damaged("глубина цвета не 1, 8, 16 и не 32");
    if (h.depth == 1 && h.mode != Bitmap)
        throw damaged("один бит на пиксель бывает только у чёрно-белых изображений");
    // 32-bit documents exist only in grey and RGB.
    if (h.depth == 32 && h.mode != Grey && h.mode != Rgb && h.mode != Duotone)
        throw unsupported(QStringLiteral("32-битные отсчёты в этом цветовом режиме"));
}

quint64 sectionLength(Cursor& in, bool wide, const char* what)
{
    return in.number(wide ? 8 : 4, what);
}

// The layer section says, by a negative layer count, that the first channel after the colour
// ones is the merged picture's transparency rather than a stored selection.
bool compositeHasAlpha(Cursor& in, const Header& h)
{
    // The layer section opens with an inner length as wide as its own, followed by the signed
    // 2-byte layer count.
    const int lengthSize = h.large ? 8 : 4;
    const quint64 length = sectionLength(in, h.large, "раздел слоёв обрезан");
    const quint64 start = in.pos();
    // Steps over the whole section before looking inside, so the cursor ends at the merged picture
    // whatever the answer; the fields are then read back through at().
    in.skip(length, "раздел слоёв выходит за конец файла");
    if (length < quint64(lengthSize) + 2)
        return false;
    const quint64 infoLength = h.large ? qFromBigEndian<quint64>(in.at(start)) : qFromBigEndian<quint32>(in.at(start));
    return infoLength >= 2 && qFromBigEndian<qint16>(in.at(start + quint64(lengthSize))) < 0;
}

// One PackBits row into exactly out.size bytes.
void unpackRow(const uchar* in, quint64 inSize, uchar* out, quint64 outSize)
{
    // A control byte of 0 to 127 copies that many plus one bytes as they are, -1 to -127 repeats
    // the next byte 1 - n times, and -128 does nothing. For example 0xFE 0x41 is n = -2 and writes
    // 0x41 three times. Input left over once the row is full is ignored.
    quint64 i = 0, o = 0;
    while (o < outSize) {
        if (i >= inSize)
            throw damaged("сжатая строка обрезана");
        const int n = qint8(in[i++]);
        if (n >= 0) {
            const quint64 count = quint64(n) + 1;
            if (count > inSize - i || count > outSize - o)
                throw damaged("сжатая строка не умещается в изображение");
            std::memcpy(out + o, in + i, count);
            i += count;
            o += count;
        } else if (n != -128) {
            const quint64 count = quint64(1 - n);
            if (i >= inSize || count > outSize - o)
                throw damaged("сжатая строка не умещается в изображение");
            std::memset(out + o, in[i++], count);
            o += count;
        }
    }
}

// Where each wanted row of each wanted channel lies, checked against the file before any
// pixel memory is taken. A run-length row of n bytes needs at least 2 bytes for every 128.
struct RowPlan {
    std::vector<quint64> offsets;   // channel-major, as stored
    // Left empty for raw rows, whose length is the same throughout.
    std::vector<quint64> lengths;
};

RowPlan planRunLengthRows(Cursor& in, const Header& h, int wanted, quint64 rowBytes)
{
    const int countSize = h.large ? 4 : 2;
    // The table has a count for every channel in the file, wanted or not, so the pixel data starts
    // after all of them.
    const quint64 rows = quint64(h.channels) * quint64(h.height);
    in.need(rows * quint64(countSize), "длины строк выходят за конец файла");
    const quint64 table = in.pos();
    quint64 offset = table + rows * quint64(countSize);
    // A row of 300 bytes gives 427 / 128 = 3 runs, so at least 6 bytes. This keeps a short file
    // from claiming a huge picture.
    const quint64 shortest = (rowBytes + 127) / 128 * 2;
    RowPlan plan;
    const quint64 wantedRows = quint64(wanted) * quint64(h.height);
    plan.offsets.reserve(wantedRows);
    plan.lengths.reserve(wantedRows);
    for (quint64 r = 0; r < wantedRows; ++r) {
        const quint64 length = countSize == 4 ? qFromBigEndian<quint32>(in.at(table + r * 4))
                                              : qFromBigEndian<quint16>(in.at(table + r * 2));
        if (length < shortest)
            throw damaged("сжатая строка короче строки изображения");
        // left() + pos() is the file's size. The subtraction can't wrap, as offset starts within
        // the file and grows only by lengths that passed this check.
        if (length > in.left() + in.pos() - offset)
            throw damaged("данные пикселей выходят за конец файла");
        plan.offsets.push_back(offset);
        plan.lengths.push_back(length);
        offset += length;
    }
    return plan;
}

// Rows lie back to back from the cursor, which is not moved.
RowPlan planRawRows(const Cursor& in, const Header& h, int wanted, quint64 rowBytes)
{
    const quint64 wantedRows = quint64(wanted) * quint64(h.height);
    in.need(wantedRows * rowBytes, "данные пикселей выходят за конец файла");
    RowPlan plan;
    plan.offsets.reserve(wantedRows);
    for (quint64 r = 0; r < wantedRows; ++r)
        plan.offsets.push_back(in.pos() + r * rowBytes);
    return plan;
}

// What one stored row becomes in the interleaved picture.
struct Scatter {
    const Header& h;
    PsdComposite::Picture& picture;
    const uchar* palette = nullptr;   // 768 bytes: all reds, all greens, all blues

    void row(const uchar* in, int channel, int y) const
    {
        const int bands = picture.bands;
        const int bps = picture.bytesPerSample();
        // Start of row y in bytes: with width 10, 3 bands and 2 bytes per sample, row 2 starts at
        // 120.
        uchar* out = picture.pixels.data() + (size_t(y) * size_t(picture.width) * size_t(bands)) * size_t(bps);
        // CMYK is stored as the paper's brightness, 0 for full ink; its alpha is not.
        const bool invert = h.mode == Cmyk && channel < 4;
        const int width = picture.width;
        // The leftmost pixel is the highest bit, and a set bit is black: x = 10 reads byte 1
        // shifted by 5.
        if (h.mode == Bitmap) {
            for (int x = 0; x < width; ++x)
                out[x] = (in[x >> 3] >> (7 - (x & 7)) & 1) ? 0 : 255;
        } else if (h.mode == Indexed) {
            // The one stored channel fills all three bands; index 5 takes palette bytes 5, 261 and
            // 517.
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k)
                    out[size_t(x) * 3 + size_t(k)] = palette[k * 256 + in[x]];
        } else if (h.depth == 8) {
            for (int x = 0; x < width; ++x)
                out[size_t(x) * size_t(bands) + size_t(channel)] = invert ? uchar(255 - in[x]) : in[x];
        } else if (h.depth == 16) {
            auto* target = reinterpret_cast<quint16*>(out);
            for (int x = 0; x < width; ++x) {
                const quint16 v = qFromBigEndian<quint16>(in + size_t(x) * 2);
                target[size_t(x) * size_t(bands) + size_t(channel)] = invert ? quint16(65535 - v) : v;
            }
        } else {
            // No inversion is needed here, since checkDepth() refuses 32-bit CMYK. The bytes are
            // swapped as an integer and then copied into the float, keeping its bits intact.
            auto* target = reinterpret_cast<float*>(out);
            for (int x = 0; x < width; ++x) {
                const quint32 bits = qFromBigEndian<quint32>(in + size_t(x) * 4);
                float v;
                std::memcpy(&v, &bits, sizeof v);
                target[size_t(x) * size_t(bands) + size_t(channel)] = v;
            }
        }
    }
};

PsdComposite::Picture emptyPicture(const Header& h, int colours, bool alpha)
{
    PsdComposite::Picture p;
    p.width = h.width;
    p.height = h.height;
    p.alpha = alpha;
    switch (h.mode) {
    case Bitmap:
    case Grey:
    case Duotone: p.colour = PsdComposite::Colour::Grey; break;
    case Indexed:
    case Rgb: p.colour = PsdComposite::Colour::Rgb; break;
    case Cmyk: p.colour = PsdComposite::Colour::Cmyk; break;
    // Only Lab can get here; colourChannels() has thrown for anything else.
    default: p.colour = PsdComposite::Colour::Lab; break;
    }
    // One-bit pictures fall to U8 too, as Scatter widens each bit to 0 or 255.
    p.sample = h.depth == 16 ? PsdComposite::Sample::U16 : h.depth == 32 ? PsdComposite::Sample::F32
                                                                          : PsdComposite::Sample::U8;
    p.bands = (h.mode == Indexed ? 3 : colours) + (alpha ? 1 : 0);
    p.pixels.resize(size_t(h.width) * size_t(h.height) * size_t(p.bands) * size_t(p.bytesPerSample()));
    return p;
}

} // namespace

PsdComposite::Picture PsdComposite::read(const QByteArray& file)
{
    Cursor in(file);
    const Header h = readHeader(in);
    checkDepth(h);
    const int colours = colourChannels(h);
    if (h.channels < colours)
        throw damaged("в нём меньше каналов, чем нужно его цветовому режиму");

    // This length and that of the resources take 4 bytes even in a PSB; only the layer section's
    // widens.
    const quint64 colourData = sectionLength(in, false, "таблица цветов обрезана");
    const quint64 paletteAt = in.pos();
    in.skip(colourData, "таблица цветов выходит за конец файла");
    if (h.mode == Indexed && colourData < 768)
        throw damaged("нет таблицы цветов");
    in.skip(sectionLength(in, false, "ресурсы обрезаны"), "ресурсы выходят за конец файла");
    // compositeHasAlpha() must stay first in this condition: it moves the cursor past the layer
    // section, and a false test before it would skip the call and leave the compression read from
    // the wrong place.
    const bool alpha = compositeHasAlpha(in, h) && h.channels > colours && h.mode != Bitmap && h.mode != Indexed;

    const quint64 compression = in.number(2, "нет сведённого изображения");
    if (compression == Zip || compression == ZipPredicted)
        throw unsupported(QStringLiteral("сведённое изображение сжато ZIP"));
    if (compression != Raw && compression != RunLength)
        throw damaged("сжатие сведённого изображения неизвестно");

    // Further channels are left unread. The count can't exceed h.channels, which keeps the row
    // plans inside the stored table.
    const int wanted = colours + (alpha ? 1 : 0);
    // One-bit rows are padded to whole bytes: 10 pixels take 2 bytes, against 20 at 16 bits.
    const quint64 rowBytes = h.depth == 1 ? (quint64(h.width) + 7) / 8 : quint64(h.width) * quint64(h.depth / 8);
    const RowPlan plan = compression == Raw ? planRawRows(in, h, wanted, rowBytes)
                                            : planRunLengthRows(in, h, wanted, rowBytes);

    Picture picture = emptyPicture(h, colours, alpha);
    // The palette pointer has meaning only for indexed pictures, whose 768 bytes were checked
    // above; Scatter doesn't read it in other modes.
    const Scatter scatter{h, picture, in.at(paletteAt)};
    // One buffer reused for each compressed row; raw rows are read straight from the file's bytes.
    std::vector<uchar> unpacked(compression == RunLength ? rowBytes : 0);
    for (int c = 0; c < wanted; ++c) {
        for (int y = 0; y < h.height; ++y) {
            // Matches the channel-major order of the plan: channel 1, row 5 of a picture 100 high
            // is entry 105.
            const size_t r = size_t(c) * size_t(h.height) + size_t(y);
            const uchar* row = in.at(plan.offsets[r]);
            if (compression == RunLength) {
                unpackRow(row, plan.lengths[r], unpacked.data(), rowBytes);
                row = unpacked.data();
            }
            scatter.row(row, c, y);
        }
    }
    return picture;
}

} // namespace strivela
