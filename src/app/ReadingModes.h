#pragma once

#include "common/Command.h"
#include "fullscreen/SlideshowTicker.h"

#include <functional>

class QComboBox;
class QWidget;

namespace strivela {

class CommandHandlers;
class CommandHost;
class FullScreen;
class IconSet;
class Slideshow;
class ViewMenu;

// Builds the slideshow and full screen for the window and ties their signals to its
// commands: the show's page turns, the interval box's Enter, the navigation panel's buttons
// (sent through the window's dispatcher), its page label and the "#Панель навигации" check.
class ReadingModes {
public:
    using Dispatch = std::function<void(Command)>;

    // The interval box takes typed seconds; the view menu's page menu and panel check serve
    // the full-screen panel.
    ReadingModes(CommandHost& host, CommandHandlers& handlers, Dispatch dispatch, const IconSet& icons,
                 QWidget* viewport, QComboBox& intervalBox, ViewMenu& menu);

    Slideshow* slideshow() const { return m_slideshow; }
    FullScreen* fullScreen() const { return m_fullScreen; }

private:
    void buildSlideshow(QComboBox& intervalBox);
    void buildFullScreen(const IconSet& icons, QWidget* viewport, ViewMenu& menu);
    void turn(SlideTurn turn);

    CommandHost& m_host;
    CommandHandlers& m_handlers;
    Dispatch m_dispatch;
    Slideshow* m_slideshow = nullptr;    // owned by the window
    FullScreen* m_fullScreen = nullptr;  // owned by the window
};

} // namespace strivela
