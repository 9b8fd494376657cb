#include "engine/PictureMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>

namespace strivela {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kSmallPage = 4096;

struct Mapping {
    void* start;
    size_t length;
};

void unmap(void* info)
{
    const auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

// An anonymous mapping of length (a multiple of kSmallPage) that starts on a huge page's
// boundary, so that the kernel can back each whole 2 MiB of it with a huge page.
void* mapAligned(size_t length)
{
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t rawStart = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (rawStart + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (start > rawStart)
        munmap(raw, start - rawStart);
    const size_t tail = kHugePage - (start - rawStart);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(start + length), tail);
    return reinterpret_cast<void*>(start);
}

} // namespace

QImage PictureMemory::newImage(int width, int height, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (width <= 0 || height <= 0 || depth <= 0)
        return QImage(width, height, format);
    const qint64 bytesPerLine = (qint64(width) * depth + 31) / 32 * 4;
    const qint64 bytes = bytesPerLine * height;
    // A small picture gains nothing; one too large for QImage gets its usual null picture.
    if (bytes < qint64(kHugePage) || bytes > std::numeric_limits<int>::max() || bytesPerLine > std::numeric_limits<int>::max())
        return QImage(width, height, format);
    const size_t length = (size_t(bytes) + kSmallPage - 1) / kSmallPage * kSmallPage;
    void* start = mapAligned(length);
    if (!start)
        return QImage();
    // Only advice: refused, the block works with plain pages. The end short of a whole huge
    // page stays in plain pages, so the picture costs no more memory than its own size.
    madvise(start, length, MADV_HUGEPAGE);
    auto* mapping = new Mapping{start, length};
    QImage image(static_cast<uchar*>(start), width, height, qsizetype(bytesPerLine), format, unmap, mapping);
    if (image.isNull())
        unmap(mapping);
    return image;
}

} // namespace strivela
