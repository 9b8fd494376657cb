#pragma once

#include "common/Command.h"

#include <QImage>

#include <functional>
#include <memory>

class QPrinter;

namespace strivela {

class CommandHost;
class ImageEngine;

// What the window's commands do once the dispatcher has found their button enabled. They
// reach the window only through the host.
class CommandHandlers {
public:
    explicit CommandHandlers(CommandHost& host);
    ~CommandHandlers();

    // The handler of a command, run; a command without one does nothing. Failures are thrown
    // to the dispatcher, which reports them. A held key never opens another comic: its
    // repeats stop at the end of the one open.
    void run(Command command, Press press = Press::Fresh);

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
    void nextPage(Press press = Press::Fresh);
    void rotateLeft();
    void rotateRight();
    void rotate180();
    void flipHorizontal();
    void flipVertical();
    // The link button: a page of links to comic sites, in the user's browser.
    void openLinks();
    // The page as shown, on the printer chosen in the print window.
    void print();
    void printPicture(const QImage& page);
    // The page as decoded at full size, made a QImage away from the window's thread, then done here.
    void withShownQImage(std::function<void(const QImage&)> done);
    // The About box, modal over the window in front (the full-screen one in full screen).
    void about();

private:
    void turnPage(int step, Press press);
    void transform(const std::function<void(ImageEngine& page)>& change);

    CommandHost& m_host;
    // The current printer: what the print window chose stays for the rest of the run.
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace strivela
