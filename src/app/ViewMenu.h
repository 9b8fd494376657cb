#pragma once

#include "app/CommandTable.h"

#include <QIcon>
#include <QMenu>
#include <QStringList>
#include <QVector>

#include <functional>

class QAction;
class QComboBox;

namespace strivela {

class CommandBar;
class IconSet;

// The context menu of the page in both modes, with its page, zoom and interval submenus. Its
// command items are made from the command table and report the command chosen.
class ViewMenu : public QMenu {
    Q_OBJECT
public:
    ViewMenu(const IconSet& icons, QWidget* parent = nullptr);

    QAction* fsmBackward = nullptr;
    QAction* fsmForward = nullptr;
    QMenu* fsmGoPage = nullptr;
    QAction* fsmPanel = nullptr;
    QMenu* fsmZoom = nullptr;
    QAction* fsmZoomAction = nullptr;
    QAction* fsmSavePage = nullptr;
    QAction* fsmPrint = nullptr;
    QAction* fsmCopy = nullptr;
    QAction* fsmInterpolation = nullptr;
    QAction* mnuColorCorr = nullptr;
    QAction* fsmSharpen = nullptr;
    QMenu* mnuEffects = nullptr;
    QAction* mnuEffectsAction = nullptr;
    QVector<QAction*> mnuImageEffects;
    // Reading options, kept in the options file.
    QAction* mnuSpread = nullptr;
    QAction* mnuSpreadShift = nullptr;
    QAction* mnuSplitSpreads = nullptr;
    QAction* mnuMangaOrder = nullptr;
    QAction* mnuContinuous = nullptr;
    QAction* mnuPanels = nullptr;
    QAction* mnuCropMargins = nullptr;
    // The open comic forgets the settings chosen for it.
    QAction* mnuResetSettings = nullptr;
    QAction* mnuResume = nullptr;
    QAction* mnuPrivate = nullptr;
    QAction* mnuBookmark = nullptr;
    // The open comic's bookmarks, filled before it shows.
    QMenu* mnuBookmarks = nullptr;
    QAction* mnuLoupe = nullptr;
    QAction* mnuKeys = nullptr;
    QAction* mnuClickTurn = nullptr;
    QAction* mnuKeyScroll = nullptr;
    QAction* fsmFullScreen = nullptr;
    QAction* fsmNoFullScreen = nullptr;
    QAction* fsmSlideRun = nullptr;
    QAction* fsmSlideStop = nullptr;
    QAction* fsmSlidesInterval = nullptr;
    QMenu* fsmIntervals = nullptr;
    QAction* fsmAbout = nullptr;

    // Before the menu shows: the items of the mode the window is in, the zoom and interval
    // submenus from their boxes unless a slideshow runs, and the correction checks from the
    // buttons.
    void prepare(bool fullScreen, const QComboBox& zoomBox, const QComboBox& intervalBox, const CommandBar& mainBar);

    // The page submenu: "Пусто" while no comic is open, one item per page otherwise.
    void ClearPagesMenu();
    void fillPagesMenu(const QStringList& entries);
    void CheckMenuPage(int selectedIndex);
    QList<QAction*> pageItems();
    // The bookmarks submenu: one item per marked page, captioned as in the page submenu, with
    // its small picture; "Пусто" when there is none. Choosing one reports pageChosen.
    void fillBookmarksMenu(const QVector<int>& pages, const std::function<QIcon(int page)>& pictureOf);
    // The picture of a bookmarked page came while the menu is open.
    void setBookmarkPicture(int page, const QIcon& picture);

    // The zoom submenu, rebuilt from the zoom box each time the menu is about to be shown.
    void ClearZoomMenu();
    void MakeZoomMenu(const QStringList& entries, int selectedIndex, const QString& text);
    QList<QAction*> zoomItems() const;

    void ClearIntervalMenu();
    void MakeIntervalMenu(const QStringList& entries, int selectedIndex, const QString& text);
    // Both submenus again from the zoom box and the interval box.
    void MakeChoiceMenus(const QComboBox& zoomBox, const QComboBox& intervalBox);

Q_SIGNALS:
    void commandChosen(strivela::Command command);
    void pageChosen(int index);
    void zoomChosen(int index);
    void intervalChosen(int index);

private:
    void buildPageItems();
    QStringList m_pageEntries;
    bool m_pagesBuilt = true;
    int m_checkedPage = -1;

    QAction* commandItem(QMenu* menu, Command command);
    static QAction* checkItem(QMenu* menu, const QString& text);
    void resetSubmenu(QMenu* menu, const QString& emptyCaption);
    void fillChoices(QMenu* menu, const QStringList& entries, int selectedIndex, const QString& text,
                     void (ViewMenu::*chosen)(int));

    const IconSet& m_icons;
};

} // namespace strivela
