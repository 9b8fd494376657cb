#pragma once

#include "library/ComicEntry.h"

#include <QHash>
#include <QString>
#include <QVector>

namespace strivela {

enum class ShelfSort { Name, Added, LastRead };
enum class ShelfGrouping { None, Folder, Series };

// What the shelf's bar asks for.
struct ShelfQuery {
    QString text;   // searched for in the title, the series and the file name
    ShelfSort sort = ShelfSort::Name;
    ShelfGrouping grouping = ShelfGrouping::None;
};

// One line of the shelf: a header and its comics, by their index in the model.
struct ShelfGroup {
    QString title;
    QVector<int> items;
    bool oneRow = false;
};

// The comics of the shelf and how they are arranged for a query: the row of comics being
// read, latest first, then the rest, sorted and grouped. No widgets.
class ShelfModel {
public:
    int size() const { return int(m_entries.size()); }
    const ComicEntry& entry(int index) const { return m_entries.at(index).comic; }
    // -1 when the path is not on the shelf.
    int indexOf(const QString& path) const { return m_byPath.value(path, -1); }

    void setEntries(const ComicEntries& comics);
    // Adds the comics, or updates them when their path is there already.
    void put(const ComicEntries& comics);
    void remove(const QStringList& paths);
    void setPlace(const QString& key, int page, qint64 lastRead);
    void setFolderAvailable(const QString& folder, bool available);

    QVector<ShelfGroup> arrange(const ShelfQuery& query) const;

    // What a comic's name is sorted by: its title in lower case with every run of digits made
    // as long as the longest, so that "p2" comes before "p10" by a plain comparison.
    static QString nameKey(const QString& title);
    static bool matches(const ComicEntry& comic, const QString& text);
    static QString continueTitle() { return QStringLiteral("Продолжить чтение"); }
    static QString noSeriesTitle() { return QStringLiteral("Без серии"); }

private:
    struct Kept {
        ComicEntry comic;
        QString nameKey;
        QString searched;   // the texts a search looks in, joined once
    };
    void sortItems(QVector<int>& items, ShelfSort sort) const;
    QString groupOf(const ComicEntry& comic, ShelfGrouping grouping) const;

    QVector<Kept> m_entries;
    QHash<QString, int> m_byPath;
};

} // namespace strivela
