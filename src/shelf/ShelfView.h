#pragma once

#include "shelf/ShelfGrid.h"
#include "shelf/ShelfModel.h"

#include <QAbstractScrollArea>
#include <QString>
#include <QVector>

namespace strivela {

class ShelfCovers;

// The grid of covers: each with its title, its progress bar and its read or unread mark, under
// the headers of its groups. Keys: the arrows, Home, End, Page Up and Page Down move the
// selection, Return opens, Delete asks to take the comic off the shelf; a double click opens.
// The selection is kept by path, so it stays on its comic when the shelf is arranged again.
class ShelfView : public QAbstractScrollArea {
    Q_OBJECT
public:
    ShelfView(const ShelfModel& model, ShelfCovers& covers, QWidget* parent = nullptr);

    void setGroups(const QVector<ShelfGroup>& groups);
    const ShelfGrid& grid() const { return m_grid; }
    // The path of the item in grid order, or empty.
    QString pathAt(int item) const;
    int currentItem() const { return m_current; }
    QString currentPath() const { return pathAt(m_current); }
    // Selects the comic and scrolls to it; false when it is not shown.
    bool select(const QString& path);
    void selectItem(int item);

Q_SIGNALS:
    void openWanted(const QString& path);
    void removeWanted(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void layOut();
    void askCovers();
    void drawCell(QPainter& painter, int item, const QRect& rect);
    void drawCover(QPainter& painter, const ComicEntry& comic, const QRect& area);
    int itemUnder(const QPoint& viewportPoint) const;
    int entryOf(int item) const;

    const ShelfModel& m_model;
    ShelfCovers& m_covers;
    QVector<ShelfGroup> m_groups;
    QVector<int> m_entries;   // the model index of each item in grid order
    ShelfGrid m_grid;
    int m_current = -1;
};

} // namespace strivela
