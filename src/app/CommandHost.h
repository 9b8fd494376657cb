#pragma once

#include "common/Command.h"
#include "decoder/WholePage.h"
#include "export/SaveCommands.h"
#include "view/ViewOptions.h"

#include <QString>

class QSettings;
class QWidget;

namespace strivela {

class Reader;
class Slideshow;
class UserMessages;
struct ComicState;

// What the commands' handlers need of the window that runs them: the open comic, the page on
// screen, and the few controls whose state the commands read or set. The window implements it;
// handlers and the reading modes know nothing else of it.
class CommandHost {
public:
    virtual ~CommandHost() = default;

    // The window dialogs and message boxes open over.
    virtual QWidget* dialogParent() = 0;
    virtual UserMessages& messages() = 0;
    virtual void showWarning(const QString& text) = 0;

    virtual const ComicState& comic() const = 0;
    // True while an archive's pages are still being unpacked.
    virtual bool isUnpacking() const = 0;
    virtual void LoadArc(const QString& fname, bool folder) = 0;

    virtual bool hasPage() const = 0;
    // The page file on screen; empty when none.
    virtual QString currentPageFile() const = 0;
    // Work on the page as decoded at full size, with its corrections and transforms: what is
    // copied, saved, printed, turned and flipped. It is read and worked on away from the
    // window's thread; a change is drawn once made, and a failure is told as the command's.
    virtual void workOnShownPicture(WholePage::Work work) = 0;
    virtual void ApplyZoom() = 0;
    // The page drawn again from its decoded picture, for a new scaling mode.
    virtual void redrawScaled() = 0;

    // Where the reader stands, and the way to move it: turning goes by place (a spread is one).
    virtual Reader& reader() = 0;
    // "Next" on the last place: announces the next comic of the folder, or opens it when it was
    // announced already and this is a fresh press. False when there is none.
    virtual bool turnPastTheEnd(Press press) = 0;
    // Opens the comic after (+1) or before (-1) the open one in its folder.
    virtual void openSiblingComic(int direction) = 0;
    // Ends the program as closing its window does.
    virtual void quit() = 0;
    // The place drawn again from its files, as when the corrections change.
    virtual void showAgain() = 0;
    // What the save commands ask of the user.
    virtual SaveCommands::Ui saveUi(QSettings& settings) = 0;
    // The page chosen (from 0; -1 while none is) and the way to choose another.
    virtual int currentPage() const = 0;
    virtual void goToPage(int index) = 0;

    // The state a toggle button of the toolbars was left in by the reader's press.
    virtual bool isPressed(Command command) const = 0;
    // How the page is drawn; the controls show what is set, and the view draws with it.
    virtual const ViewOptions& viewOptions() const = 0;
    virtual void setViewOptions(const ViewOptions& options) = 0;
    // The thumbnail strip shown or hidden, the viewport taking the room it leaves.
    virtual void setThumbsShown(bool shown) = 0;
    // The slideshow's buttons on the main toolbar shown or hidden.
    virtual void setSlideshowGroupShown(bool shown) = 0;
    // The controls of a show that runs (stop) or does not (start, the interval).
    virtual void setSlideshowRunning(bool running) = 0;
    // The interval as the box shows it, chosen or typed; and a typed one shown as confirmed.
    virtual QString slideInterval() const = 0;
    virtual void showTypedInterval(const QString& text) = 0;
    virtual Slideshow* slideshow() const = 0;
    virtual void SetFullScreen(bool en) = 0;

    // Pages stand one under the other: a slideshow goes a screen at a time, to the next
    // page's top at a page's end, and the page at the middle is the one copied or saved.
    virtual bool isContinuous() const { return false; }
    // One screen further down the strip; false at its end.
    virtual bool scrollOneScreen() { return false; }
    virtual bool isAtStripEnd() const { return false; }
    // The shelf from the page, the page from the shelf.
    virtual void switchLibrary() {}
    // Marks the page shown, or takes its mark away.
    virtual void toggleBookmark() {}
    // Shows or hides the magnifier over the page.
    virtual void toggleLoupe() {}
    // The scrolling commands of "Прокрутка как в читалках".
    virtual void scrollLikeReaders(Command, Press) {}
    // Reading by panels on or off.
    virtual void togglePanels() {}
};

} // namespace strivela
