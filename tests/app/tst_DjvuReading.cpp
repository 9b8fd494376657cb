#include "support/DjvuFixtures.h"
#include "support/WindowFixture.h"

#include "app/MainWindow.h"
#include "chrome/DjvuImportWindow.h"
#include "thumbs/ThumbnailPanel.h"
#include "view/PagePicture.h"
#include "view/PageView.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace strivela;

namespace {

constexpr int kPages = 80;

// The import's progress window on screen, if any.
DjvuImportWindow* importWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<DjvuImportWindow*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// How dark the picture is at a point of its page, a page of pageSize drawn at the picture's size.
int greyAt(const QImage& picture, const QSize& pageSize, QPoint onPage)
{
    const int x = onPage.x() * picture.width() / pageSize.width();
    const int y = onPage.y() * picture.height() / pageSize.height();
    return qGray(picture.pixel(x, y));
}

// The middle of the block that marks page number n of a test book (fixtures::makeBilevelPage).
QPoint markOf(int n)
{
    return QPoint(40 + (n % 14) * 50 + 20, 100 + (n / 14) * 50 + 20);
}

} // namespace

class tst_DjvuReading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pageTheImportHasNotReachedIsDrawnFromTheBook();
    void closeDuringImportAndDrawingEndsCalmly();

private:
    QString workFolders() const;
    QTemporaryDir m_temp;
    QTemporaryDir m_data;
    QTemporaryDir m_tools;
    QString m_book;
    fixtures::WindowFixture m_fixture;
    MainWindow* m_window = nullptr;
};

void tst_DjvuReading::initTestCase()
{
    fixtures::WindowFixture::setUpProcess("tst_DjvuReading", m_data.filePath("config"), m_temp.path());
    // Long enough that the import is still far from the last page when it is cancelled or
    // the book closed, a moment after opening.
    m_book = fixtures::makeBilevelBook(QDir(m_tools.path()), "book.djvu", kPages);
    QVERIFY(!m_book.isEmpty());
}

void tst_DjvuReading::init()
{
    m_window = m_fixture.openWindow(QSize(900, 700));
}

void tst_DjvuReading::cleanup()
{
    m_fixture.closeWindow();
    m_window = nullptr;
    QTRY_VERIFY(!importWindow());
}

QString tst_DjvuReading::workFolders() const
{
    return QDir(m_temp.path()).entryList({"~rlq*"}, QDir::Dirs | QDir::NoDotAndDotDot).join(',');
}

void tst_DjvuReading::pageTheImportHasNotReachedIsDrawnFromTheBook()
{
    m_window->LoadArc(m_book, false);
    QCOMPARE(m_window->pageBox()->count(), kPages);
    // The progress window leaves the book free to read; its "Отмена" stops the import, and
    // the book stays open with every page.
    DjvuImportWindow* progress = importWindow();
    QVERIFY(progress);
    QVERIFY(!progress->isModal());
    auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("cancel"));
    QVERIFY(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->isUnpacking(), 30000);
    QTRY_VERIFY(!importWindow());
    const QString folder = m_window->comic().workFolderPath();
    const QString last = folder + "/00080.png";
    QVERIFY2(!QFile::exists(last), "the import reached the last page before it was cancelled");
    QVERIFY(m_window->comic().isOpen());
    // A save of the book takes the pages written before the import stopped.
    const QStringList written = QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
    QStringList toSave;
    for (const QString& name : written)
        toSave << folder + "/" + name;
    QCOMPARE(m_window->comic().pageFilesToSave(), toSave);

    m_window->pageBox()->setCurrentIndex(kPages - 1);
    QTRY_COMPARE(m_window->pageCaption()->text(), QString("00080.png (850x1100)"));
    QCOMPARE(m_window->currentPageFile(), last);
    // Drawn at the size shown, with the block that marks page 80 and not the one of page 1.
    const QSize page(850, 1100);
    // The page before may be stretched on screen until the drawing of this one arrives.
    const auto shown = [this] { return m_window->pageView()->picture()->picture(); };
    QTRY_VERIFY(!shown().isNull() && shown().size() != page && greyAt(shown(), page, markOf(kPages)) < 100);
    QCOMPARE(shown().size(), m_window->pageView()->picture()->size());
    QVERIFY(greyAt(shown(), page, markOf(1)) > 200);
    QVERIFY(!QFile::exists(last));

    // Its thumbnail is drawn from the book as well.
    ThumbnailPanel* strip = m_window->thumbPanel();
    int slot = -1;
    for (int i = 0; i < strip->slotCount(); ++i) {
        if (strip->slot(i).page == kPages - 1)
            slot = i;
    }
    QVERIFY(slot >= 0);
    QTRY_VERIFY(!strip->slot(slot).picture->pixmap().isNull());
    const QImage thumbnail = strip->slot(slot).picture->pixmap().toImage();
    QVERIFY(greyAt(thumbnail, page, markOf(kPages)) < 200);
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));
}

void tst_DjvuReading::closeDuringImportAndDrawingEndsCalmly()
{
    m_window->LoadArc(m_book, false);
    QVERIFY(m_window->isUnpacking());
    QVERIFY(importWindow());
    // The first page is being drawn and the import is under way.
    m_window->CloseComix();
    QVERIFY(!m_window->comic().isOpen());
    QTRY_COMPARE(workFolders(), QString());
    QTRY_VERIFY(!importWindow());
    QVERIFY(!m_window->pageView()->hasPage());
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));

    // Nothing of the closed book is left to get in the way of the next one.
    m_window->LoadArc(m_book, false);
    QTRY_COMPARE(m_window->pageCaption()->text(), QString("00001.png (850x1100)"));
    QTRY_VERIFY(m_window->pageView()->picture()->hasPicture());
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));
}

QTEST_MAIN(tst_DjvuReading)
#include "tst_DjvuReading.moc"
