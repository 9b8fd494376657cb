#pragma once

#include "library/CoverCache.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QStringList>

#include <list>
#include <memory>

namespace strivela {

class PageDecoder;

// The covers the shelf draws, made lazily: only those on screen or a row away are asked for,
// on the page decoder's threads at its lowest priority, read from the thumbnail cache or made
// there. A cover no longer wanted when its turn comes is skipped. The pictures are kept at the
// size drawn, a bounded number of them.
class ShelfCovers : public QObject {
    Q_OBJECT
public:
    static constexpr int KeptCovers = 240;

    ShelfCovers(const CoverCache& cache, PageDecoder& decoder, const QSize& size, QObject* parent = nullptr);

    // Null while the cover is not made (or cannot be).
    QImage cover(const QString& path) const { return m_kept.value(path); }
    // Why the cover cannot be made; empty when it can.
    QString problem(const QString& path) const { return m_problems.value(path); }
    // The covers wanted now, most urgent first; the earlier wishes not among them are dropped.
    void want(const QStringList& paths);
    // The file changed or went: its cover is made again when next wanted.
    void forget(const QString& path);

Q_SIGNALS:
    void ready(const QString& path);

private:
    struct Wanted {
        QMutex mutex;
        QSet<QString> paths;
    };
    void arrived(const QString& path, const QImage& image, const QString& problem);
    void keep(const QString& path, const QImage& image);

    CoverCache m_cache;
    PageDecoder& m_decoder;
    QSize m_size;
    std::shared_ptr<Wanted> m_wanted = std::make_shared<Wanted>();
    QSet<QString> m_underWay;
    QHash<QString, QImage> m_kept;
    std::list<QString> m_order;   // least recently kept first
    QHash<QString, QString> m_problems;
};

} // namespace strivela
