/*
 * Decides reading settings from layers of optional choices. changes() reduces two full sets to a
 * sparse one holding the differences, applied() lays such a set over a full one, and resolve()
 * picks each value from a comic's sources.
 */
#include "reading/ReadingSettings.h"

namespace strivela {

ReadingSettings SettingsResolution::resolve(const SettingsSources& s)
{
    const ComicSettings chosen = s.own.over(s.folder);
    ReadingSettings r;
    r.spreads = chosen.spreads.value_or(s.global.spreads);
    // The folder's shift can apply here, but the global one is not consulted.
    r.shifted = chosen.shifted.value_or(false);
    // With no own choice, a true comicInfoManga wins even over a folder's stored false; the next
    // line treats strip the same way.
    r.mangaOrder = s.own.mangaOrder.value_or(s.comicInfoManga || chosen.mangaOrder.value_or(s.global.mangaOrder));
    r.continuous = s.own.continuous.value_or(s.strip || chosen.continuous.value_or(s.global.continuous));
    r.zoom = chosen.zoom.value_or(s.global.zoom);
    return r;
}

ComicSettings SettingsResolution::changes(const ReadingSettings& before, const ReadingSettings& after)
{
    ComicSettings c;
    if (before.spreads != after.spreads)
        c.spreads = after.spreads;
    if (before.shifted != after.shifted)
        c.shifted = after.shifted;
    if (before.mangaOrder != after.mangaOrder)
        c.mangaOrder = after.mangaOrder;
    if (before.continuous != after.continuous)
        c.continuous = after.continuous;
    if (before.zoom != after.zoom)
        c.zoom = after.zoom;
    return c;
}

ReadingSettings SettingsResolution::applied(ReadingSettings r, const ComicSettings& c)
{
    r.spreads = c.spreads.value_or(r.spreads);
    r.shifted = c.shifted.value_or(r.shifted);
    r.mangaOrder = c.mangaOrder.value_or(r.mangaOrder);
    r.continuous = c.continuous.value_or(r.continuous);
    r.zoom = c.zoom.value_or(r.zoom);
    return r;
}

bool SettingsResolution::isStrip(const QVector<QSize>& pageSizes)
{
    int known = 0;
    int tall = 0;
    for (const QSize& size : pageSizes) {
        if (size.isEmpty())
            continue;
        ++known;
        // Strictly more than three times: 900 x 2700 does not count, 900 x 2701 does.
        if (qint64(size.height()) > 3 * qint64(size.width()))
            ++tall;
    }
    // A tie is not enough: 2 tall of 4 known gives 4 > 4, so no strip.
    return known > 0 && 2 * tall > known;
}

} // namespace strivela
