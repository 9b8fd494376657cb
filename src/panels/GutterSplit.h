#pragma once

#include <QRect>
#include <QVector>

namespace strivela {

class GutterMap;

// Cuts the page along gutters that run across the whole of what is being cut, first into rows
// (top to bottom), then each row into columns (left to right, or right to left for manga),
// and so on down. The pieces that cannot be cut further are the panel candidates, in reading
// order: a tall panel beside a stack is cut off first, so it is read before the stack.
class GutterSplit {
public:
    enum class Columns { LeftToRight, RightToLeft };

    GutterSplit(const GutterMap& map, Columns columns);
    // Only the given area of the map, as a stretch found depth levels down.
    GutterSplit(const GutterMap& map, Columns columns, const QRect& area, int depth);

    // Candidates in map pixels, trimmed to their ink, in reading order.
    const QVector<QRect>& pieces() const { return m_pieces; }

private:
    struct Span {
        int begin;
        int end;
    };

    void split(const QRect& area, int depth);
    QVector<QRect> uncutPieces(const QRect& area, int depth) const;
    QRect trimmed(const QRect& area) const;
    QVector<Span> bands(const QRect& area, Qt::Orientation across) const;
    bool isGutterLine(const QRect& area, Qt::Orientation across, int line) const;
    bool isBalloonCrossing(Qt::Orientation across, int line, int runStart, int run) const;
    int openAcross(Qt::Orientation across, int line, int at, int reach) const;
    int longestClosedRun(const QRect& area, Qt::Orientation across, int line, int& start) const;
    bool endsOpen(const QRect& area, Qt::Orientation across, int line) const;
    bool isEmptyLine(const QRect& area, Qt::Orientation across, int line) const;

    const GutterMap& m_map;
    Columns m_columns;
    int m_minGutter = 2;
    QVector<QRect> m_pieces;
};

} // namespace strivela
