#pragma once

namespace strivela {

// Every user action of the main window. Kept below the layers that offer commands (the
// thumbnail strip, the navigation panel) so that they can name one without knowing the window.
enum class Command {
    Open, SavePic, SaveAs, Print, Thumbs, SmoothScaling, ColourCorrection, Sharpening, FullScreen, Slides,
    SlideRun, SlideStop, Copy, About,
    Prev, Next, RotateLeft, RotateRight, Rotate180, FlipHorizontal, FlipVertical,
    OpenFolder, LeaveFullScreen, NextComic, PreviousComic, Quit,
    Library,
    Bookmark,
    Loupe,
    // Scrolling as in other readers, while "Прокрутка как в читалках" is on.
    ScrollDown, ScrollUp, ScreenDown, ScreenUp, FirstPage, LastPage,
    Panels, FirstPanel, LastPanel,
};

// How a command was asked for. A key held down repeats its command; a repeat turns pages but
// never stands for a press of its own where a press confirms something.
enum class Press { Fresh, Repeated };

} // namespace strivela
