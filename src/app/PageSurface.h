#pragma once

#include "decoder/WholePage.h"
#include "reading/ReadingPosition.h"
#include "view/RenderMath.h"

#include <QSize>
#include <QString>

namespace strivela {

// Where the open comic's pages are shown: a page or spread at a time, or the pages one
// under the other. The comic's controller drives whichever the reading asks for through
// this, and never asks which one it is.
class PageSurface {
public:
    virtual ~PageSurface() = default;

    // The surface takes the screen from the other one, or gives it up; the keyboard focus
    // stays on the page when it was there.
    virtual void enter(bool pageHadFocus) = 0;
    virtual void leave(bool pageHadFocus) = 0;
    // True when the window's focus is on this surface's page.
    virtual bool holdsFocus() const = 0;

    // A comic's pages were listed: what was kept of the comic before is let go. Every surface
    // hears it, shown or not.
    virtual void comicListed() = 0;
    // The listed pages are set out on the surface on screen.
    virtual void setOutPages() = 0;
    // A page's file was unpacked.
    virtual void pageReady(int page) = 0;
    // The reader moved to position.
    virtual void show(const ReadingPosition& position) = 0;
    // The place is drawn again from the files, as when the corrections change.
    virtual void showAgain() = 0;
    // The zoom chosen applies from now on; false when there is no page to follow it.
    virtual bool applyZoom(const Zoom& zoom) = 0;
    // The caption says what is shown at the reader's place.
    virtual void describe() = 0;

    // The file of the page shown (the first of a spread); empty when none.
    virtual QString shownPageFile() const = 0;
    // The page shown, whole, into picture: what copy, save and print take.
    virtual void workOnShown(WholePage::Work work) = 0;
    // The comic was closed.
    virtual void clear() = 0;
};

} // namespace strivela
