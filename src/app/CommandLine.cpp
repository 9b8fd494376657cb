#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>

namespace strivela {

namespace {

QString stripQuotes(QString text)
{
    if (text.startsWith(QLatin1Char('"')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('"')))
        text.chop(1);
    return text;
}

bool isFolderSwitch(const QString& text)
{
    const QString t = text.trimmed().toLower();
    return t.contains(QLatin1String("/d")) || t == QLatin1String("-d");
}

} // namespace

LaunchRequest parseCommandLine(const QStringList& arguments)
{
    LaunchRequest request;
    if (arguments.isEmpty())
        return request;
    QString path = arguments.first().trimmed();
    bool folderSwitch = false;
    for (int i = 1; i < arguments.size(); ++i)
        folderSwitch = folderSwitch || isFolderSwitch(arguments.at(i));
    // One argument may carry the switch after a quoted path, as a single command line would.
    if (path.startsWith(QLatin1Char('"'))) {
        const int close = path.indexOf(QLatin1Char('"'), 1);
        if (close > 0 && close < path.size() - 1) {
            folderSwitch = folderSwitch || isFolderSwitch(path.mid(close + 1));
            path = path.left(close + 1);
        }
    }
    path = stripQuotes(path).trimmed();
    if (path.isEmpty())
        return request;
    // A path relative to where the program was started is made whole, so that captions and
    // the folder dialog have a folder to name.
    const QFileInfo info(path);
    request.path = info.isRelative() ? QDir::cleanPath(info.absoluteFilePath()) : path;
    request.folder = folderSwitch || info.isDir();
    return request;
}

} // namespace strivela
