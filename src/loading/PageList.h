#pragma once

#include <QString>
#include <QStringList>

namespace strivela {

// The pages of the open comic: one folder and the matching file names in page order.
struct PageList {
    QString folder;       // without a trailing "/"
    QStringList files;    // names as listed, page 1 first

    int count() const { return files.size(); }
    bool isEmpty() const { return files.isEmpty(); }
    QString pathOf(int index) const { return folder + QLatin1Char('/') + files.at(index); }
};

// A page's label in the page box, the page menu and the thumbnail strip; numbers from 1.
QString pageLabel(int number);

// "*.bmp", "*.jpg", ...: every ending PageExtensions::pages() knows.
QStringList pagePatterns();
// The extended format lists its pages by their thumbnail members.
QStringList extendedFormatPatterns();
QStringList splitPatterns(const QString& patterns);

// The files of one folder matching the patterns (case-insensitive), hidden files left out,
// in NaturalOrder: numbers as numbers, letter case ignored.
PageList listPages(const QString& folder, const QStringList& patterns);

// The pages a folder will hold once the given file names are written into it: the same
// matching and order as listPages, without reading the folder.
PageList pagesFromNames(const QString& folder, const QStringList& names, const QStringList& patterns);

// The folder itself when it holds pages, else its first direct sub-folder (same order) that
// does; otherwise an empty list of the last candidate tried.
PageList findPageList(const QString& folder, const QStringList& patterns);

// Maps an extended-format thumbnail "NNNNN.thumb.jpg" to its full picture
// "NNNNN.fullpic.jpg" in the same folder; empty for any other name.
QString Thumb2Full(const QString& thumbFileName);

} // namespace strivela
