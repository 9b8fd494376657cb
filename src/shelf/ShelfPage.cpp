/*
 * Ties the library, the shelf model and the grid view together under a bar of controls. Library
 * signals change the model, and they, like the search field and the two boxes, start a zero timer
 * whose timeout builds a query from the bar and hands the arranged groups to the view. Wishes to
 * add or remove go the other way, through a question or a folder dialog, to the library. The view
 * reads the same model by index, so changes to the model have to be followed by an arrangement.
 */
#include "shelf/ShelfPage.h"

#include "library/Library.h"
#include "shelf/ShelfCovers.h"
#include "shelf/ShelfGrid.h"
#include "shelf/ShelfView.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolButton>

namespace strivela {

ShelfPage::ShelfPage(Library& library, PageDecoder& decoder, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
{
    // Covers are made for exactly the area the grid gives them, so the view can draw them without
    // scaling.
    m_covers = new ShelfCovers(library.covers(), decoder, QSize(ShelfGrid::CellWidth, ShelfGrid::CoverHeight), this);
    m_confirm = [this](const QString& text) {
        // No is the default button, so a hasty Enter removes nothing.
        return QMessageBox::question(this, QStringLiteral("Halvik Strivela"), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No)
            == QMessageBox::Yes;
    };
    m_chooseFolder = [this] {
        // A cancelled dialog gives an empty string, which addFolder() takes as no choice.
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Добавить папку в библиотеку"));
    };
    // Each start() begins the wait anew, so a burst of signals in one turn of the event loop ends
    // in a single arrangement.
    m_arrange.setSingleShot(true);
    m_arrange.setInterval(0);
    connect(&m_arrange, &QTimer::timeout, this, &ShelfPage::arrange);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Needs the layout set above, as it adds the bar through layout(), and comes before the stack
    // so that the bar lies on top.
    buildBar();
    m_stack = new QStackedWidget(this);
    m_view = new ShelfView(m_model, *m_covers, m_stack);
    m_offer = new QWidget(m_stack);
    auto* offerLayout = new QVBoxLayout(m_offer);
    auto* offerText = new QLabel(QStringLiteral("В библиотеке пока нет папок с комиксами.\n"
                                                "Добавьте папку: Strivela найдёт в ней все комиксы, в том числе во вложенных папках."),
                                 m_offer);
    offerText->setAlignment(Qt::AlignCenter);
    m_offerButton = new QToolButton(m_offer);
    m_offerButton->setText(QStringLiteral("Добавить папку…"));
    m_offerButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_offerButton, &QToolButton::clicked, this, &ShelfPage::addFolder);
    offerLayout->addStretch();
    offerLayout->addWidget(offerText);
    offerLayout->addWidget(m_offerButton, 0, Qt::AlignHCenter);
    offerLayout->addStretch();
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_offer);
    layout->addWidget(m_stack, 1);

    connect(m_view, &ShelfView::openWanted, this, &ShelfPage::openWanted);
    connect(m_view, &ShelfView::removeWanted, this, &ShelfPage::askRemove);
    // Replaces the whole content of the model, where the handlers below change parts of it.
    connect(&library, &Library::loaded, this, [this](const ComicEntries& comics) {
        m_model.setEntries(comics);
        arrangeSoon();
    });
    connect(&library, &Library::found, this, [this](const ComicEntries& comics) {
        // A comic found under a known path may have new content, so its kept cover is dropped; the
        // arrangement then asks for it again.
        for (const ComicEntry& comic : comics)
            m_covers->forget(comic.path);
        m_model.put(comics);
        arrangeSoon();
    });
    connect(&library, &Library::gone, this, [this](const QStringList& paths) {
        m_model.remove(paths);
        arrangeSoon();
    });
    connect(&library, &Library::folderChecked, this, [this](const QString& folder, bool available) {
        m_model.setFolderAvailable(folder, available);
        arrangeSoon();
    });
    connect(&library, &Library::placeKept, this, [this](const QString& key, int page, qint64 lastRead) {
        m_model.setPlace(key, page, lastRead);
        arrangeSoon();
    });
    connect(&library, &Library::foldersChanged, this, &ShelfPage::showState);
    // Shows the progress line and the stop button at once, before the first comic is found.
    connect(&library, &Library::scanStarted, this, [this] { onProgress(0); });
    connect(&library, &Library::progress, this, &ShelfPage::onProgress);
    connect(&library, &Library::scanFinished, this, &ShelfPage::onScanFinished);
    // Uses the same label as the progress, so the next scan's progress replaces the message.
    connect(&library, &Library::failed, this, [this](const QString& description) {
        m_status->setText(QStringLiteral("Ошибка библиотеки: ") + description);
        m_status->show();
    });
    showState();
    // Comes last, when every handler is connected and the widgets they use exist, so that nothing
    // the library reports is missed.
    library.load();
}

ShelfPage::~ShelfPage() = default;

void ShelfPage::buildBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    m_search = new QLineEdit(bar);
    m_search->setPlaceholderText(QStringLiteral("Поиск по названию, серии и имени файла"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(240);
    connect(m_search, &QLineEdit::textChanged, this, &ShelfPage::arrangeSoon);
    // Down from the search goes to the covers, as in a file manager.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_view->setFocus(); });
    m_sort = new QComboBox(bar);
    // The order must be that of ShelfSort, since arrange() casts the box's index to it; the
    // grouping box follows ShelfGrouping in the same way.
    m_sort->addItems({QStringLiteral("По имени"), QStringLiteral("По дате добавления"), QStringLiteral("По последнему чтению")});
    m_sort->setToolTip(QStringLiteral("Порядок комиксов"));
    m_group = new QComboBox(bar);
    m_group->addItems({QStringLiteral("Без группировки"), QStringLiteral("По папкам"), QStringLiteral("По сериям")});
    m_group->setToolTip(QStringLiteral("Группировка"));
    // Connected after the items are in: adding the first item to an empty box selects it, which
    // would already signal a change.
    connect(m_sort, qOverload<int>(&QComboBox::currentIndexChanged), this, &ShelfPage::arrangeSoon);
    connect(m_group, qOverload<int>(&QComboBox::currentIndexChanged), this, &ShelfPage::arrangeSoon);
    auto* add = new QToolButton(bar);
    add->setText(QStringLiteral("Добавить папку…"));
    connect(add, &QToolButton::clicked, this, &ShelfPage::addFolder);
    m_remove = new QToolButton(bar);
    m_remove->setText(QStringLiteral("Убрать папку"));
    m_remove->setPopupMode(QToolButton::InstantPopup);
    m_remove->setMenu(new QMenu(m_remove));
    // Filled each time it opens, so it lists the folders the library has at that moment.
    connect(m_remove->menu(), &QMenu::aboutToShow, this, &ShelfPage::fillRemoveMenu);
    m_status = new QLabel(bar);
    m_stop = new QToolButton(bar);
    m_stop->setText(QStringLiteral("Остановить"));
    m_stop->setToolTip(QStringLiteral("Остановить поиск комиксов; найденные останутся в библиотеке"));
    connect(m_stop, &QToolButton::clicked, &m_library, &Library::stopScan);
    m_status->hide();
    m_stop->hide();
    // The order on screen is set here and not by the order of creation. The search field and the
    // stretch share the spare width two to one.
    row->addWidget(m_search, 2);
    row->addWidget(m_sort);
    row->addWidget(m_group);
    row->addStretch(1);
    row->addWidget(m_status);
    row->addWidget(m_stop);
    row->addWidget(add);
    row->addWidget(m_remove);
    layout()->addWidget(bar);
}

void ShelfPage::fillRemoveMenu()
{
    QMenu* menu = m_remove->menu();
    menu->clear();
    for (const QString& folder : m_library.folders()) {
        // The folder is captured by value because the action runs long after the loop variable is
        // gone.
        menu->addAction(folder, this, [this, folder] {
            if (m_confirm(QStringLiteral("Убрать папку «%1» из библиотеки?\nФайлы на диске останутся, места чтения сохранятся.")
                              .arg(folder)))
                m_library.removeFolder(folder);
        });
    }
}

void ShelfPage::addFolder()
{
    const QString folder = m_chooseFolder();
    // The page itself changes nothing here; it turns from the offer to the grid when the library
    // signals foldersChanged.
    if (!folder.isEmpty())
        m_library.addFolder(folder);
}

void ShelfPage::askRemove(const QString& path)
{
    const int entry = m_model.indexOf(path);
    if (entry < 0)
        return;
    const QString title = m_model.entry(entry).title();
    if (!m_confirm(QStringLiteral("Убрать «%1» из библиотеки?\nФайл на диске останется.").arg(title)))
        return;
    // Read after the question, as the shelf may have been rearranged while the dialog was open.
    const int item = m_view->currentItem();
    m_library.removeComic(path);
    // Cannot wait for the timer: setGroups() selects the first item when the selected comic is
    // gone, and would undo the choice made below.
    arrangeNow();
    // The selection stays at the same position, or moves to the last item: position 7 becomes 6
    // when 7 items are left. On an empty shelf this is -1, which selectItem() ignores.
    m_view->selectItem(std::min(item, m_view->grid().itemCount() - 1));
}

void ShelfPage::showState()
{
    m_stack->setCurrentWidget(m_library.hasFolders() ? static_cast<QWidget*>(m_view) : m_offer);
    // Without folders the menu would open empty.
    m_remove->setEnabled(m_library.hasFolders());
}

void ShelfPage::takeFocus()
{
    if (m_library.hasFolders())
        m_view->setFocus();
    else
        m_offerButton->setFocus();
}

void ShelfPage::arrangeNow()
{
    // A pending arrangement would only repeat the work done here.
    m_arrange.stop();
    arrange();
}

void ShelfPage::arrange()
{
    ShelfQuery query;
    // A search of spaces alone thus counts as empty and shows everything.
    query.text = m_search->text().trimmed();
    query.sort = ShelfSort(m_sort->currentIndex());
    query.grouping = ShelfGrouping(m_group->currentIndex());
    m_view->setGroups(m_model.arrange(query));
}

void ShelfPage::onProgress(int comics)
{
    m_status->setText(QStringLiteral("Поиск комиксов: найдено %1").arg(comics));
    m_status->show();
    m_stop->show();
}

void ShelfPage::onScanFinished(const LibraryScanner::Summary& summary)
{
    m_stop->hide();
    // After a stopped scan the label stays with the count reached, while a complete one leaves the
    // bar empty.
    if (summary.stopped) {
        m_status->setText(QStringLiteral("Поиск остановлен: найдено %1").arg(summary.comics));
        return;
    }
    m_status->hide();
}

} // namespace strivela
