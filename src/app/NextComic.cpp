/*
 * A path and one flag decide what a press past the end does; setting a path clears the flag, so it
 * is announced first.
 */
#include "app/NextComic.h"

namespace strivela {

void NextComic::setPath(const QString& path)
{
    m_path = path;
    m_announced = false;
}

NextComic::Step NextComic::turnPastTheEnd(Press press)
{
    if (m_path.isEmpty())
        return Step::None;
    if (!m_announced) {
        m_announced = true;
        return Step::Announce;
    }
    if (press == Press::Repeated)
        return Step::Stay;
    m_announced = false;
    return Step::Open;
}

} // namespace strivela
