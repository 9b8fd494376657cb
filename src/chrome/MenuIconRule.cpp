#include "chrome/MenuIconRule.h"

#include <algorithm>

namespace strivela {

int MenuIconRule::match(const QStringList& tags, const QString& text)
{
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < tags.size(); ++i) {
        const QString& tag = tags.at(i);
        // Compared over zero characters an empty tag would equal every caption.
        if (tag.isEmpty())
            continue;
        const int length = int(std::min(tag.size(), text.size()));
        if (QStringView(tag).left(length).compare(QStringView(text).left(length), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace strivela
