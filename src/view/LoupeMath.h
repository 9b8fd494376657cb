#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <optional>

namespace strivela {

// How the loupe looks: its power in screen pixels per pixel of the page's file, and the side
// of its square (the diameter of its circle) in logical pixels.
struct LoupeLook {
    static constexpr int MinPower = 1;
    static constexpr int MaxPower = 6;
    static constexpr int DefaultPower = 2;
    static constexpr int MinSize = 120;
    static constexpr int MaxSize = 600;
    static constexpr int SizeStep = 40;
    static constexpr int DefaultSize = 240;

    int power = DefaultPower;
    int size = DefaultSize;

    // Whole wheel notches up (positive) or down, kept within the bounds.
    LoupeLook withPowerStepped(int notches) const;
    LoupeLook withSizeStepped(int notches) const;
    // Values read from the options file, brought within the bounds.
    static LoupeLook bounded(int power, int size);
    // The look after a turn of the wheel (angleDelta in eighths of a degree) with the keys
    // held: Ctrl changes the power, Shift the size. None when the wheel is not the loupe's.
    std::optional<LoupeLook> afterWheel(Qt::KeyboardModifiers held, QPoint angleDelta) const;
};

// Which page of the drawing the pointer is over, and where on that page's file.
struct LoupeTarget {
    int page = 0;        // 0: the single page or the spread's left one; 1: the spread's right one
    QPointF onFile;      // in the file's pixels (of the part shown, after any crop)
};

// The page under point, a point of a drawing of size drawn in device pixels. left is the
// size of the single page's file (as shown, cropped), or the left one of a spread whose right
// one is right; a spread is drawn as joinSpread puts the two side by side. None off the page.
std::optional<LoupeTarget> loupeTarget(QPointF point, QSize drawn, QSize left, std::optional<QSize> right = {});

// The pixels of a file that a loupe of side devicePixels at power shows around
// the point centre: a square of side devicePixels / power, rounded up, centred there. It may
// run past the file's edges, where the loupe shows nothing.
QRect loupeFileRect(QPointF centre, int devicePixels, int power);

} // namespace strivela
