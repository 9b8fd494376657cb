#pragma once

#include <QImage>

namespace strivela {

// Memory for a page's picture. Each page is drawn into a fresh block of 10 to 30 MiB, which the
// kernel maps on first touch 4 KiB at a time: thousands of faults that cost more than the
// drawing itself, most of all in a virtual machine. A block asked to be backed by huge pages
// (where the system gives them on request) is mapped in a handful of faults, and falls back to
// plain pages where it does not.
class PictureMemory {
public:
    // Like QImage(width, height, format): rows aligned to 32 bits, null when there is no memory.
    static QImage newImage(int width, int height, QImage::Format format);
};

} // namespace strivela
