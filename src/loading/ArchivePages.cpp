/*
 * Pairs each page made from an archive's member names with the members it must wait for.
 */
#include "loading/ArchivePages.h"

#include <QSet>

namespace strivela {

ArchivePages archivePages(const QString& folder, const QStringList& names, const QStringList& patterns)
{
    ArchivePages listed;
    listed.pages = pagesFromNames(folder, names, patterns);
    const QSet<QString> present(names.begin(), names.end());
    listed.members.reserve(size_t(listed.pages.count()));
    for (const QString& file : listed.pages.files) {
        QStringList members{file};
        const QString full = Thumb2Full(file);
        // Naming a full picture the archive lacks would leave the page waiting for a member that
        // never comes.
        if (!full.isEmpty() && present.contains(full))
            members << full;
        listed.members.push_back(members);
    }
    return listed;
}

} // namespace strivela
