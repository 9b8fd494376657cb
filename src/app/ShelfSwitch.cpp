/*
 * Switches the window's central area between the comic page and the library shelf, both held in
 * one stack. The constructor opens the library or records in m_unavailable why there is none; a
 * null m_library then means no shelf for the rest of the object's life. The shelf widget is built
 * on first use by shelf(). Opening a comic from it brings the page back first and then calls the
 * open hook.
 */
#include "app/ShelfSwitch.h"

#include "library/Library.h"
#include "loading/ReadingPlaces.h"
#include "shelf/ShelfPage.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTimer>

namespace strivela {

ShelfSwitch::ShelfSwitch(QMainWindow& window, QWidget* page, PageDecoder& decoder, Hooks hooks)
    : QObject(&window)
    , m_decoder(decoder)
    , m_page(page)
    , m_hooks(std::move(hooks))
{
    m_stack = new QStackedWidget(&window);
    m_stack->addWidget(page);
    window.setCentralWidget(m_stack);
    if (m_hooks.leaveLibraryAlone) {
        m_unavailable = QStringLiteral("Библиотека не открывается, пока включено «Не запоминать».");
        return;
    }
    try {
        m_library = std::make_shared<Library>(Library::Paths::standard());
        // The places kept before the library came are taken over once; the file stays.
        m_library->store().importReadingPlaces(ReadingPlaces(ReadingPlaces::defaultFolder()).filePath());
    } catch (const Error& e) {
        // The import can throw after the library was made, so the pointer is dropped: the other
        // methods take a non-null m_library as usable.
        m_library.reset();
        m_unavailable = QStringLiteral("Библиотека недоступна: ") + e.description;
        return;
    }
    const QString notice = m_library->takeNotice();
    // Put off until the event loop runs, so the warning does not come up inside this constructor;
    // with this as context it is dropped if the object goes first.
    if (!notice.isEmpty())
        QTimer::singleShot(0, this, [this, notice] { m_hooks.warn(notice); });
}

ShelfSwitch::~ShelfSwitch()
{
    // The shelf goes with the window's widgets; the library's scan stops first.
    if (m_library)
        m_library->stopScan();
}

ShelfPage* ShelfSwitch::shelf()
{
    // Gives null only when there is no library, which showShelf() turns into the warning.
    if (m_shelf || !m_library)
        return m_shelf;
    m_shelf = new ShelfPage(*m_library, m_decoder, m_stack);
    m_stack->addWidget(m_shelf);
    connect(m_shelf, &ShelfPage::openWanted, this, [this](const QString& path) {
        showPage();
        m_hooks.open(path, QFileInfo(path).isDir());
    });
    return m_shelf;
}

bool ShelfSwitch::isShelfShown() const
{
    return m_shelf && m_stack->currentWidget() == m_shelf;
}

void ShelfSwitch::showShelf()
{
    if (!shelf()) {
        m_hooks.warn(m_unavailable);
        return;
    }
    // Called while the page is still the current widget, and not again when the shelf is already
    // up.
    if (m_stack->currentWidget() != m_shelf && m_hooks.comicOpen())
        m_hooks.pageLeft();
    m_stack->setCurrentWidget(m_shelf);
    m_shelf->takeFocus();
}

void ShelfSwitch::showPage()
{
    m_stack->setCurrentWidget(m_page);
    m_hooks.pageShown();
}

void ShelfSwitch::toggle()
{
    // With the shelf shown and no comic open there is no page to return to, so the shelf stays.
    if (isShelfShown()) {
        if (m_hooks.comicOpen())
            showPage();
        return;
    }
    showShelf();
}

void ShelfSwitch::showAtStart(bool comicToOpen)
{
    if (!m_library)
        return;
    // A comic about to open keeps the page in front, but the rescan below runs either way.
    if (!comicToOpen && m_library->hasFolders())
        showShelf();
    // What changed while the program was not running.
    if (!m_library->isScanning())
        m_library->rescan();
}

void ShelfSwitch::openLibrary(const QString& folderToAdd)
{
    // Without a library the folder is not added, and showShelf() gives the reason.
    if (m_library && !folderToAdd.isEmpty())
        m_library->addFolder(folderToAdd);
    showShelf();
}

} // namespace strivela
