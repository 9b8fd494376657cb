/*
 * Follows menu captions from text to pixels. MenuCaption splits a caption into mark, help, text
 * and shortcut; MenuIconRule finds the icon tag for a text; IconSet joins the two to give an icon.
 * The last cases skin menus through WindowSkin, and one renders a menu to an image and samples its
 * colours against the palette and the ChromeStyle measures. The parsing and matching cases are
 * tables and need no window.
 */
#include "chrome/ChromeStyle.h"
#include "chrome/IconSet.h"
#include "chrome/MenuCaption.h"
#include "chrome/MenuIconRule.h"
#include "chrome/ToolbarGradient.h"
#include "chrome/WindowSkin.h"

#include <QAction>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

using namespace strivela;

// Lets the enum travel in a QVariant, which the "mark" column needs. The macro has to stand at
// global scope, outside the namespace.
Q_DECLARE_METATYPE(MenuCaption::Mark)

class tst_MenuSkin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionMarkers_data();
    void captionMarkers();
    void iconTagRule_data();
    void iconTagRule();
    void iconSetFollowsTheRule();
    void itemsDrawnAsTheSkinSays();
    void submenusAddedLaterAreSkinned();
};

void tst_MenuSkin::captionMarkers_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<MenuCaption::Mark>("mark");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("help");
    QTest::addColumn<QString>("shortcut");
    using M = MenuCaption::Mark;
    // The text keeps the tab and the shortcut; the shortcut is also given separately as the part
    // after the tab.
    QTest::newRow("plain") << "Печать\tCtrl+P" << M::None << "Печать\tCtrl+P" << "" << "Ctrl+P";
    QTest::newRow("check mark") << "#Панель навигации" << M::Check << "Панель навигации" << "" << "";
    QTest::newRow("bullet mark") << "*Стр. 3" << M::Bullet << "Стр. 3" << "" << "";
    QTest::newRow("separator") << "-" << M::Separator << "" << "" << "";
    // An ampersand with a digit from 1 up gives a bullet like "*", but here nothing is stripped:
    // "&2" stays in the text as the mnemonic.
    QTest::newRow("numbered entry") << "&2 book.cbz" << M::Bullet << "&2 book.cbz" << "" << "";
    QTest::newRow("ampersand without digit") << "&Открыть" << M::None << "&Открыть" << "" << "";
    QTest::newRow("digit zero is no entry") << "&0 x" << M::None << "&0 x" << "" << "";
    // With a help part the marker stays in front of it and the text is what follows.
    QTest::newRow("help part") << "#|Подсказка|Текст\tF2" << M::Check << "Текст\tF2" << "Подсказка" << "F2";
    // One bar does not open a help part; that takes a pair of bars around it, as in the row above.
    QTest::newRow("single bar is text") << "a|b" << M::None << "a|b" << "" << "";
    QTest::newRow("empty") << "" << M::None << "" << "" << "";
}

void tst_MenuSkin::captionMarkers()
{
    QFETCH(QString, caption);
    const MenuCaption parsed = MenuCaption::parse(caption);
    QTEST(parsed.mark(), "mark");
    QTEST(parsed.text(), "text");
    QTEST(parsed.help(), "help");
    QTEST(parsed.shortcut(), "shortcut");
    // The parts must add up again: label "Печать", a tab and "Ctrl+P" give the whole text. Without
    // a shortcut no tab is added, so the label alone equals the text.
    QCOMPARE(parsed.label() + (parsed.shortcut().isEmpty() ? QString() : "\t" + parsed.shortcut()), parsed.text());
}

void tst_MenuSkin::iconTagRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    // The index points into the tag list in iconTagRule, so the two must be changed together. Here
    // the text runs on past its tag with a tab and a shortcut and still matches.
    QTest::newRow("whole tag then shortcut") << "Предыдущая страница\tPageUp" << 1;
    QTest::newRow("letter case ignored") << "ПЕЧАТЬ\tCtrl+P" << 2;
    // The tag stands at 3 and again at 5, and the lower index is expected.
    QTest::newRow("first of two matches wins") << "Слайдшоу" << 3;
    // The text is only the beginning of the tag at 4, so matching works in both directions: either
    // string may be the shorter one.
    QTest::newRow("text shorter than its tag") << "Запустить" << 4;
    // "Страница" occurs inside the tag at 1 but not at its start, so it does not match.
    QTest::newRow("no tag matches") << "Страница" << -1;
    // The tag at 0 is empty and would be a prefix of any text; a match there would give 0 instead
    // of -1.
    QTest::newRow("empty tag matches nothing") << "Коррекция" << -1;
    QTest::newRow("empty text") << "" << -1;
}

void tst_MenuSkin::iconTagRule()
{
    const QStringList tags = {"", "Предыдущая страница", "Печать", "Слайдшоу", "Запустить слайдшоу", "Слайдшоу"};
    QFETCH(QString, text);
    QTEST(MenuIconRule::match(tags, text), "index");
}

void tst_MenuSkin::iconSetFollowsTheRule()
{
    const IconSet icons;
    // Icons and pixmaps have no comparison by content, so both sides are turned into images and
    // compared pixel by pixel.
    const auto same = [&icons](const QString& caption, const char* key) {
        return icons.iconForCaption(caption).pixmap(16).toImage() == icons.pixmap(key).toImage();
    };
    QVERIFY(same("Печать\tCtrl+P", "pr"));
    QVERIFY(same("следующая страница\tPageDown", "nx"));
    QVERIFY(same("Сглаженное масштабирование", "in"));
    // Markers are not part of the text the tags are compared with.
    QVERIFY(same("#О программе", "ab"));
    // A caption that no tag fits gives a null icon, not a default picture.
    QVERIFY(icons.iconForCaption("Страница").isNull());
    QVERIFY(icons.iconForCaption("#Панель навигации").isNull());
    QVERIFY(icons.iconForCaption("-").isNull());
}

namespace {

// Shows the menu with popup, which returns at once where exec would block, and grabs it. The image
// is null if the menu never appears. RGB32 makes every pixel opaque, so pixel() can be compared
// directly with QColor::rgb().
QImage render(QMenu& menu)
{
    menu.popup(QPoint(10, 10));
    if (!QTest::qWaitForWindowExposed(&menu))
        return {};
    return menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The left and right ends of what is drawn in a colour other than the background, on row y
// between x0 and x1.
QPair<int, int> inkSpan(const QImage& img, int y, int x0, int x1, QRgb background)
{
    // Both ends stay at -1 when the row is plain background, which makes the caller's check
    // saveEnd > middle fail rather than pass by accident.
    int first = -1;
    int last = -1;
    for (int x = x0; x <= x1; ++x) {
        if (img.pixel(x, y) != background) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, last};
}

// Counts exact matches only, so blended edge pixels of text are left out. Both ends of the
// rectangle are included, and it must lie inside the image.
int countColour(const QImage& img, const QRect& r, QRgb colour)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixel(x, y) == colour;
    return n;
}

} // namespace

void tst_MenuSkin::itemsDrawnAsTheSkinSays()
{
    QMainWindow window;
    WindowSkin skin(window);
    const IconSet icons;
    QMenu menu(&window);
    // The icon is looked up from the caption, and the caption goes into the action unchanged,
    // marker included, because the style needs the marker when it draws the item.
    const auto add = [&](const QString& caption) { return menu.addAction(icons.iconForCaption(caption), caption); };
    QAction* smooth = add("Сглаженное масштабирование");
    smooth->setCheckable(true);
    smooth->setChecked(true);
    QAction* next = add("Следующая страница\tPageDown");
    QAction* save = add("Сохранить страницу\tCtrl+I");
    QAction* separator = menu.addSeparator();
    QAction* panel = add("#Панель навигации");
    panel->setCheckable(true);
    panel->setChecked(true);
    // Checkable without "#" in front, to be compared with the panel item above, which has it.
    QAction* page = add("Стр. 2");
    page->setCheckable(true);
    page->setChecked(true);
    QAction* print = add("Печать\tCtrl+P");
    print->setEnabled(false);
    skin.skinMenu(&menu);
    QVERIFY(qobject_cast<ChromeStyle*>(menu.style()));

    // Set before rendering, so that the grabbed image contains the selection bar.
    menu.setActiveAction(next);
    const QImage img = render(menu);
    QVERIFY(!img.isNull());
    const QPalette pal = menu.palette();
    const QRgb background = pal.color(QPalette::Window).rgb();
    // The selection bar has the toolbars' own grey.
    const QRgb selectColour = ToolbarGradient::baseColour().rgb();
    const auto geometry = [&menu](QAction* a) { return menu.actionGeometry(a); };

    // Items are at least as tall as a menu bar; a separator is lower.
    QVERIFY(geometry(next).height() >= ChromeStyle::ItemHeight);
    QVERIFY(geometry(separator).height() < geometry(next).height());

    // A checked item with an icon: the icon on a light square with a sunken edge.
    const QRect smoothColumn(geometry(smooth).topLeft(), QSize(ChromeStyle::IconColumn, geometry(smooth).height()));
    // One pixel in lies the light square itself. The next two samples take its top edge, dark, and
    // its bottom edge, light, which together give the sunken look.
    QCOMPARE(img.pixel(smoothColumn.topLeft() + QPoint(1, 1)), pal.color(QPalette::Light).rgb());
    QCOMPARE(img.pixel(smoothColumn.topLeft() + QPoint(3, 0)), pal.color(QPalette::Dark).rgb());
    QCOMPARE(img.pixel(smoothColumn.bottomLeft() + QPoint(3, 0)), pal.color(QPalette::Light).rgb());

    // The selected item: a bar in the selection colour right of its icon column.
    const QRect nextBar = geometry(next).adjusted(ChromeStyle::IconColumn + 1, 0, 0, 0);
    // Caption and shortcut cover part of the bar, so more than half of its area is asked for, not
    // all of it.
    QVERIFY(countColour(img, nextBar, selectColour) > nextBar.width() * nextBar.height() / 2);
    // Near the right border, past the shortcut text: the bar has to run on to the end of the item.
    QCOMPARE(img.pixel(geometry(next).right() - 2, geometry(next).center().y()), selectColour);
    // A disabled item never shows the bar, even when it is the active one.
    QCOMPARE(countColour(img, geometry(print), selectColour), 0);

    // Shortcut labels end at the same distance from the right edge, whatever their length.
    const int saveY = geometry(save).center().y();
    const int printY = geometry(print).center().y();
    const int middle = geometry(save).center().x();
    // One row is enough here, as "Ctrl+I" ends in an upright stroke that reaches equally far right
    // along its height.
    const int saveEnd = inkSpan(img, saveY, middle, geometry(save).right(), background).second;
    // "Ctrl+P" ends in a round letter whose rightmost point lies on only some rows, so seven rows
    // around the centre are scanned and the furthest end is kept.
    int printEnd = -1;
    for (int dy = -3; dy <= 3; ++dy)
        printEnd = std::max(printEnd, inkSpan(img, printY + dy, middle, geometry(print).right(), background).second);
    QVERIFY(saveEnd > middle);
    QVERIFY(saveEnd <= geometry(save).right() - ChromeStyle::TextRight);
    // Two pixels of tolerance allow for the different shapes of the last letters.
    QVERIFY(qAbs(saveEnd - printEnd) <= 2);

    // Checked items without an icon get a mark on a sunken square; only "#" asks for a tick,
    // so the two marks differ.
    const auto markOf = [&](QAction* a) {
        return img.copy(QRect(geometry(a).topLeft(), QSize(ChromeStyle::IconColumn, geometry(a).height())));
    };
    QVERIFY(markOf(panel) != markOf(page));
    QCOMPARE(img.pixel(geometry(panel).topLeft() + QPoint(3, 0)), pal.color(QPalette::Dark).rgb());
    // The inset is taken off both sides. The count covers the separator's full height and needs
    // about one dark pixel per column, with one column to spare.
    const QRect separatorLine = geometry(separator).adjusted(ChromeStyle::SeparatorInset, 0, -ChromeStyle::SeparatorInset, 0);
    QVERIFY(countColour(img, separatorLine, pal.color(QPalette::Dark).rgb()) >= separatorLine.width() - 1);
    // Two pixels from the left border is still background, so the line does not reach the menu's
    // edge.
    QCOMPARE(img.pixel(geometry(separator).left() + 2, geometry(separator).center().y()), background);
    menu.hide();
}

void tst_MenuSkin::submenusAddedLaterAreSkinned()
{
    QMainWindow window;
    WindowSkin skin(window);
    QMenu menu(&window);
    menu.addAction("Открыть комикс или диафильм");
    // Called before the submenu exists, so the skin has to notice the later addition by itself.
    skin.skinMenu(&menu);
    QMenu* later = menu.addMenu("Последние открытые");
    later->addAction("<Пусто>");
    // Makes Qt finish the style and font setup now, without showing the submenu.
    later->ensurePolished();
    QVERIFY(qobject_cast<ChromeStyle*>(later->style()));
    // The very same style object is expected, not just another ChromeStyle.
    QCOMPARE(later->style(), menu.style());
    QCOMPARE(later->font().pointSize(), 8);
}

QTEST_MAIN(tst_MenuSkin)
#include "tst_MenuSkin.moc"
