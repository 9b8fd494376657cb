#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QVector>

namespace strivela {

// The 29 toolbar and menu icons (16 x 16, drawn twice as fine for 2x screens), each with a key
// and, for most, a tag: the toolbars ask by key, the menus by a tag that begins the item's
// caption.
class IconSet {
public:
    struct Entry {
        QString key;
        QString tag;
        QPixmap pixmap;
        // The flat grey copy that disabled buttons and menu items show, made with the set.
        QPixmap disabled;
        // The same at 32 x 32 pixels, device pixel ratio 2.
        QPixmap pixmap2x;
        QPixmap disabled2x;
    };

    IconSet();

    const QVector<Entry>& entries() const { return m_entries; }
    // The icon with its grey copy as the disabled look.
    QIcon icon(const QString& key) const;
    QPixmap pixmap(const QString& key) const;
    QString tag(const QString& key) const;
    // The icon a menu item with this caption shows (see MenuIconRule); null when none.
    QIcon iconForCaption(const QString& caption) const;

private:
    const Entry* find(const QString& key) const;
    static QIcon iconOf(const Entry& entry);

    QVector<Entry> m_entries;
};

} // namespace strivela
