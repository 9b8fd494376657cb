#pragma once

#include "fullscreen/SlideshowTicker.h"

class QWidget;

namespace strivela {

class CommandHandlers;
class FullScreen;
class IconSet;
class MainWindow;
class Slideshow;

// Builds the slideshow and full screen for the window and ties their signals to its
// commands: the show's page turns, the interval box's Enter, the navigation panel's buttons,
// its page label and the "#Панель навигации" check.
class ReadingModes {
public:
    ReadingModes(MainWindow& window, CommandHandlers& handlers, const IconSet& icons, QWidget* viewport);

    Slideshow* slideshow() const { return m_slideshow; }
    FullScreen* fullScreen() const { return m_fullScreen; }

private:
    void buildSlideshow();
    void buildFullScreen(const IconSet& icons, QWidget* viewport);
    void turn(SlideTurn turn);

    MainWindow& m_window;
    CommandHandlers& m_handlers;
    Slideshow* m_slideshow = nullptr;    // owned by the window
    FullScreen* m_fullScreen = nullptr;  // owned by the window
};

} // namespace strivela
