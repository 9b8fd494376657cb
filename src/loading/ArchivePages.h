#pragma once

#include "loading/PageList.h"

#include <QStringList>

#include <vector>

namespace strivela {

// The pages an archive's members make once unpacked flat into a folder, and the members each
// page needs there before it can be shown.
struct ArchivePages {
    PageList pages;
    // Per page: its listed member, then its full picture when the archive holds one.
    std::vector<QStringList> members;
};

// From the flat member names of an archive (as ComicUnpacker::list gives them), the pages
// matching patterns in page order. An extended-format page is listed by its thumbnail member
// and shown from its full picture, so it needs both.
ArchivePages archivePages(const QString& folder, const QStringList& names, const QStringList& patterns);

} // namespace strivela
