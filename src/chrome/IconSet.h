#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QVector>

namespace strivela {

// The 29 toolbar and menu icons (16 x 16), each with a key and, for most, a tag: the
// toolbars ask by key, the menus by a tag that begins the item's caption.
class IconSet {
public:
    struct Entry {
        QString key;
        QString tag;
        QPixmap pixmap;
    };

    IconSet();

    const QVector<Entry>& entries() const { return m_entries; }
    QIcon icon(const QString& key) const;
    QPixmap pixmap(const QString& key) const;
    QString tag(const QString& key) const;
    // The icon whose tag is a prefix of the caption; null when none is.
    QIcon iconForCaption(const QString& caption) const;

private:
    QVector<Entry> m_entries;
};

} // namespace strivela
