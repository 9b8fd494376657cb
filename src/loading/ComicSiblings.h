#pragma once

#include <QString>
#include <QStringList>

namespace strivela {

// The comics beside the open one in its folder, for "next comic" and "previous comic": the
// files the program opens, by extension (archives of every family, DjVu), hidden files and
// folders left out, in the order pages are listed in (NaturalOrder; names it holds equal
// by their code points, so that the order does not depend on the listing).
class ComicSiblings {
public:
    enum class Direction { Next, Previous };

    // By the file name's extension, in any letter case.
    static bool isComicFileName(const QString& name);
    // The comic files directly in folder, in order.
    static QStringList list(const QString& folder);
    // The path of the comic after or before comicPath in its folder; empty at either end,
    // when the folder has no other comic, and for a folder comic. comicPath itself need not
    // exist any more: its neighbours are found by where its name would stand.
    static QString neighbour(const QString& comicPath, Direction direction);
};

} // namespace strivela
