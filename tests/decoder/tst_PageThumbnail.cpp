#include "engine/ImageEngine.h"
#include "common/Error.h"
#include "decoder/PageThumbnail.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace strivela;

// Thumbnails of pages of every shape fill the strip's box: an ordinary page fitted whole, a
// strip of a web comic by its top, which would otherwise be a line too thin to see.
class tst_PageThumbnail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initImageEngine("tst_PageThumbnail"); }
    void pageFillsTheBox_data();
    void pageFillsTheBox();
    void unreadablePageIsAnError();

private:
    // A page red in its top fifth and blue below it.
    QString makePage(QSize size);

    QTemporaryDir m_dir;
};

QString tst_PageThumbnail::makePage(QSize size)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::blue);
    QPainter(&page).fillRect(0, 0, size.width(), size.height() / 5, Qt::red);
    const QString path = m_dir.filePath(QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height()));
    if (!page.save(path))
        return QString();
    return path;
}

void tst_PageThumbnail::pageFillsTheBox_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QSize>("thumbnail");
    QTest::addColumn<QColor>("bottomColour");
    QTest::newRow("comic page, fitted whole") << QSize(800, 1200) << QSize(76, 114) << QColor(Qt::blue);
    QTest::newRow("wide page, fitted whole") << QSize(1600, 1200) << QSize(76, 57) << QColor(Qt::blue);
    QTest::newRow("just below a strip's shape") << QSize(100, 400) << QSize(30, 120) << QColor(Qt::blue);
    // At the box's width the strip's top 120 rows are its top 3 %: all of them red.
    QTest::newRow("strip of a web comic, its top") << QSize(800, 20000) << QSize(76, 120) << QColor(Qt::red);
}

void tst_PageThumbnail::pageFillsTheBox()
{
    QFETCH(QSize, page);
    QFETCH(QSize, thumbnail);
    QFETCH(QColor, bottomColour);
    const QString path = makePage(page);
    QVERIFY(!path.isEmpty());
    const QImage made = PageThumbnail::make(path, QSize(76, 120));
    QCOMPARE(made.size(), thumbnail);
    QCOMPARE(QColor(made.pixel(made.width() / 2, 0)), QColor(Qt::red));
    QCOMPARE(QColor(made.pixel(made.width() / 2, made.height() - 1)), bottomColour);
}

void tst_PageThumbnail::unreadablePageIsAnError()
{
    QFile file(m_dir.filePath(QStringLiteral("not-a-picture.png")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is no picture");
    file.close();
    QVERIFY_THROWS_EXCEPTION(Error, PageThumbnail::make(file.fileName(), QSize(76, 120)));
}

QTEST_GUILESS_MAIN(tst_PageThumbnail)
#include "tst_PageThumbnail.moc"
