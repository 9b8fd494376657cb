#pragma once

#include <QString>
#include <QStringList>

namespace strivela {

// The file-name endings a page may have, in one place for page lists, archive members and the
// folder listing. Which decoder reads a page is still decided from its content; these only
// decide which files are offered as pages. Compared in lower case.
class PageExtensions {
public:
    // Every ending a page in a folder may have.
    static QStringList pages();
    // The endings of the members looked for in an archive: TIFF and PSD pages are found there
    // only when a whole archive is unpacked.
    static QStringList archiveMembers();

    static bool isArchiveMemberName(const QString& name);
};

} // namespace strivela
