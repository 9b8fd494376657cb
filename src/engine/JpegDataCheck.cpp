/*
 * Decodes a memory-mapped JPEG row by row through libjpeg and reports whether one of its early-end
 * warnings came up. The two callbacks find their Reading through the decoder's err pointer: one
 * notes such a warning, the other jumps out on a fatal error.
 */
#include "engine/JpegDataCheck.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace strivela {

namespace {

// Everything the reading changes lives here, in memory the jump back cannot leave stale.
struct Reading {
    // Must stay the first member: the callbacks cast a pointer to the manager into a pointer to
    // the whole Reading.
    jpeg_error_mgr manager{};
    std::jmp_buf failed{};
    bool ranOut = false;
    jpeg_decompress_struct info{};
    std::vector<JSAMPLE> row;
};

void stopReading(j_common_ptr info)
{
    // libjpeg requires that error_exit never return to it.
    std::longjmp(reinterpret_cast<Reading*>(info->err)->failed, 1);
}

void noteMessage(j_common_ptr info, int level)
{
    // Level -1 is a warning; the others are traces.
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        reinterpret_cast<Reading*>(info->err)->ranOut = true;
}

bool readToTheEnd(Reading& reading, const uchar* data, size_t size)
{
    jpeg_decompress_struct& info = reading.info;
    info.err = jpeg_std_error(&reading.manager);
    reading.manager.error_exit = stopReading;
    reading.manager.emit_message = noteMessage;
    // A fatal error lands here; the answer is still true if an early-end warning was noted before
    // it.
    if (setjmp(reading.failed)) {
        jpeg_destroy_decompress(&info);
        return reading.ranOut;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    // The output size is known only after the start: 4000 x 3000 gives rows of 500 pixels.
    reading.row.resize(size_t(info.output_width) * size_t(info.output_components));
    while (info.output_scanline < info.output_height && !reading.ranOut) {
        JSAMPROW rows[1] = {reading.row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    // Destroying, unlike finishing, is allowed with rows still unread.
    jpeg_destroy_decompress(&info);
    return reading.ranOut;
}

} // namespace

bool JpegDataCheck::endsBeforeItsPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;
    const uchar* bytes = file.map(0, file.size());
    if (!bytes)
        return false;
    // Owned by this frame, so the jump inside readToTheEnd() skips no destructor of the row
    // buffer.
    Reading reading;
    const bool ranOut = readToTheEnd(reading, bytes, size_t(file.size()));
    file.unmap(const_cast<uchar*>(bytes));
    return ranOut;
}

} // namespace strivela
