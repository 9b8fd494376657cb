#pragma once

#include "app/ClientArea.h"
#include "app/ComicController.h"
#include "app/CommandHandlers.h"
#include "app/CommandLineLaunch.h"
#include "app/CommandHost.h"
#include "app/CommandTable.h"
#include "app/OptionControls.h"
#include "app/ViewOptionControls.h"
#include "app/KeyBindings.h"
#include "app/KeyMap.h"
#include "app/Options.h"
#include "app/PageCaption.h"
#include "app/ReaderScrolling.h"
#include "app/TouchReading.h"
#include "app/PanelReading.h"
#include "app/ReadingModes.h"
#include "app/RecentFiles.h"
#include "app/RuntimeVersions.h"
#include "app/BookmarkPictures.h"
#include "app/ShelfSwitch.h"
#include "app/UserMessages.h"
#include "app/WindowEnablement.h"
#include "archives/ArchiveExtraction.h"
#include "archives/CTKUnrar.h"
#include "chrome/IconSet.h"
#include "decoder/PageDecoder.h"
#include "export/SaveCommands.h"
#include "engine/ImageEngine.h"
#include "reading/Reader.h"
#include "thumbs/ThumbnailHost.h"
#include "view/ContinuousView.h"
#include "view/PageView.h"

#include <QMainWindow>
#include <QMessageBox>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QMenu;
class QSettings;
class QToolButton;

namespace strivela {

class CommandBar;
class ComicController;
class KeyRouter;
class PageView;
class Slideshow;
class FullScreen;
class ReadingModes;
class ThumbnailPanel;
class TypedEntries;
class ViewMenu;

// The main window: owns everything that lives for the whole run and ties the subsystems
// together. Its toolbars and menus are built from the command table, every command runs
// through dispatch(), and keys reach it through a KeyRouter before any control sees them.
class MainWindow : public QMainWindow, public ThumbnailHost, public ExtractionUi, public CommandHost {
    Q_OBJECT
public:
    // Where message boxes go; tests record them instead of showing them.
    using MessageSink = UserMessages::MessageSink;

    // An archive named here starts being listed before the window is built; LoadArc of the same
    // archive then takes that listing over.
    // A private run (strivela --private) keeps nothing of the comics it opens and leaves the
    // library alone, whatever the options file says, and does not change its "private" option.
    explicit MainWindow(QWidget* parent = nullptr, const QString& archiveToList = QString(), bool privateRun = false);
    ~MainWindow() override;

    static QString VersionText() { return programVersion(); }
    QString baseCaption() const { return m_baseCaption; }

    void setMessageSink(MessageSink sink) { m_messages.setSink(std::move(sink)); }
    // Where the open-mode password window comes from; tests answer it themselves.
    using PasswordAsker = UserMessages::PasswordAsker;
    void setPasswordAsker(PasswordAsker asker) { m_messages.setPasswordAsker(std::move(asker)); }

    // What extraction asks of the window.
    QString askPassword(const QString& openingPath) override { return m_messages.askPassword(openingPath); }
    void showPlainMessage(const QString& text) override { showMessage(QMessageBox::NoIcon, text); }
    void showWarning(const QString& text) override { showMessage(QMessageBox::Warning, text); }
    // The command line, taken at the first activation that finds one.
    void setCommandLine(const QStringList& arguments) { m_launch.setArguments(arguments); }
    void takeCommandLine() { m_launch.take(); }
    // takeCommandLine once the window has been drawn.
    void takeCommandLineWhenShown() { m_launch.takeWhenShown(); }

    void LoadArc(const QString& fname, bool folder) override { m_comicLife->LoadArc(fname, folder); }
    void LoadComix(const QString& folder) { m_comicLife->LoadComix(folder); }
    void LoadComix(const PageList& pages) { m_comicLife->LoadComix(pages); }
    // True while an archive's pages are still being unpacked.
    bool isUnpacking() const override { return m_reader.isUnpacking(); }
    void CloseComix() { m_comicLife->CloseComix(); }
    void ApplyZoom() override { m_comicLife->ApplyZoom(); }
    Reader& reader() override { return m_reader; }
    bool turnPastTheEnd(Press press) override { return m_comicLife->turnPastTheEnd(press); }
    void showAgain() override { m_comicLife->showAgain(); }
    void openSiblingComic(int direction) override
    {
        direction > 0 ? m_comicLife->openNextComic() : m_comicLife->openPreviousComic();
    }
    // The close puts everything away and the program ends with its last window.
    void quit() override { close(); }
    void AllEnabled(bool en) { m_enablement.AllEnabled(en); }
    void FSMenuEn(bool en);
    void ShowFsMenu(const QPoint& globalPosition);
    // The small picture of a bookmarked page; none while its file is not there yet.
    // Runs a command when its button is enabled (a command without a button always runs);
    // a failure is reported as the program's message.
    void dispatch(Command command, Press press = Press::Fresh);
    // A command from a key, which may be a held key's repeat.
    void dispatchKey(Command command, Press press);
    // Runs what a key asks for, as the key router does; false when the key is no command here.
    bool handleWindowKey(int key, Qt::KeyboardModifiers modifiers, Press press = Press::Fresh)
    {
        const std::optional<Command> command = keyCommand(key, modifiers);
        if (command)
            dispatchKey(*command, press);
        return command.has_value();
    }
    // Places the thumbnail strip and the viewport for the client area's size.
    void layoutClientArea() { m_area->layoutParts(); }
    bool isPressed(Command command) const override;
    const ViewOptions& viewOptions() const override;
    void setViewOptions(const ViewOptions& options) override;
    void setThumbsShown(bool shown) override;
    void setSlideshowGroupShown(bool shown) override;
    void setSlideshowRunning(bool running) override;
    QString slideInterval() const override;
    void showTypedInterval(const QString& text) override;
    // What the thumbnail strip asks of the window.
    const PageList& pages() const override { return m_reader.pages(); }
    bool isExtendedFormat() const override { return m_reader.isExtendedFormat(); }
    bool isPageReady(int page) const override { return m_reader.isPageReady(page); }
    bool isComicOpen() const override { return m_reader.pageCount() > 0; }
    std::shared_ptr<PageSource> pageSource() const override { return m_reader.pageSource(); }
    // The page file on screen; empty when none.
    QString currentPageFile() const override { return m_comicLife->shownPageFile(); }
    // What the commands' handlers ask of the window.
    QWidget* dialogParent() override { return this; }
    bool hasPage() const override { return !m_comicLife->shownPageFile().isEmpty(); }
    void workOnShownPicture(WholePage::Work work) override { m_comicLife->workOnShownPicture(std::move(work)); }
    void redrawScaled() override { m_view->RefreshPic(PageView::Pass::Final); }
    int currentPage() const override { return m_reader.currentPage(); }
    void goToPage(int index) override { m_reader.goToPage(index); }
    bool isContinuous() const override { return m_comicLife && m_comicLife->isContinuous(); }
    bool scrollOneScreen() override { return isContinuous() && m_continuous->scrollOneScreen(); }
    bool isAtStripEnd() const override { return m_continuous->isAtEnd(); }
    void switchLibrary() override { m_views->toggle(); }
    void toggleBookmark() override { m_comicLife->toggleBookmark(); }
    const QVector<int>& comicBookmarks() const { return m_comicLife->bookmarks().pages(); }
    void toggleLoupe() override;
    void scrollLikeReaders(Command command, Press press) override;
    void togglePanels() override { setPanels(!panelsOn()); }
    // "По кадрам": on, it turns spreads, split spreads and continuous reading off.
    void setPanels(bool on);
    bool panelsOn() const { return m_panels && m_panels->isOn(); }
    PanelReading* panelReading() const { return m_panels; }
    ShelfSwitch& views() { return *m_views; }
    // strivela --library [FOLDER]
    void openLibrary(const QString& folderToAdd) { m_views->openLibrary(folderToAdd); }

    // The shutdown steps, each run even if an earlier one failed.
    void shutdown();

    const ComicState& comic() const override { return m_reader.comic(); }
    PageView* pageView() const { return m_view; }
    ContinuousView* continuousView() const { return m_continuous; }
    CommandBar* mainBar() const { return m_mainBar; }
    CommandBar* pageBar() const { return m_pageBar; }
    QComboBox* pageBox() const { return m_pageBox; }
    QComboBox* zoomBox() const { return m_zoomBox; }
    QComboBox* intervalBox() const { return m_intervalBox; }
    QFrame* thumbFrame() const { return m_area->thumbFrame(); }
    ThumbnailPanel* thumbPanel() const { return m_thumbPanel; }
    QFrame* viewportFrame() const { return m_area->viewFrame(); }
    QToolButton* pageCaption() const { return m_caption.button(); }
    bool isPageCaptionShown() const { return m_caption.isShown(); }
    ViewMenu* viewMenu() const { return m_viewMenu; }
    QMenu* openMenu() const { return m_openMenu; }
    QMenu* recentMenu() const { return m_recentMenu; }
    RecentFiles& recentFiles() { return m_recent; }
    Slideshow* slideshow() const override { return m_modes->slideshow(); }
    // A recent entry chosen from the menu: opened when it is still there.
    void openRecent(const QString& path) { m_comicLife->openRecent(path); }
    bool isFullScreenMode() const { return m_isFullScreen; }
    FullScreen* fullScreen() const { return m_modes->fullScreen(); }
    // Enters or leaves full screen; the viewport itself moves, there is no second view.
    void SetFullScreen(bool en) override;
    Options currentOptions() const;
    // What the save commands ask of the user: the platform's dialogs unless a test answers.
    SaveCommands::Ui saveUi(QSettings& settings) override;
    void setSaveUi(std::optional<SaveCommands::Ui> ui) { m_testSaveUi = std::move(ui); }
    UserMessages& messages() override { return m_messages; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The program's look: menus, toolbar gradient, the panels that continue it.
    void applySkin();
    void buildToolbars();
    void buildMenus();
    void buildClientArea();
    void dispatchFromMenu(Command command);
    // Full screen has keys of its own; the window's keys wait until it is left, and the other way round.
    std::optional<Command> keyCommand(int key, Qt::KeyboardModifiers modifiers) const
    {
        if (m_isFullScreen)
            return PanelReading::keyCommand(m_keyMap.forKey(key, modifiers, true), key, modifiers, panelKeysOn());
        if (m_views && m_views->isShelfShown())
            return shelfKey(key, modifiers);
        return PanelReading::keyCommand(pageKey(key, modifiers), key, modifiers, panelKeysOn());
    }
    // Reading by panels has the arrows, Space, Backspace, Home and End, except while a box is
    // being typed in.
    bool panelKeysOn() const;
    // Esc goes to the shelf only when there is one; without a library it does nothing, as before.
    std::optional<Command> pageKey(int key, Qt::KeyboardModifiers modifiers) const
    {
        const std::optional<Command> command = m_keyMap.forKey(key, modifiers, false);
        if (command == Command::Library && key == Qt::Key_Escape && !(m_views && m_views->library()))
            return std::nullopt;
        if (command && isReaderScroll(*command) && !readerScrollWanted())
            return std::nullopt;
        return command;
    }
    static bool isReaderScroll(Command command);
    // The scrolling keys are the single view's while "Прокрутка как в читалках" is on and the
    // page has the keys; otherwise they stay with the control that has them, as before.
    bool readerScrollWanted() const;
    // Space or the wheel at the end of the page in their direction.
    void turnFromScroll(ScrollTurn turn, Press press);
    // A pinch: the zoom box to a typed per cent, the point under the fingers kept there.
    void zoomAround(int percent, QPointF onPage, QPoint inView);
    // On the shelf the keys that act on a page are the shelf's own.
    std::optional<Command> shelfKey(int key, Qt::KeyboardModifiers modifiers) const;
    void buildComicLife();
    // "Клавиши…": the reader's keys, kept at once.
    void editKeys();
    // "Листать щелчком по краю": a click on the page, in the picture's own coordinates.
    void turnByClick(QPoint position);
    void comicOpened(const QString& sourcePath, const QString& title);
    void comeToFront();
    void updatePageChanges();
    void comicClosed();
    void showMessage(QMessageBox::Icon icon, const QString& text) { m_messages.show(icon, text); }
    void showError(int number, const QString& where, const QString& description)
    {
        m_messages.showError(number, where, description);
    }
    IconSet m_icons;
    // Reads and draws every page, thumbnail and whole picture; made before the views, which use it.
    PageDecoder m_decoder;
    QString m_baseCaption;
    CommandLineLaunch m_launch{[this](const LaunchRequest& request) { LoadArc(request.path, request.folder); }};
    bool m_shutDown = false;
    bool m_privateRun = false;
    bool m_leaveLibrary = false;   // private from the start: the library's store is not opened
    Options m_options;   // as read at start; the reading ones change through the view menu
    KeyMap m_keyMap;     // the reader's keys over the command table's
    UserMessages m_messages{this};
    CTKUnrar m_unrar;
    Reader m_reader{m_unrar, *this};
    // Made before the controller: it hears of each move of the reader first.
    PanelReading* m_panels = nullptr;
    ComicController* m_comicLife = nullptr;
    CommandHandlers m_handlers{*this};
    WindowEnablement m_enablement;

    CommandBar* m_mainBar = nullptr;
    CommandBar* m_pageBar = nullptr;
    PageCaption m_caption;
    QComboBox* m_pageBox = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QComboBox* m_intervalBox = nullptr;
    ClientArea* m_area = nullptr;
    ThumbnailPanel* m_thumbPanel = nullptr;
    PageView* m_view = nullptr;
    ContinuousView* m_continuous = nullptr;
    TypedEntries* m_typed = nullptr;
    std::unique_ptr<OptionControls> m_optionControls;
    ViewOptionControls* m_viewOptions = nullptr;
    QMenu* m_openMenu = nullptr;
    QMenu* m_recentMenu = nullptr;
    RecentFiles m_recent;
    ViewMenu* m_viewMenu = nullptr;
    KeyRouter* m_keys = nullptr;
    std::unique_ptr<ReadingModes> m_modes;
    ReaderScrolling* m_readerScroll = nullptr;
    TouchReading* m_touch = nullptr;
    ShelfSwitch* m_views = nullptr;
    BookmarkPictures* m_bookmarkPictures = new BookmarkPictures(m_decoder, m_reader, this);
    bool m_isFullScreen = false;
    std::optional<SaveCommands::Ui> m_testSaveUi;
};

} // namespace strivela
