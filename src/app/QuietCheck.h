#pragma once

#include <QAction>
#include <QSignalBlocker>

namespace strivela {

// A check item set by the program, not the reader: its listeners hear nothing of it.
inline void checkQuietly(QAction* item, bool checked)
{
    const QSignalBlocker block(item);
    item->setChecked(checked);
}

} // namespace strivela
