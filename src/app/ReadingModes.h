#pragma once

#include "common/Command.h"
#include "fullscreen/SlideshowTicker.h"

#include <functional>

class QWidget;

namespace strivela {

class CommandHandlers;
class CommandHost;
class FullScreen;
class IconSet;
class Slideshow;

// Builds the slideshow and full screen for the window and ties their signals to its
// commands: the show's page turns, the interval box's Enter, the navigation panel's buttons
// (sent through the window's dispatcher), its page label and the "#Панель навигации" check.
class ReadingModes {
public:
    using Dispatch = std::function<void(Command)>;

    ReadingModes(CommandHost& host, CommandHandlers& handlers, Dispatch dispatch, const IconSet& icons,
                 QWidget* viewport);

    Slideshow* slideshow() const { return m_slideshow; }
    FullScreen* fullScreen() const { return m_fullScreen; }

private:
    void buildSlideshow();
    void buildFullScreen(const IconSet& icons, QWidget* viewport);
    void turn(SlideTurn turn);

    CommandHost& m_host;
    CommandHandlers& m_handlers;
    Dispatch m_dispatch;
    Slideshow* m_slideshow = nullptr;    // owned by the window
    FullScreen* m_fullScreen = nullptr;  // owned by the window
};

} // namespace strivela
