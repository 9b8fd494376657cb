#pragma once

#include "common/Command.h"
#include "loading/ComicBookmarks.h"
#include "loading/ComicInfo.h"
#include "loading/ReadingPlaces.h"
#include "app/NextComic.h"
#include "decoder/WholePage.h"
#include "reading/PageArrangement.h"
#include "reading/Reader.h"
#include "reading/ReadingMemory.h"
#include "view/RenderMath.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>

class QComboBox;

namespace strivela {

class ComicArrangement;
class ContinuousSurface;
class ContinuousView;
class PageDecoder;
class NavigationPanel;
class PageCaption;
class PageSurface;
class PageView;
class PlaceControls;
class SinglePageSurface;
class StripProbe;
class ThumbnailPanel;
class ViewMenu;

// The open comic's life in the window: LoadArc, LoadComix and CloseComix in the order the
// user sees their effects, the way it is read (its settings, kept for it), and the place the
// reader is at, shown on the page surface the reading asks for and in the controls that
// follow it. The reader decides where the user is; this only shows it.
class ComicController : public QObject {
    Q_OBJECT
public:
    // What the window around the comic does when it opens and closes.
    struct Window {
        // Title (the ComicInfo caption, or empty for the file's name), recent list, enablement.
        std::function<void(const QString& sourcePath, const QString& title)> opened;
        std::function<void()> closed;
        std::function<void()> placeChanged;                        // next/prev enablement, also once opened
        std::function<void(QMessageBox::Icon, const QString&)> message;
        std::function<void(int number, const QString& where, const QString& description)> error;
        std::function<bool()> zoomAcceptable;                      // a typed zoom within bounds
        std::function<Zoom()> zoom;                                // the zoom box's choice
        std::function<ZoomChoice()> zoomChoice;                    // the same, as it is kept
        std::function<void(const ZoomChoice&)> showZoom;           // the box shows it, quietly
    };
    struct Controls {
        QComboBox* pageBox = nullptr;
        ThumbnailPanel* strip = nullptr;
        PageView* view = nullptr;
        ContinuousView* continuous = nullptr;
        ViewMenu* viewMenu = nullptr;
        PageCaption* caption = nullptr;
        NavigationPanel* fullScreenPanel = nullptr;
        PageDecoder* decoder = nullptr;
    };

    // How the comic is read: the options of the reading menu.
    struct Reading {
        bool resume = true;
        bool spreads = false;
        bool shifted = false;
        bool mangaOrder = false;
        // Pages one under the other in the continuous view; no spreads then.
        bool continuous = false;
        // Comics opened leave no trace: no place or bookmark is kept.
        bool privately = false;
        // A wide page read a page at a time is shown as its two halves in turn.
        bool splitSpreads = false;
    };

    // The place is kept when the comic is closed (CloseComix), which the window's shutdown does.
    ComicController(Reader& reader, Controls controls, Window window, QObject* parent = nullptr);

    // Lays the open comic out again for the options and shows the same page.
    void setReading(const Reading& reading);
    const Reading& reading() const { return m_reading; }
    // The reading as the reading menu's check items show it (the pair shift is a command there).
    void readReadingMenu();
    // Where the places are kept from now on, in place of the state folder's file.
    void setPlaceBook(std::shared_ptr<PlaceBook> book)
    {
        m_bookmarks.setBook(book);
        m_memory.setBook(book);
        m_places.setBook(std::move(book));
    }
    // The reader chose a zoom in the zoom box (not the program): the open comic keeps it.
    void zoomChosen();
    // "Сбросить настройки комикса": the open comic forgets what was chosen for it and for its
    // folder, and is read as the options file says.
    void resetComicSettings();
    // The settings the comic on screen is read with.
    ReadingSettings readingSettings() const;
    // The options file's settings, which the controls show only while no comic is open.
    const ReadingSettings& globalSettings() const { return m_memory.global(); }
    // The open comic's pages were found to be strips (known from their headers, read on a worker).
    bool isStripComic() const;
    // The open comic's bookmarks, kept in the place book.
    const ComicBookmarks& bookmarks() const { return m_bookmarks; }
    // Marks the page shown, or takes its mark away; the strip follows. False when it could not be kept.
    bool toggleBookmark();
    // Keeps the place now, as when the shelf is shown over the open comic.
    void keepPlace() { rememberPlace(); }

    void LoadArc(const QString& fname, bool folder);
    void LoadComix(const QString& folder);
    void LoadComix(const PageList& pages);
    void CloseComix();
    void ApplyZoom();
    // The caption for the page on screen.
    void updatePageCaption();
    // Opens the comic after or before the open one in its folder, in page order.
    void openNextComic();
    void openPreviousComic();
    // "Next" on the last place: the first time the caption says it was the last page and
    // what comes next; the next fresh press opens the next comic, while the repeats of a held
    // key leave it announced. False when there is none, and the caption says that this was
    // the last page of them all (of a comic file; a folder of pictures has no comics beside it).
    bool turnPastTheEnd(Press press);
    // The comic after the open one in its folder; empty when there is none.
    QString nextComic() const { return m_next.path(); }
    // Draws the place again from the files, as when the corrections change.
    void showAgain();
    // True while pages stand one under the other.
    bool isContinuous() const { return m_reading.continuous; }
    // The file of the page shown (at the middle of the pages one under the other); empty when none.
    QString shownPageFile() const;
    // The page shown, whole, into picture: what copy, save and print take.
    void workOnShownPicture(WholePage::Work work);
    // True when a spread's later page is drawn on the left: the option, or the comic's own
    // ComicInfo, whose word is in the reading the comic was opened with unless the reader
    // chose otherwise.
    bool isMangaOrder() const { return m_reading.mangaOrder; }
    // A recent entry chosen from the menu: opened when it is still there.
    void openRecent(const QString& path);

private:
    void onListed();
    void onPositionChanged(const ReadingPosition& position);
    void onPageReady(int page);
    void onUnpackingFinished(bool anyPage);
    void finishOpening(const QString& fname, bool folder);
    void showNoPagesMessage(bool folder, const QString& path = QString());
    PageArrangement::Way arrangementWay() const;
    void rememberPlace();
    void openSibling(int direction);
    // The caption on the last place of a comic file when no comic comes after it.
    void showLastOfAll();
    // The surface for the reading set now takes the screen; the same page stays current.
    void switchSurfaces();
    // The settings shown in the reading menu and the zoom box, without telling their listeners.
    void showSettings(const ReadingSettings& settings);
    // The settings shown, and the open comic laid out and drawn for them.
    void applySettings(const ReadingSettings& settings);
    // The reading menu's changes, as the reader made them, kept for the comic.
    void noteChange(const Reading& after);
    void probeStrip();
    void onStripFound();
    // The caption, the page box and the panel say where the reader is.
    void followPlace();

    Reader& m_reader;
    Controls m_c;
    Window m_window;
    Reading m_reading;
    PlaceControls* m_place = nullptr;
    ComicArrangement* m_arrangement = nullptr;
    StripProbe* m_stripProbe = nullptr;
    SinglePageSurface* m_single = nullptr;
    ContinuousSurface* m_continuous = nullptr;
    // The surface on screen, for the reading set now.
    PageSurface* m_surface = nullptr;
    NextComic m_next;
    QString m_opening;      // the archive being listed, opened once its pages are known
    ReadingPlaces m_places;
    QString m_placeKey;     // the open comic in the reading places; empty when not kept
    ComicBookmarks m_bookmarks;
    ComicInfo m_info;
    ReadingMemory m_memory{ReadingPlaces::defaultFolder()};
    ZoomChoice m_zoom;          // the zoom the open comic is read with, as last shown or chosen
};

} // namespace strivela
