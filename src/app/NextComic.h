#pragma once

#include "common/Command.h"

#include <QString>

namespace strivela {

// The comic read on into from the last place of the open one: "Next" there first announces
// it, and the next fresh press opens it, while the repeats of a held key leave it announced,
// so that holding the key reads to the end of this comic and stops there.
class NextComic {
public:
    enum class Step {
        None,       // no comic comes after this one
        Announce,   // say that this was the last page, and what comes next
        Stay,       // a held key's repeat after the notice
        Open,       // open the next comic now
    };

    // The comic after the open one; empty when there is none.
    void setPath(const QString& path);
    const QString& path() const { return m_path; }
    // Any change of place makes the next press past the end announce again.
    void placeChanged() { m_announced = false; }
    Step turnPastTheEnd(Press press);

private:
    QString m_path;
    bool m_announced = false;
};

} // namespace strivela
