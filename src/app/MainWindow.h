#pragma once

#include "ComicState.h"
#include "IconSet.h"
#include "ImageEngine.h"
#include "Options.h"

#include <QMainWindow>
#include <QMessageBox>

#include <functional>

class QComboBox;
class QFrame;
class QMenu;
class QSettings;
class QToolButton;

namespace strivela {

class CommandBar;
class PageView;

// The main window: owns everything that lives for the whole run and ties the subsystems
// together.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Where message boxes go; tests record them instead of showing them.
    using MessageSink = std::function<void(QMessageBox::Icon icon, const QString& text)>;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static QString VersionText();
    static bool IsOwnExeName();
    QString baseCaption() const { return m_baseCaption; }

    void setMessageSink(MessageSink sink) { m_messages = std::move(sink); }
    // The command line, taken at the first activation that finds one.
    void setCommandLine(const QStringList& arguments);
    void takeCommandLine();

    void LoadArc(const QString& fname, bool folder);
    void LoadComix(const QString& folder);
    void CloseComix();
    void ApplyZoom();
    void AllEnabled(bool en);
    // Shows page index of the page list; a page that cannot be decoded leaves the previous one.
    void showPage(int index);

    // The shutdown steps, each run even if an earlier one failed.
    void shutdown();

    const ComicState& comic() const { return m_comic; }
    PageView* pageView() const { return m_view; }
    CommandBar* mainBar() const { return m_mainBar; }
    CommandBar* pageBar() const { return m_pageBar; }
    QComboBox* pageBox() const { return m_pageBox; }
    QComboBox* zoomBox() const { return m_zoomBox; }
    QComboBox* intervalBox() const { return m_intervalBox; }
    QFrame* thumbFrame() const { return m_thumbFrame; }
    QWidget* thumbPanel() const { return m_thumbPanel; }
    QFrame* viewportFrame() const { return m_viewFrame; }
    QToolButton* pageCaption() const { return m_captionButton; }
    QToolBar* pageCaptionBar() const { return m_captionBar; }
    bool isPageCaptionShown() const;
    QMenu* viewMenu() const { return m_viewMenu; }
    ImageEngine& pageImage() { return m_pageImage; }
    Options currentOptions() const;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbars();
    void buildMainToolbar();
    void buildPageToolbar();
    void buildMenus();
    void buildClientArea();
    void applyOptions(const Options& options);
    void layoutClientArea();
    void dispatchMain(const QString& key);
    void dispatchPage(const QString& key);
    void onPageBoxSelected(int index);
    void CheckNextPrev();
    void OpenFile();
    void OpenFolder();
    void ShowPic(const QString& path);
    void updatePageCaption();
    void setPageCaptionShown(bool shown);
    void showMessage(QMessageBox::Icon icon, const QString& text);
    void showError(int number, const QString& where, const QString& description);
    void extractInto(const QString& fname, const QString& ext);

    IconSet m_icons;
    ImageEngine m_viewImage;
    ImageEngine m_pageImage;
    ImageEngine m_thumbImage;
    ComicState m_comic;
    QString m_baseCaption;
    QStringList m_commandLine;
    bool m_commandLinePending = true;
    bool m_shutDown = false;
    MessageSink m_messages;

    CommandBar* m_mainBar = nullptr;
    CommandBar* m_pageBar = nullptr;
    QToolBar* m_linkBar = nullptr;
    QToolBar* m_captionBar = nullptr;
    QToolButton* m_captionButton = nullptr;
    QAction* m_captionAction = nullptr;
    QComboBox* m_pageBox = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QComboBox* m_intervalBox = nullptr;
    QWidget* m_client = nullptr;
    QFrame* m_thumbFrame = nullptr;
    QWidget* m_thumbPanel = nullptr;
    QFrame* m_viewFrame = nullptr;
    PageView* m_view = nullptr;
    QMenu* m_openMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QAction* m_navPanelItem = nullptr;
};

} // namespace strivela
