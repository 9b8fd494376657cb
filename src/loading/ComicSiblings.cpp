/*
 * Lists the comic files of one folder in a fixed order and finds a path's neighbour by binary
 * search in that list. The folder is read again at each call, so changes on disk are seen. The
 * sort and both searches share compareNames(); another order in one of them would break the
 * searches.
 */
#include "loading/ComicSiblings.h"

#include "common/ComicKind.h"
#include "common/NaturalOrder.h"
#include "common/PathHelpers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace strivela {

namespace {

// The order of the list, total: names NaturalOrder holds equal ("A.cbz", "a.cbz") go by their
// code points.
int compareNames(const NaturalOrder& order, const QString& a, const QString& b)
{
    const int natural = order.compare(a, b);
    return natural != 0 ? natural : a.compare(b);
}

} // namespace

bool ComicSiblings::isComicFileName(const QString& name)
{
    return comicKindOf(name) != ComicKind::None;
}

QStringList ComicSiblings::list(const QString& folder)
{
    // QDir leaves hidden files out unless asked for them.
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::NoSort);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& name) { return !isComicFileName(name); }),
                names.end());
    const NaturalOrder order;
    std::sort(names.begin(), names.end(),
              [&order](const QString& a, const QString& b) { return compareNames(order, a, b) < 0; });
    return names;
}

QString ComicSiblings::neighbour(const QString& comicPath, Direction direction)
{
    const QFileInfo info(comicPath);
    // The trailing slash marks a folder comic even when the folder is gone and isDir() says false.
    if (comicPath.isEmpty() || comicPath.endsWith(QLatin1Char('/')) || info.isDir())
        return {};
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    const QStringList names = list(folder);
    const NaturalOrder order;
    QString found;
    if (direction == Direction::Next) {
        // Passes over the name itself: from 2.cbz among 1, 2 and 3 it reaches 3.cbz, and also when
        // 2.cbz has been deleted.
        const auto after = std::upper_bound(names.begin(), names.end(), name, [&order](const QString& a, const QString& b) {
            return compareNames(order, a, b) < 0;
        });
        if (after != names.end())
            found = *after;
    } else {
        // Stops at the name, or where it would stand, so the entry before it is the previous
        // comic.
        const auto at = std::lower_bound(names.begin(), names.end(), name, [&order](const QString& a, const QString& b) {
            return compareNames(order, a, b) < 0;
        });
        if (at != names.begin())
            found = *(at - 1);
    }
    // Joining an empty name would give the folder's own path instead of an empty result.
    return found.isEmpty() ? QString() : QDir(folder).filePath(found);
}

} // namespace strivela
