/*
 * Text helpers for paths separated by "/", with a forgiving number parser and a rounding function
 * beside them. Apart from the folder check, they work on the text alone and do not look at the
 * disk. Input they cannot use gives an empty string, false or zero instead of an error.
 */
#include "loading/PathHelpers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace strivela {

QString GetExt(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == path.size() - 1)
        return {};
    const QString ext = path.mid(dot + 1);
    // An ending longer than ten characters is taken as part of the name, not as an extension.
    if (ext.size() > 10)
        return {};
    return ext.toLower();
}

QString fileNameOf(const QString& path)
{
    QString p = path;
    // One trailing slash is dropped, so "/a/b/" gives "b". Text with no slash left gives an empty
    // string, even when it is a bare file name.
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
    // "/a/b" gives "/a", but "/a" and "/a/b/" both give an empty string: neither the root nor a
    // path ending in a slash has a parent here.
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
    // Too long a number keeps its low digits: at width 3, 12345 becomes "345" and 7 becomes "007".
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
    // The path must already be absolute and clean, apart from letter case. A relative path, a
    // trailing slash or a ".." gives false even when the folder exists.
    return QDir::cleanPath(info.absoluteFilePath()).compare(path, Qt::CaseInsensitive) == 0;
}

double leadingNumber(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    QString number;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        number += text[i++];
    bool seenDigit = false;
    bool seenPoint = false;
    // Reads up to the first character that cannot continue the number: " -12.5abc" gives -12.5 and
    // "1.2.3" gives 1.2.
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            number += c;
            seenDigit = true;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            number += c;
            seenPoint = true;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0.0;
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0.0;
}

qint64 roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Keep far-out values representable; callers compare them against small ranges.
    value = std::clamp(value, -1e15, 1e15);
    // nearbyint() follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5
    // gives 4.
    return static_cast<qint64>(std::nearbyint(value));
}

} // namespace strivela
