#include "engine/JpegRows.h"

#include "engine/LeftToLibrary.h"
#include "engine/PictureHeader.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace strivela {

namespace {

constexpr int kExifMarker = JPEG_APP0 + 1;

// What libjpeg's error manager reaches: a failure jumps back through failed, a warning is
// noted. The manager comes first, so the decoder's err pointer leads back here.
struct Guard {
    jpeg_error_mgr manager{};
    std::jmp_buf failed{};
    bool warned = false;
};

void stopReading(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Guard*>(info->err)->failed, 1);
}

void noteMessage(j_common_ptr info, int level)
{
    // Level -1 is a warning; the others are traces.
    if (level < 0)
        reinterpret_cast<Guard*>(info->err)->warned = true;
}

// The orientation tag of the first EXIF block, 1 (upright) without one.
int orientationOf(const jpeg_decompress_struct& info)
{
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != kExifMarker || marker->data_length < 6)
            continue;
        const QByteArray data(reinterpret_cast<const char*>(marker->data), int(marker->data_length));
        if (data.startsWith(QByteArrayLiteral("Exif\0\0")))
            return PictureHeader::exifOrientation(data);
    }
    return 1;
}

} // namespace

// Everything a jump back may reach lives here, outside any frame it leaves.
struct JpegRows::Reading {
    Guard guard;
    jpeg_decompress_struct info{};
    bool created = false;
    bool started = false;
    QFile file;
    const uchar* bytes = nullptr;
    std::vector<JSAMPLE> line;

    ~Reading()
    {
        if (created)
            jpeg_destroy_decompress(&info);
        if (bytes)
            file.unmap(const_cast<uchar*>(bytes));
    }

    // Every call into libjpeg runs through here: no C++ frame with anything to destroy lies
    // between the jump back and its target.
    template <typename Call>
    void run(Call call)
    {
        if (setjmp(guard.failed) == 0)
            call(info);
        else
            guard.warned = true;
        if (guard.warned)
            throw LeftToLibrary();
    }

    void open(const QString& path)
    {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
            throw LeftToLibrary();
        bytes = file.map(0, file.size());
        if (!bytes)
            throw LeftToLibrary();
        info.err = jpeg_std_error(&guard.manager);
        guard.manager.error_exit = stopReading;
        guard.manager.emit_message = noteMessage;
        jpeg_create_decompress(&info);
        created = true;
        const auto size = static_cast<unsigned long>(file.size());
        run([this, size](jpeg_decompress_struct& d) {
            jpeg_mem_src(&d, bytes, size);
            jpeg_save_markers(&d, kExifMarker, 0xFFFF);
            jpeg_read_header(&d, TRUE);
        });
    }

    bool plain() const
    {
        const bool colour = info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB
            || info.jpeg_color_space == JCS_GRAYSCALE;
        return colour && info.data_precision == 8 && orientationOf(info) <= 1;
    }
};

JpegRows::Header JpegRows::readHeader(const QString& path)
{
    Reading reading;
    reading.open(path);
    return Header{QSize(int(reading.info.image_width), int(reading.info.image_height)), reading.plain()};
}

QSize JpegRows::scaledSize(QSize size, int eighths)
{
    // As libjpeg rounds: up.
    const auto scaled = [eighths](int side) { return int((qint64(side) * eighths + 7) / 8); };
    return QSize(scaled(size.width()), scaled(size.height()));
}

JpegRows::JpegRows(const QString& path, int eighths)
    : m_reading(std::make_unique<Reading>())
{
    Reading& r = *m_reading;
    r.open(path);
    if (!r.plain())
        throw LeftToLibrary();
    r.run([eighths](jpeg_decompress_struct& d) {
        d.out_color_space = JCS_RGB;
        d.scale_num = static_cast<unsigned>(eighths);
        d.scale_denom = 8;
        jpeg_start_decompress(&d);
    });
    r.started = true;
    if (r.info.output_components != 3)
        throw LeftToLibrary();
    r.line.resize(size_t(r.info.output_width) * 3);
}

JpegRows::~JpegRows() = default;

QSize JpegRows::size() const
{
    return QSize(int(m_reading->info.output_width), int(m_reading->info.output_height));
}

const uchar* JpegRows::row(int y)
{
    Reading& r = *m_reading;
    if (y < int(r.info.output_scanline) - 1 || y >= int(r.info.output_height))
        throw LeftToLibrary();
    while (int(r.info.output_scanline) <= y) {
        r.run([&r](jpeg_decompress_struct& d) {
            JSAMPROW rows[1] = {r.line.data()};
            jpeg_read_scanlines(&d, rows, 1);
        });
    }
    return r.line.data();
}

} // namespace strivela
