/*
 * Builds the whole menu once in the constructor, then refills only its page, bookmark, zoom and
 * interval submenus as the comic and the boxes change. Choices leave as signals: a Command for
 * command items, a zero-based index for pages, zooms and intervals. Page captions wait in
 * m_pageEntries until the page submenu is first needed. The bookmarks take their captions from the
 * same list, so fillPagesMenu() has to run before fillBookmarksMenu().
 */
#include "app/ViewMenu.h"

#include "app/CommandBar.h"
#include "chrome/IconSet.h"

#include <QAction>
#include <QComboBox>

namespace strivela {

ViewMenu::ViewMenu(const IconSet& icons, QWidget* parent)
    : QMenu(parent)
    , m_icons(icons)
{
    fsmBackward = commandItem(this, Command::Prev);
    fsmForward = commandItem(this, Command::Next);
    fsmGoPage = addMenu(QStringLiteral("Страница"));
    // aboutToShow comes before the submenu is drawn, so items made in the slot are there when it
    // appears.
    connect(fsmGoPage, &QMenu::aboutToShow, this, &ViewMenu::buildPageItems);
    fsmPanel = addAction(QStringLiteral("#Панель навигации"));
    fsmPanel->setCheckable(true);
    fsmPanel->setChecked(true);
    addSeparator();
    fsmZoom = addMenu(QStringLiteral("Масштаб"));
    fsmZoomAction = fsmZoom->menuAction();
    addSeparator();
    fsmSavePage = commandItem(this, Command::SavePic);
    fsmPrint = commandItem(this, Command::Print);
    fsmCopy = commandItem(this, Command::Copy);
    addSeparator();
    QMenu* correction = addMenu(QStringLiteral("Коррекция"));
    fsmInterpolation = commandItem(correction, Command::SmoothScaling);
    mnuColorCorr = commandItem(correction, Command::ColourCorrection);
    fsmSharpen = commandItem(correction, Command::Sharpening);
    mnuEffects = addMenu(QStringLiteral("Трансформация"));
    mnuEffectsAction = mnuEffects->menuAction();
    for (const Command command : {Command::RotateLeft, Command::RotateRight, Command::Rotate180})
        mnuImageEffects.push_back(commandItem(mnuEffects, command));
    // The separator is kept in the list with the items, so code that hides or walks the list
    // reaches it too; it stands at index 3, between the turns and the flips.
    mnuImageEffects.push_back(mnuEffects->addSeparator());
    for (const Command command : {Command::FlipHorizontal, Command::FlipVertical})
        mnuImageEffects.push_back(commandItem(mnuEffects, command));
    QMenu* reading = addMenu(QStringLiteral("Чтение"));
    mnuSpread = checkItem(reading, QStringLiteral("Две страницы рядом"));
    mnuSpreadShift = reading->addAction(QStringLiteral("Сдвинуть пары на страницу"));
    mnuMangaOrder = checkItem(reading, QStringLiteral("Манга: справа налево"));
    mnuSplitSpreads = checkItem(reading, QStringLiteral("Делить развороты"));
    mnuContinuous = checkItem(reading, QStringLiteral("Непрерывная лента"));
    mnuPanels = commandItem(reading, Command::Panels);
    // commandItem() takes checkability from the button's style; here it is set whatever that style
    // is.
    mnuPanels->setCheckable(true);
    mnuCropMargins = checkItem(reading, QStringLiteral("Обрезать поля"));
    mnuResetSettings = reading->addAction(QStringLiteral("Сбросить настройки комикса"));
    reading->addSeparator();
    commandItem(reading, Command::NextComic);
    commandItem(reading, Command::PreviousComic);
    reading->addSeparator();
    mnuBookmark = commandItem(reading, Command::Bookmark);
    mnuBookmarks = reading->addMenu(QStringLiteral("Закладки"));
    mnuLoupe = commandItem(reading, Command::Loupe);
    mnuLoupe->setCheckable(true);
    reading->addSeparator();
    mnuResume = checkItem(reading, QStringLiteral("Открывать на месте остановки"));
    mnuPrivate = checkItem(reading, QStringLiteral("Не запоминать"));
    mnuClickTurn = checkItem(reading, QStringLiteral("Листать щелчком по краю"));
    mnuKeyScroll = checkItem(reading, QStringLiteral("Прокрутка как в читалках"));
    reading->addSeparator();
    mnuKeys = reading->addAction(QStringLiteral("Клавиши…"));
    addSeparator();
    fsmFullScreen = commandItem(this, Command::FullScreen);
    fsmNoFullScreen = commandItem(this, Command::LeaveFullScreen);
    addSeparator()->setVisible(false);
    QMenu* slides = addMenu(QStringLiteral("Слайдшоу"));
    slides->menuAction()->setIcon(icons.iconForCaption(QStringLiteral("Слайдшоу")));
    fsmSlideRun = commandItem(slides, Command::SlideRun);
    fsmSlideStop = commandItem(slides, Command::SlideStop);
    fsmSlideStop->setEnabled(false);
    slides->addSeparator();
    fsmIntervals = slides->addMenu(QStringLiteral("Интервал"));
    fsmSlidesInterval = fsmIntervals->menuAction();
    addSeparator();
    fsmAbout = commandItem(this, Command::About);

    // These need the three submenus created above, so they come last.
    ClearPagesMenu();
    ClearZoomMenu();
    ClearIntervalMenu();
}

// Items of a check command show the pressed state of its button; the menus find their icon
// by the caption, as the owner-drawn menus do.
QAction* ViewMenu::commandItem(QMenu* menu, Command command)
{
    const QString caption = CommandTable::menuCaption(command);
    QAction* item = menu->addAction(caption);
    item->setIcon(m_icons.iconForCaption(caption));
    item->setCheckable(CommandTable::of(command).style == ButtonStyle::Check);
    connect(item, &QAction::triggered, this, [this, command] { Q_EMIT commandChosen(command); });
    return item;
}

// Nothing is connected here: whoever needs the item listens to the action itself, as
// ViewOptionControls does with mnuCropMargins.
QAction* ViewMenu::checkItem(QMenu* menu, const QString& text)
{
    QAction* item = menu->addAction(text);
    item->setCheckable(true);
    return item;
}

void ViewMenu::prepare(bool fullScreen, const QComboBox& zoomBox, const QComboBox& intervalBox,
                       const CommandBar& mainBar)
{
    fsmNoFullScreen->setVisible(fullScreen);
    fsmFullScreen->setVisible(!fullScreen);
    fsmPanel->setVisible(fullScreen);
    // The interval submenu's own action serves as the flag: while it is disabled, neither the
    // interval nor the zoom submenu is rebuilt, and both keep their present items.
    if (fsmSlidesInterval->isEnabled())
        MakeChoiceMenus(zoomBox, intervalBox);
    mnuColorCorr->setChecked(mainBar.isPressed(Command::ColourCorrection));
    fsmSharpen->setChecked(mainBar.isPressed(Command::Sharpening));
    fsmInterpolation->setChecked(mainBar.isPressed(Command::SmoothScaling));
}

// clear() also deletes the items the menu owns, so action pointers taken from it earlier must not
// be used afterwards. The caption left in their place is disabled and cannot be chosen.
void ViewMenu::resetSubmenu(QMenu* menu, const QString& emptyCaption)
{
    menu->clear();
    menu->addAction(emptyCaption)->setEnabled(false);
}

void ViewMenu::ClearPagesMenu()
{
    m_pageEntries.clear();
    // Counts as built, so that opening the submenu leaves the "Пусто" item alone.
    m_pagesBuilt = true;
    m_checkedPage = -1;
    resetSubmenu(fsmGoPage, QStringLiteral("Пусто"));
}

void ViewMenu::fillPagesMenu(const QStringList& entries)
{
    if (entries.isEmpty()) {
        ClearPagesMenu();
        return;
    }
    // A comic may have thousands of pages: their items are made when the submenu is first
    // opened, not while the comic opens.
    fsmGoPage->clear();
    m_pageEntries = entries;
    m_pagesBuilt = false;
    // The mark belonged to the previous list; the new one has none until CheckMenuPage() is
    // called.
    m_checkedPage = -1;
}

// Runs when the submenu opens or when pageItems() asks, and does its work once per filled list. A
// page marked before that was only remembered: after CheckMenuPage(41) the item at index 41, the
// 42nd, is created checked.
void ViewMenu::buildPageItems()
{
    if (m_pagesBuilt)
        return;
    m_pagesBuilt = true;
    for (int i = 0; i < m_pageEntries.size(); ++i) {
        QAction* a = fsmGoPage->addAction(m_pageEntries.at(i));
        a->setCheckable(true);
        a->setChecked(i == m_checkedPage);
        connect(a, &QAction::triggered, this, [this, i] { Q_EMIT pageChosen(i); });
    }
}

// Captions come from m_pageEntries and not from the page items, so this works while those are
// still unbuilt. Pages outside the list are skipped before pictureOf is called: with 10 entries, 0
// to 9 are taken and 10 is not.
void ViewMenu::fillBookmarksMenu(const QVector<int>& pages, const std::function<QIcon(int page)>& pictureOf)
{
    mnuBookmarks->clear();
    for (const int page : pages) {
        if (page < 0 || page >= m_pageEntries.size())
            continue;
        QAction* a = mnuBookmarks->addAction(pictureOf(page), m_pageEntries.at(page));
        // The page number is what setBookmarkPicture() finds the item by; its position would not
        // do, as bookmarks need not follow page order and some may be skipped.
        a->setData(page);
        connect(a, &QAction::triggered, this, [this, page] { Q_EMIT pageChosen(page); });
    }
    // Also reached when pages were given but all of them were out of range.
    if (mnuBookmarks->isEmpty())
        resetSubmenu(mnuBookmarks, QStringLiteral("Пусто"));
}

void ViewMenu::setBookmarkPicture(int page, const QIcon& picture)
{
    for (QAction* item : mnuBookmarks->actions()) {
        // The "Пусто" item has no data, and toInt() of an invalid value is 0; without isValid() it
        // would be taken for the bookmark of page 0.
        if (item->data().isValid() && item->data().toInt() == page)
            item->setIcon(picture);
    }
}

// Touches only the old and the new item, since walking thousands of them at each page turn would
// be slow. An index of -1 just removes the mark.
void ViewMenu::CheckMenuPage(int selectedIndex)
{
    const int previous = m_checkedPage;
    // Stored before the early return, because buildPageItems() reads it when the items are made
    // later.
    m_checkedPage = selectedIndex;
    if (!m_pagesBuilt || m_pageEntries.isEmpty())
        return;
    const QList<QAction*> items = fsmGoPage->actions();
    if (previous >= 0 && previous < items.size())
        items.at(previous)->setChecked(false);
    if (selectedIndex >= 0 && selectedIndex < items.size())
        items.at(selectedIndex)->setChecked(true);
}

// Builds the items first if needed, so the caller gets one action per page even if the submenu was
// never opened. With no comic the list holds the single "Пусто" item.
QList<QAction*> ViewMenu::pageItems()
{
    buildPageItems();
    return fsmGoPage->actions();
}

void ViewMenu::ClearZoomMenu()
{
    resetSubmenu(fsmZoom, QStringLiteral("Пусто"));
}

void ViewMenu::MakeZoomMenu(const QStringList& entries, int selectedIndex, const QString& text)
{
    fillChoices(fsmZoom, entries, selectedIndex, text, &ViewMenu::zoomChosen);
}

QList<QAction*> ViewMenu::zoomItems() const
{
    return fsmZoom->actions();
}

void ViewMenu::ClearIntervalMenu()
{
    resetSubmenu(fsmIntervals, QStringLiteral("Пусто"));
}

void ViewMenu::MakeIntervalMenu(const QStringList& entries, int selectedIndex, const QString& text)
{
    fillChoices(fsmIntervals, entries, selectedIndex, text, &ViewMenu::intervalChosen);
}

namespace {

// Keeps the box's order, so an index in the submenu is the same index in the box.
QStringList entriesOf(const QComboBox& box)
{
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries << box.itemText(i);
    return entries;
}

} // namespace

void ViewMenu::MakeChoiceMenus(const QComboBox& zoomBox, const QComboBox& intervalBox)
{
    ClearZoomMenu();
    MakeZoomMenu(entriesOf(zoomBox), zoomBox.currentIndex(), zoomBox.currentText());
    ClearIntervalMenu();
    MakeIntervalMenu(entriesOf(intervalBox), intervalBox.currentIndex(), intervalBox.currentText());
}

// Shared by the zoom and interval submenus; chosen is the signal to emit. A selectedIndex of -1
// means the box holds a text that is not in its list, which gets an extra, checked item at the
// end: with 5 entries and the text "130%", "Другой (130%)" is added at index 5. That item is the
// one marked wasChecked, so the index emitted is always one of entries.
void ViewMenu::fillChoices(QMenu* menu, const QStringList& entries, int selectedIndex, const QString& text,
                           void (ViewMenu::*chosen)(int))
{
    menu->clear();
    QStringList captions = entries;
    if (selectedIndex == -1)
        captions << QStringLiteral("Другой (") + text + QLatin1Char(')');
    const int checked = selectedIndex == -1 ? int(entries.size()) : selectedIndex;
    for (int i = 0; i < captions.size(); ++i) {
        QAction* a = menu->addAction(captions.at(i));
        a->setCheckable(true);
        a->setChecked(i == checked);
        connect(a, &QAction::triggered, this, [this, menu, a, i, chosen] {
            // Choosing the checked item changes nothing.
            if (a->property("wasChecked").toBool())
                return;
            // The items are in no exclusive group, so the other checks are removed by hand before
            // the signal goes out.
            for (QAction* other : menu->actions())
                other->setChecked(other == a);
            (this->*chosen)(i);
        });
        // Qt has already toggled a checkable item when triggered arrives, so isChecked() could not
        // tell the handler how the item stood before the click.
        a->setProperty("wasChecked", i == checked);
    }
}

} // namespace strivela
