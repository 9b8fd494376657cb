#pragma once

#include <functional>
#include <memory>

class QPrinter;

namespace strivela {

class ImageEngine;
class MainWindow;

// What the window's commands do once the dispatcher has found their button enabled; the
// command table names one of these for each command that does something.
class CommandHandlers {
public:
    explicit CommandHandlers(MainWindow& window);
    ~CommandHandlers();

    void OpenFile();
    void OpenFolder();
    void showThumbs();
    void smoothScalingChanged();
    void correctionsChanged();
    void showSlideshowGroup();
    void enterFullScreen();
    void leaveFullScreen();
    void startSlideshow();
    void stopSlideshow();
    // Enter in the interval box: a typed value in range becomes "N сек.", else a warning.
    void confirmTypedInterval();
    void copy();
    void savePic();
    void saveAs();
    void previousPage();
    void nextPage();
    void rotateLeft();
    void rotateRight();
    void rotate180();
    void flipHorizontal();
    void flipVertical();
    // The link button: a page of links to comic sites, in the user's browser.
    void openLinks();
    // The page as shown, on the printer chosen in the print window.
    void print();
    // The About box, modal over the window in front (the full-screen one in full screen).
    void about();

private:
    void turnPage(int step);
    // What a running show switches off, or on again when it stops.
    void setSlideshowControls(bool running);
    void transform(const std::function<void(ImageEngine& page)>& change);

    MainWindow& m_window;
    // The current printer: what the print window chose stays for the rest of the run.
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace strivela
