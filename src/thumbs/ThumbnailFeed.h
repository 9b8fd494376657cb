#pragma once

#include "decoder/PageDecoder.h"
#include "thumbs/ThumbCache.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

namespace strivela {

// The strip's thumbnails, asked of the program's page decoder. The slots say which pictures
// they show; those not made yet are requested at VisibleThumbnail priority, the top slot first,
// and those no slot shows any more are forgotten, so a strip scrolled on never waits for the
// pages it left. The pictures made are kept here, in a cache bounded in entries, and not by the
// decoder, whose byte bound is the pages' own (a strip scrolled through a long comic would
// otherwise push the pages' drawings out of it). A page that cannot be decoded is kept as a null
// picture, its broken mark, so that scrolling back does not decode it again.
//
// While held (the page the reader asked for is being drawn), nothing is asked and what was asked
// is withdrawn, so that no thumbnail is decoded beside that page; the release asks for what the
// slots show by then, and a hold ends by itself after HoldLimitMs. No widgets.
class ThumbnailFeed : public QObject {
    Q_OBJECT
public:
    // The longest a page being drawn holds the thumbnails back.
    static constexpr int HoldLimitMs = 1000;

    // A picture a slot shows: the file it is kept by, and what the decoder makes it from.
    struct Wish {
        QString file;
        DecodeKey key;
    };

    explicit ThumbnailFeed(PageDecoder& decoder, QObject* parent = nullptr);
    // What is still asked for is forgotten, if the decoder is still there.
    ~ThumbnailFeed() override;

    // The pictures the slots show now, the top slot first.
    void want(const QVector<Wish>& wishes);
    // The page of file cannot be decoded: it shows the broken mark, whatever was asked for it.
    void markBroken(const QString& file);
    void hold();
    void release();
    bool isHeld() const { return m_held; }
    // Some picture wanted has not come yet, asked for or waiting for the release.
    bool isPending() const;
    // The comic closed: nothing asked, nothing kept, no hold.
    void clear();

    ThumbCache& cache() { return m_cache; }
    const ThumbCache& cache() const { return m_cache; }

Q_SIGNALS:
    // The picture of file is there; a null picture for a page that cannot be decoded.
    void thumbnailMade(const QString& file, const QImage& picture);

private:
    void ask();
    void forgetUnwanted();
    void forgetAll();
    bool isWanted(const DecodeKey& key) const;
    void onDecoded(const DecodeResult& result);
    void take(const QString& file, const QImage& picture);

    // In the main window the decoder is a member, gone before the window's child widgets.
    QPointer<PageDecoder> m_decoder;
    ThumbCache m_cache;
    QVector<Wish> m_wanted;
    QHash<DecodeKey, QString> m_asked;   // requested and not come, with the file each is kept by
    QTimer m_holdTimer;
    bool m_held = false;
};

} // namespace strivela
