/*
 * Keeps the decoder's requests in step with the wishes last given and passes the finished pictures
 * on. An answer is matched by its decode key, then cached and announced under its file.
 * Withdrawing requests leaves the wishes in place, which is how a release after a hold knows what
 * to ask for again.
 */
#include "thumbs/ThumbnailFeed.h"

#include <algorithm>

namespace strivela {

ThumbnailFeed::ThumbnailFeed(PageDecoder& decoder, QObject* parent)
    : QObject(parent)
    , m_decoder(&decoder)
{
    connect(&decoder, &PageDecoder::decoded, this, &ThumbnailFeed::onDecoded);
    m_holdTimer.setSingleShot(true);
    connect(&m_holdTimer, &QTimer::timeout, this, &ThumbnailFeed::release);
}

ThumbnailFeed::~ThumbnailFeed()
{
    forgetAll();
}

void ThumbnailFeed::want(const QVector<Wish>& wishes)
{
    m_wanted = wishes;
    forgetUnwanted();
    if (!m_held)
        ask();
}

void ThumbnailFeed::ask()
{
    for (const Wish& wish : std::as_const(m_wanted)) {
        // A broken page's null picture also counts as held, so it is not requested again.
        if (m_cache.contains(wish.file) || m_asked.contains(wish.key))
            continue;
        m_asked.insert(wish.key, wish.file);
        m_decoder->request(wish.key, PageDecoder::Priority::VisibleThumbnail);
    }
}

bool ThumbnailFeed::isWanted(const DecodeKey& key) const
{
    return std::any_of(m_wanted.begin(), m_wanted.end(), [&key](const Wish& wish) { return wish.key == key; });
}

void ThumbnailFeed::forgetUnwanted()
{
    for (auto asked = m_asked.begin(); asked != m_asked.end();) {
        if (isWanted(asked.key())) {
            ++asked;
            continue;
        }
        m_decoder->forget(asked.key());
        asked = m_asked.erase(asked);
    }
}

void ThumbnailFeed::forgetAll()
{
    if (m_decoder) {
        for (auto asked = m_asked.constBegin(); asked != m_asked.constEnd(); ++asked)
            m_decoder->forget(asked.key());
    }
    m_asked.clear();
}

void ThumbnailFeed::onDecoded(const DecodeResult& result)
{
    // Answers to requests made by others, or withdrawn since, have no entry here and are dropped.
    const auto asked = m_asked.constFind(result.key);
    if (asked == m_asked.constEnd())
        return;
    const QString file = asked.value();
    m_asked.erase(asked);
    take(file, result.ok() ? result.image : QImage());
}

void ThumbnailFeed::take(const QString& file, const QImage& picture)
{
    m_cache.add(file, picture);
    Q_EMIT thumbnailMade(file, picture);
}

void ThumbnailFeed::markBroken(const QString& file)
{
    // Requests are keyed by decode key, so those for this file are found by value. They go before
    // the mark is stored, or a late answer could replace it.
    for (auto asked = m_asked.begin(); asked != m_asked.end();) {
        if (asked.value() != file) {
            ++asked;
            continue;
        }
        m_decoder->forget(asked.key());
        asked = m_asked.erase(asked);
    }
    take(file, QImage());
}

void ThumbnailFeed::hold()
{
    m_held = true;
    // Those asked for already would run beside the page's own decode and slow it: they are
    // asked for again on the release.
    forgetAll();
    // Another hold restarts the full limit: holds at 0 and 600 ms end at 1600 ms unless released
    // sooner.
    m_holdTimer.start(HoldLimitMs);
}

void ThumbnailFeed::release()
{
    m_holdTimer.stop();
    // With no hold on, a release asks for nothing.
    if (!m_held)
        return;
    m_held = false;
    ask();
}

bool ThumbnailFeed::isPending() const
{
    return std::any_of(m_wanted.begin(), m_wanted.end(), [this](const Wish& wish) { return !m_cache.contains(wish.file); });
}

void ThumbnailFeed::clear()
{
    forgetAll();
    m_wanted.clear();
    m_cache.clear();
    m_held = false;
    m_holdTimer.stop();
}

} // namespace strivela
