#pragma once

#include <QFileInfo>
#include <QMetaType>
#include <QString>
#include <QVector>

namespace strivela {

// One comic of the library as the shelf shows it: where it is, what it is called, how far it
// has been read. Plain data, copied between the scanner's thread and the window's.
struct ComicEntry {
    QString path;
    QString key;        // the content key the reading places use
    QString folder;     // the library folder it was found under
    QString series;     // from its ComicInfo.xml
    QString number;
    QString infoTitle;
    int pages = 0;
    int page = -1;      // the reading place, from 0; -1 when never opened
    qint64 added = 0;   // seconds since 1970
    qint64 lastRead = 0;
    qint64 size = 0;
    qint64 mtime = 0;   // milliseconds since 1970, as the file system gives it
    bool available = true;   // false while its folder's disk is not there
    QString problem;    // why it cannot be read; empty when it can

    QString fileName() const { return QFileInfo(path).fileName(); }
    // "Series #Number" when its ComicInfo gives a series, else the file name.
    QString title() const
    {
        if (series.isEmpty())
            return fileName();
        return number.isEmpty() ? series : series + QStringLiteral(" #") + number;
    }
    bool isRead() const { return pages > 0 && page >= pages - 1; }
    bool isBegun() const { return lastRead > 0 && !isRead(); }
    // The share read, 0 to 1: the place out of the page count.
    double progress() const { return pages > 0 && page >= 0 ? double(page + 1) / pages : 0.0; }
};

using ComicEntries = QVector<ComicEntry>;

} // namespace strivela

Q_DECLARE_METATYPE(strivela::ComicEntry)
Q_DECLARE_METATYPE(strivela::ComicEntries)
