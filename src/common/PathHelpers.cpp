/*
 * Cuts paths up as plain text, by the last dot or slash; only FolderExists asks the file system.
 */
#include "common/PathHelpers.h"

#include <QDir>
#include <QFileInfo>


namespace strivela {

QString GetExt(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == path.size() - 1)
        return {};
    const QString ext = path.mid(dot + 1);
    // An ending of more than ten characters counts as no extension.
    if (ext.size() > 10)
        return {};
    return ext.toLower();
}

QString fileNameOf(const QString& path)
{
    QString p = path;
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return p.mid(slash + 1);
}

QString GetName(const QString& path)
{
    return fileNameOf(path).toLower();
}

QString parentOf(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // A path directly under the root, such as "/a", has no parent here, nor has one ending in a
    // slash.
    if (slash <= 0 || slash == path.size() - 1)
        return {};
    return path.left(slash);
}

QString GetPath(const QString& path)
{
    return parentOf(path).toLower();
}

QString AddBackslash(const QString& text)
{
    return text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/');
}

QString StripExtension(const QString& text)
{
    const int dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot);
}

QString ZeroPad(qint64 number, int width)
{
    QString digits = QString::number(number);
    // Too long a number keeps its last digits: at width 3, 12345 gives "345", while 7 gives "007".
    if (digits.size() > width)
        return digits.right(width);
    return digits.rightJustified(width, QLatin1Char('0'));
}

bool FolderExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    // The path must already be absolute and clean, letter case aside: "/a/b/" is refused because
    // cleaning drops its last slash.
    return QDir::cleanPath(info.absoluteFilePath()).compare(path, Qt::CaseInsensitive) == 0;
}

} // namespace strivela
