#include "app/ViewMenu.h"

#include "chrome/IconSet.h"

#include <QAction>

namespace strivela {

ViewMenu::ViewMenu(const IconSet& icons, QWidget* parent)
    : QMenu(parent)
{
    const auto item = [&icons](QMenu* menu, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setIcon(icons.iconForCaption(caption));
        return a;
    };
    // The key hints follow a tab, as the shortcut labels of the other items do.
    fsmBackward = item(this, QStringLiteral("Предыдущая страница\tPageUp"));
    fsmForward = item(this, QStringLiteral("Следующая страница\tPageDown"));
    fsmGoPage = addMenu(QStringLiteral("Страница"));
    fsmPanel = addAction(QStringLiteral("#Панель навигации"));
    fsmPanel->setCheckable(true);
    fsmPanel->setChecked(true);
    addSeparator();
    fsmZoom = addMenu(QStringLiteral("Масштаб"));
    fsmZoomAction = fsmZoom->menuAction();
    addSeparator();
    fsmSavePage = item(this, QStringLiteral("Сохранить страницу\tCtrl+I"));
    fsmPrint = item(this, QStringLiteral("Печать\tCtrl+P"));
    fsmCopy = item(this, QStringLiteral("Копировать в буфер\tCtrl+C"));
    addSeparator();
    QMenu* correction = addMenu(QStringLiteral("Коррекция"));
    fsmInterpolation = item(correction, QStringLiteral("Сглаженное масштабирование"));
    mnuColorCorr = item(correction, QStringLiteral("Автоматическая цветовая коррекция"));
    fsmSharpen = item(correction, QStringLiteral("Автоматическое повышение четкости"));
    for (QAction* a : {fsmInterpolation, mnuColorCorr, fsmSharpen})
        a->setCheckable(true);
    mnuEffects = addMenu(QStringLiteral("Трансформация"));
    mnuEffectsAction = mnuEffects->menuAction();
    for (const char* caption : {"Повернуть на 90° влево", "Повернуть на 90° вправо", "Повернуть на 180°", "-",
                                "Отразить горизонтально", "Отразить вертикально"}) {
        const QString text = QString::fromUtf8(caption);
        mnuImageEffects.push_back(text == QLatin1String("-") ? mnuEffects->addSeparator() : item(mnuEffects, text));
    }
    addSeparator();
    fsmFullScreen = item(this, QStringLiteral("Полноэкранный режим\tCtrl+F"));
    fsmNoFullScreen = item(this, QStringLiteral("Выйти из полноэкранного режима\tEsc"));
    addSeparator()->setVisible(false);
    QMenu* slides = addMenu(QStringLiteral("Слайдшоу"));
    slides->menuAction()->setIcon(icons.iconForCaption(QStringLiteral("Слайдшоу")));
    fsmSlideRun = item(slides, QStringLiteral("Запустить слайдшоу"));
    fsmSlideStop = item(slides, QStringLiteral("Остановить слайдшоу"));
    fsmSlideStop->setEnabled(false);
    slides->addSeparator();
    fsmIntervals = slides->addMenu(QStringLiteral("Интервал"));
    fsmSlidesInterval = fsmIntervals->menuAction();
    addSeparator();
    fsmAbout = item(this, QStringLiteral("О программе\tF1"));

    ClearPagesMenu();
    ClearZoomMenu();
    ClearIntervalMenu();
}

void ViewMenu::resetSubmenu(QMenu* menu, const QString& emptyCaption)
{
    menu->clear();
    menu->addAction(emptyCaption)->setEnabled(false);
}

void ViewMenu::ClearPagesMenu()
{
    resetSubmenu(fsmGoPage, QStringLiteral("Пусто"));
}

void ViewMenu::fillPagesMenu(const QStringList& entries)
{
    fsmGoPage->clear();
    for (int i = 0; i < entries.size(); ++i) {
        QAction* a = fsmGoPage->addAction(entries.at(i));
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, i] { Q_EMIT pageChosen(i); });
    }
    if (entries.isEmpty())
        ClearPagesMenu();
}

void ViewMenu::CheckMenuPage(int selectedIndex)
{
    const QList<QAction*> items = fsmGoPage->actions();
    for (int i = 0; i < items.size(); ++i)
        items.at(i)->setChecked(i == selectedIndex);
}

QList<QAction*> ViewMenu::pageItems() const
{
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
            for (QAction* other : menu->actions())
                other->setChecked(other == a);
            (this->*chosen)(i);
        });
        a->setProperty("wasChecked", i == checked);
    }
}

} // namespace strivela
