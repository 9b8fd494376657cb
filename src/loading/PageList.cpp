/*
 * Builds the ordered page list of a comic, either from a folder on disk or from file names known
 * beforehand. Both ways end in the same natural sort, so a page keeps its index whichever way the
 * list was made. The search for the folder that holds the pages repeats the plain listing on
 * sub-folders until one gives a result.
 */
#include "loading/PageList.h"

#include "common/NaturalOrder.h"
#include "common/PageExtensions.h"
#include "common/PathHelpers.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

namespace strivela {

namespace {

void sortNames(QStringList& names)
{
    NaturalOrder().sort(names);
}

QString withoutTrailingSlash(QString folder)
{
    // The size check keeps the root folder "/" whole, while "/a//" becomes "/a".
    // PageList::pathOf() puts its own slash back.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace

QStringList splitPatterns(const QString& patterns)
{
    return patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString pageLabel(int number)
{
    return QStringLiteral("Стр. ") + QString::number(number);
}

QStringList pagePatterns()
{
    QStringList patterns;
    for (const QString& ext : PageExtensions::pages())
        patterns << QStringLiteral("*.") + ext;
    return patterns;
}

QStringList extendedFormatPatterns()
{
    return {QStringLiteral("*.thumb.jpg")};
}

PageList listPages(const QString& folder, const QStringList& patterns)
{
    PageList list;
    list.folder = withoutTrailingSlash(folder);
    // QDir matches name filters case-insensitively unless told otherwise, and leaves hidden
    // (dot) files out unless QDir::Hidden is given.
    const QDir dir(list.folder);
    // Left unsorted by QDir because sortNames() sets the order.
    QStringList names = dir.entryList(patterns, QDir::Files, QDir::NoSort);
    sortNames(names);
    list.files = names;
    return list;
}

PageList pagesFromNames(const QString& folder, const QStringList& names, const QStringList& patterns)
{
    PageList list;
    list.folder = withoutTrailingSlash(folder);
    QVector<QRegularExpression> matchers;
    // The converted expression is anchored at both ends, so "*.jpg" does not match "a.jpg.txt".
    for (const QString& pattern : patterns)
        matchers << QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                       QRegularExpression::CaseInsensitiveOption);
    // Compares names exactly: a repeated "a.jpg" is dropped, but "A.jpg" beside it stays as a page
    // of its own.
    QSet<QString> seen;
    for (const QString& name : names) {
        // Hidden files are left out, as the folder listing leaves them out.
        if (name.startsWith(QLatin1Char('.')) || seen.contains(name))
            continue;
        for (const QRegularExpression& matcher : matchers) {
            if (matcher.match(name).hasMatch()) {
                list.files << name;
                seen.insert(name);
                // A name that fits several patterns is still listed once.
                break;
            }
        }
    }
    sortNames(list.files);
    return list;
}

PageList findPageList(const QString& folder, const QStringList& patterns)
{
    PageList list = listPages(folder, patterns);
    if (!list.isEmpty())
        return list;
    QDir dir(list.folder);
    QStringList subFolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    sortNames(subFolders);
    // With sub-folders "10" and "2", "2" is tried first. Folders deeper than one level are not
    // searched.
    for (const QString& sub : subFolders) {
        list = listPages(dir.filePath(sub), patterns);
        if (!list.isEmpty())
            return list;
    }
    return list;
}

QString Thumb2Full(const QString& thumbFileName)
{
    const QString ext = GetExt(thumbFileName);
    const QString base = StripExtension(thumbFileName);
    // For "00001.thumb.jpg" the base is "00001.thumb", whose own ending is "thumb"; stripping that
    // too leaves "00001" for the new name.
    if (GetExt(base) != QLatin1String("thumb"))
        return {};
    return StripExtension(base) + QStringLiteral(".fullpic.") + ext;
}

} // namespace strivela
