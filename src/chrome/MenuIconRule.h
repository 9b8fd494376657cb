#pragma once

#include <QString>
#include <QStringList>

namespace strivela {

// Which icon a menu item gets: the first icon whose tag, compared without regard to letter
// case over the length of the shorter of tag and text, equals the start of the item's text.
// "Предыдущая страница\tPageUp" thus takes the icon tagged "Предыдущая страница". Icons
// without a tag, and items without text, match nothing.
class MenuIconRule {
public:
    // The index into tags, or -1 when no tag matches.
    static int match(const QStringList& tags, const QString& text);
};

} // namespace strivela
