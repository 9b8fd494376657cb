/*
 * Layers one set of reading settings over another, field by field; an optional holding false
 * counts as set and hides the value under it.
 */
#include "loading/ComicSettings.h"

namespace strivela {

ComicSettings ComicSettings::over(const ComicSettings& under) const
{
    ComicSettings merged;
    merged.spreads = spreads ? spreads : under.spreads;
    merged.shifted = shifted ? shifted : under.shifted;
    merged.mangaOrder = mangaOrder ? mangaOrder : under.mangaOrder;
    merged.continuous = continuous ? continuous : under.continuous;
    merged.zoom = zoom ? zoom : under.zoom;
    return merged;
}

} // namespace strivela
