#pragma once

#include "reading/Reader.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>

class QComboBox;

namespace strivela {

class NavigationPanel;
class PageCaption;
class PageView;
class ThumbnailPanel;
class ViewMenu;

// The open comic's life in the window: LoadArc, LoadComix and CloseComix in the order the
// user sees their effects, and the controls that follow the reader's place (the page box, the
// strip's selection, the pages menu, the caption, the full-screen panel) with the page view.
// The reader decides where the user is; this only shows it.
class ComicController : public QObject {
    Q_OBJECT
public:
    // What the window around the comic does when it opens and closes.
    struct Window {
        std::function<void(const QString& sourcePath)> opened;   // title, recent list, enablement
        std::function<void()> closed;
        std::function<void()> placeChanged;                        // next/prev enablement
        std::function<void(QMessageBox::Icon, const QString&)> message;
        std::function<void(int number, const QString& where, const QString& description)> error;
        std::function<bool()> zoomAcceptable;                      // a typed zoom within bounds
    };
    struct Controls {
        QComboBox* pageBox = nullptr;
        ThumbnailPanel* strip = nullptr;
        PageView* view = nullptr;
        ViewMenu* viewMenu = nullptr;
        PageCaption* caption = nullptr;
        NavigationPanel* fullScreenPanel = nullptr;
    };

    ComicController(Reader& reader, Controls controls, Window window, QObject* parent = nullptr);

    void LoadArc(const QString& fname, bool folder);
    void LoadComix(const QString& folder);
    void LoadComix(const PageList& pages);
    void CloseComix();
    // Loads and draws a page file; throws Error, and the page before stays on screen.
    void ShowPic(const QString& path);
    void ApplyZoom();
    // The caption for the page on screen.
    void updatePageCaption();
    // Draws the place again from the files, as when the corrections change.
    void showAgain();
    // A spread's later page on the left.
    void setMangaOrder(bool on) { m_mangaOrder = on; }
    bool isMangaOrder() const { return m_mangaOrder; }
    // A recent entry chosen from the menu: opened when it is still there.
    void openRecent(const QString& path);

private:
    void onListed();
    void onPositionChanged(const ReadingPosition& position);
    void onPageReady(int page);
    void onUnpackingFinished(bool anyPage);
    void onPageBoxSelected(int index);
    void onPageDrawn();
    void onDrawingFailed(const Error& e);
    void showPosition(const ReadingPosition& position);
    void showSpread(const ReadingPosition& position);
    void showNoPagesMessage(bool folder);
    void clearPageBox();
    void prefetchAhead();

    Reader& m_reader;
    Controls m_c;
    Window m_window;
    int m_waitingPage = -1;
    bool m_mangaOrder = false;
};

} // namespace strivela
