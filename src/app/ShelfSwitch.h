#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMainWindow;
class QStackedWidget;
class QWidget;

namespace strivela {

class Library;
class PageDecoder;
class ShelfPage;

// The window's two views, the page and the shelf, one shown at a time in the central area.
// The shelf and its library are made when the library's store can be opened; without it the
// window is the page alone and asking for the shelf says why.
class ShelfSwitch : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString& path, bool folder)> open;   // a comic chosen on the shelf
        std::function<bool()> comicOpen;
        std::function<void()> pageShown;                             // the keys back to the page
        std::function<void()> pageLeft;                              // the shelf is shown over the comic
        std::function<void(const QString& text)> warn;
        // A private run ("Не запоминать") does not open the library's store at all.
        bool leaveLibraryAlone = false;
    };

    // Puts page and the shelf in a stack that becomes window's central widget.
    ShelfSwitch(QMainWindow& window, QWidget* page, PageDecoder& decoder, Hooks hooks);
    ~ShelfSwitch() override;

    // The library, shared with the reading places; null when its store could not be opened.
    std::shared_ptr<Library> library() const { return m_library; }
    // Made the first time it is wanted: a window that opens a comic never pays for it.
    ShelfPage* shelf();
    bool isShelfShown() const;

    void showShelf();
    void showPage();
    // Ctrl+L and Esc: the shelf from the page; back to the open comic from the shelf.
    void toggle();
    // At start: the shelf when no comic is to open and the library has a folder.
    void showAtStart(bool comicToOpen);
    // strivela --library [FOLDER]
    void openLibrary(const QString& folderToAdd);

private:
    PageDecoder& m_decoder;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_page = nullptr;
    std::shared_ptr<Library> m_library;
    ShelfPage* m_shelf = nullptr;
    QString m_unavailable;
    Hooks m_hooks;
};

} // namespace strivela
