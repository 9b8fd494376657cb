#include "chrome/PictureFolderCheck.h"

#include <QDir>
#include <QDirIterator>

namespace strivela {

PictureFolderCheck::PictureFolderCheck(const QString& patterns)
{
    const QStringList parts = patterns.split(QLatin1Char('|'));
    if (parts.isEmpty() || parts.first().isEmpty())
        return;
    for (const QString& p : parts) {
        if (!p.isEmpty())
            m_patterns << p;
    }
}

bool PictureFolderCheck::passes(const QString& folder) const
{
    if (!checks())
        return true;
    if (folder.isEmpty())
        return false;
    // Without QDir::CaseSensitive the name filters ignore letter case; subfolders are not
    // looked into, and a folder named like a picture is no picture.
    QDirIterator it(folder, m_patterns, QDir::Files | QDir::Hidden);
    return it.hasNext();
}

} // namespace strivela
