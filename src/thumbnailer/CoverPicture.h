#pragma once

#include "archives/DiskSpaceGuard.h"

#include <QImage>
#include <QString>

namespace strivela {

class CTKUnrar;

// A comic's cover as a small picture for a file manager: the first page of an archive, a folder
// of pages or a DjVu book, decoded straight at the reduced size. A page smaller than the size
// asked for keeps its own size. Failures are thrown as Error.
class CoverPicture {
public:
    // No larger than size on its longer side.
    static QImage make(const QString& path, int size, CTKUnrar& unrar,
                       const DiskSpaceGuard& guard = DiskSpaceGuard::system());
    // Written under a temporary name beside target, which appears only once it is complete.
    static void savePng(const QImage& picture, const QString& target);
};

} // namespace strivela
