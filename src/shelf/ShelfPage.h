#pragma once

#include "library/ComicEntry.h"
#include "library/LibraryScanner.h"
#include "shelf/ShelfModel.h"

#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace strivela {

class Library;
class PageDecoder;
class ShelfCovers;
class ShelfView;

// The shelf, a view of the main window beside the page: above the grid the search field, the
// sorting and the grouping, the folder buttons and, while a scan runs, its progress and a way
// to stop it. With no library folder it offers to add one.
class ShelfPage : public QWidget {
    Q_OBJECT
public:
    // How a question is asked; tests answer it themselves.
    using Confirm = std::function<bool(const QString& text)>;
    using ChooseFolder = std::function<QString()>;

    ShelfPage(Library& library, PageDecoder& decoder, QWidget* parent = nullptr);
    ~ShelfPage() override;

    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    void setChooseFolder(ChooseFolder choose) { m_chooseFolder = std::move(choose); }

    ShelfView* view() const { return m_view; }
    QLineEdit* searchField() const { return m_search; }
    QComboBox* sortBox() const { return m_sort; }
    QComboBox* groupBox() const { return m_group; }
    const ShelfModel& model() const { return m_model; }
    // Asks for the folder and adds it to the library.
    void addFolder();
    // Puts the keys on the grid, or on the offer to add a folder.
    void takeFocus();
    // Arranges the grid at once rather than on the next turn of the event loop.
    void arrangeNow();

Q_SIGNALS:
    void openWanted(const QString& path);

private:
    void buildBar();
    void arrangeSoon() { m_arrange.start(); }
    void arrange();
    void askRemove(const QString& path);
    void fillRemoveMenu();
    void showState();
    void onProgress(int comics);
    void onScanFinished(const LibraryScanner::Summary& summary);

    Library& m_library;
    ShelfModel m_model;
    ShelfCovers* m_covers = nullptr;
    ShelfView* m_view = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_offer = nullptr;
    QToolButton* m_offerButton = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_sort = nullptr;
    QComboBox* m_group = nullptr;
    QToolButton* m_remove = nullptr;
    QLabel* m_status = nullptr;
    QToolButton* m_stop = nullptr;
    QTimer m_arrange;
    Confirm m_confirm;
    ChooseFolder m_chooseFolder;
};

} // namespace strivela
