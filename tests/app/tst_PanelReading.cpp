#include "app/MainWindow.h"
#include "app/PanelReading.h"
#include "app/ViewMenu.h"
#include "view/PagePicture.h"
#include "view/PageView.h"
#include "view/PanelCamera.h"

#include "support/PanelPages.h"
#include "support/WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace strivela;

namespace {

// The part of the page that is on screen, in the page's pixels.
QRectF partOnScreen(const PageView* view)
{
    const QRect picture = view->picture()->geometry();
    const QSizeF page(view->pageSize());
    const double sx = page.width() / std::max(1, picture.width());
    const double sy = page.height() / std::max(1, picture.height());
    return QRectF(-picture.x() * sx, -picture.y() * sy, view->width() * sx, view->height() * sy);
}

QString describe(const QRectF& r)
{
    return QString("%1,%2 %3x%4").arg(int(r.x())).arg(int(r.y())).arg(int(r.width())).arg(int(r.height()));
}

// The panel is on screen whole, in the middle, and as large as the screen lets it be along
// one side: what reading by panels shows.
bool framesPanel(const PageView* view, const QRect& panel, QString* why = nullptr)
{
    const QRectF part = partOnScreen(view);
    const double slack = view->pageSize().width() * 0.02;
    const QRectF inner = QRectF(panel).adjusted(slack, slack, -slack, -slack);
    const QPointF offCentre = part.center() - QRectF(panel).center();
    const bool whole = part.contains(inner);
    const bool centred = std::abs(offCentre.x()) <= slack && std::abs(offCentre.y()) <= slack;
    const bool fitted = part.width() <= panel.width() * 1.12 || part.height() <= panel.height() * 1.12;
    if (why)
        *why = QString("on screen %1, panel %2").arg(describe(part), describe(panel));
    return whole && centred && fitted;
}

// Drawn at the size it is shown, not a stretch of a smaller picture.
bool drawnSharp(const PageView* view)
{
    const PagePicture* picture = view->picture();
    if (view->isSmoothDrawPending() || view->isPartPending() || !picture->hasPicture())
        return false;
    const QSize device = (QSizeF(picture->size()) * picture->devicePixelRatioF()).toSize();
    return picture->hasPart() || (!picture->isStretched() && picture->picture().size() == device);
}

// Panels in reading order: rows top to bottom, each row left to right or, in manga order,
// right to left. The pages here have rows whose panels share their top edge.
QVector<QRect> inReadingOrder(QVector<QRect> panels, bool manga)
{
    std::stable_sort(panels.begin(), panels.end(), [manga](const QRect& a, const QRect& b) {
        if (a.top() != b.top())
            return a.top() < b.top();
        return manga ? a.left() > b.left() : a.left() < b.left();
    });
    return panels;
}

} // namespace

class tst_PanelReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void panelByPanelAcrossPages_data();
    void panelByPanelAcrossPages();
    void modesExcludeEachOther();
    void offGivesTheZoomBoxItsPageBack();

private:
    MainWindow* openComic();
    void press(Qt::Key key);
    bool frames(int page, int panel, bool manga);

    QTemporaryDir m_root;
    QString m_folder;
    QVector<QVector<QRect>> m_panels;   // each page's true panels, left to right
    fixtures::WindowFixture m_fixture;
    MainWindow* m_window = nullptr;
};

void tst_PanelReading::initTestCase()
{
    fixtures::WindowFixture::setUpProcess("tst_PanelReading", m_root.filePath("config"), m_root.path());
    m_folder = m_root.filePath("Panels");
    QDir().mkpath(m_folder);
    fixtures::PanelPageStyle style;
    // A grid of four, a page that cannot be decoded, a wide panel over two.
    const fixtures::PanelPage grid = fixtures::drawPanelPage("grid", QSize(1000, 1400), fixtures::gridLayout(2, 2), style);
    style.seed = 7;
    const fixtures::PanelPage rows = fixtures::drawPanelPage("rows", QSize(1000, 1400), fixtures::rowsLayout({1, 2}), style);
    QVERIFY(grid.image.save(m_folder + "/P001.png"));
    QFile broken(m_folder + "/P002.png");
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\n but nothing after it");
    broken.close();
    QVERIFY(rows.image.save(m_folder + "/P003.png"));
    m_panels = {grid.panels, {}, rows.panels};
}

void tst_PanelReading::init()
{
    fixtures::WindowFixture::clearSettings();
}

void tst_PanelReading::cleanup()
{
    m_fixture.closeWindow();
    m_window = nullptr;
}

MainWindow* tst_PanelReading::openComic()
{
    m_window = m_fixture.openWindow(QSize(1000, 760));
    if (!QTest::qWaitForWindowExposed(m_window))
        return nullptr;
    m_window->LoadArc(m_folder, true);
    return m_window;
}

void tst_PanelReading::press(Qt::Key key)
{
    QTest::keyClick(m_window->pageView()->picture(), key);
}

bool tst_PanelReading::frames(int page, int panel, bool manga)
{
    const PageView* view = m_window->pageView();
    if (m_window->pageBox()->currentIndex() != page || view->currentPageFile().isEmpty())
        return false;
    const QVector<QRect> panels = inReadingOrder(m_panels[page], manga);
    return !m_window->panelReading()->camera().isMoving() && framesPanel(view, panels[panel]) && drawnSharp(view);
}

void tst_PanelReading::panelByPanelAcrossPages_data()
{
    QTest::addColumn<bool>("manga");
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("left to right") << false << false;
    QTest::newRow("manga order") << true << false;
    QTest::newRow("full screen") << false << true;
}

// G frames the first panel; the keys step through the page's panels and on across the pages,
// a page that cannot be decoded counting as one panel, and back again; Home, End and the page
// box go where they say.
void tst_PanelReading::panelByPanelAcrossPages()
{
    QFETCH(bool, manga);
    QFETCH(bool, fullScreen);
    QVERIFY(openComic());
    MainWindow* w = m_window;
    w->viewMenu()->mnuMangaOrder->setChecked(manga);
    if (fullScreen)
        w->dispatch(Command::FullScreen);
    QTRY_VERIFY(w->pageView()->picture()->hasPicture() && !w->pageView()->isSmoothDrawPending());
    press(Qt::Key_G);
    QVERIFY(w->panelsOn());
    QVERIFY(w->viewMenu()->mnuPanels->isChecked());
    QString why;
    QTRY_VERIFY2(frames(0, 0, manga), qPrintable((framesPanel(w->pageView(), m_panels[0][0], &why), why)));
    press(Qt::Key_Right);
    QTRY_VERIFY(frames(0, 1, manga));
    press(Qt::Key_PageDown);
    QTRY_VERIFY(frames(0, 2, manga));
    press(Qt::Key_Space);
    QTRY_VERIFY(frames(0, 3, manga));
    // The page that cannot be decoded shows its mark, as in page mode, and is one step.
    press(Qt::Key_Right);
    QTRY_COMPARE(w->pageBox()->currentIndex(), 1);
    QTRY_VERIFY(w->pageView()->isBroken());
    press(Qt::Key_Right);
    QTRY_VERIFY(frames(2, 0, manga));
    press(Qt::Key_Right);
    QTRY_VERIFY(frames(2, 1, manga));
    // Back across the broken page to the last panel of the first.
    press(Qt::Key_Left);
    QTRY_VERIFY(frames(2, 0, manga));
    press(Qt::Key_Backspace);
    QTRY_COMPARE(w->pageBox()->currentIndex(), 1);
    press(Qt::Key_PageUp);
    QTRY_VERIFY(frames(0, 3, manga));
    press(Qt::Key_Home);
    QTRY_VERIFY(frames(0, 0, manga));
    press(Qt::Key_End);
    QTRY_VERIFY(frames(0, 3, manga));
    // The page box goes to a page, at its first panel.
    w->pageBox()->setCurrentIndex(2);
    QTRY_VERIFY(frames(2, 0, manga));
    press(Qt::Key_End);
    QTRY_VERIFY(frames(2, 2, manga));
    // Past the comic's last panel the next key says it was the last page, as in page mode.
    press(Qt::Key_Right);
    QTRY_VERIFY(frames(2, 2, manga));
    // Each page was looked at once, however often it was read.
    QCOMPARE(w->panelReading()->analysesStarted(), 3);
    QVERIFY(m_fixture.messages.isEmpty());
    QVERIFY(w->currentOptions().panels);
}

// Panels on turn spreads, split spreads and continuous reading off; any of them on turns
// panels off.
void tst_PanelReading::modesExcludeEachOther()
{
    QVERIFY(openComic());
    MainWindow* w = m_window;
    ViewMenu* menu = w->viewMenu();
    menu->mnuContinuous->setChecked(true);
    QTRY_VERIFY(w->isContinuous());
    press(Qt::Key_G);
    QVERIFY(w->panelsOn());
    QVERIFY(!menu->mnuContinuous->isChecked());
    QVERIFY(!w->isContinuous());
    QTRY_VERIFY(frames(0, 0, false));
    for (QAction* other : {menu->mnuSpread, menu->mnuSplitSpreads, menu->mnuContinuous}) {
        other->setChecked(true);
        QVERIFY2(!w->panelsOn(), qPrintable(other->text()));
        QVERIFY(!menu->mnuPanels->isChecked());
        other->setChecked(false);
        w->dispatch(Command::Panels);
        QVERIFY(w->panelsOn());
        QVERIFY(!other->isChecked());
    }
    // The menu's own item turns it off again.
    menu->mnuPanels->trigger();
    QVERIFY(!w->panelsOn());
    QVERIFY(!menu->mnuPanels->isChecked());
}

// Off, the page is laid out by the zoom box again and the keys turn pages.
void tst_PanelReading::offGivesTheZoomBoxItsPageBack()
{
    QVERIFY(openComic());
    MainWindow* w = m_window;
    w->zoomBox()->setCurrentIndex(1);   // the whole page
    press(Qt::Key_G);
    QTRY_VERIFY(frames(0, 0, false));
    press(Qt::Key_G);
    QVERIFY(!w->panelsOn());
    const PageView* view = w->pageView();
    QTRY_VERIFY(!view->isFramed() && drawnSharp(view));
    const QRectF part = partOnScreen(view);
    QVERIFY2(part.adjusted(-2, -2, 2, 2).contains(QRectF(QPointF(0, 0), QSizeF(view->pageSize()))), qPrintable(describe(part)));
    press(Qt::Key_Right);
    QCOMPARE(w->pageBox()->currentIndex(), 0);
    press(Qt::Key_PageDown);
    QCOMPARE(w->pageBox()->currentIndex(), 1);
}

QTEST_MAIN(tst_PanelReading)
#include "tst_PanelReading.moc"
