#include "archives/ArchiveExtraction.h"
#include "archives/CTKUnrar.h"
#include "reading/Reader.h"
#include "support/ArchiveFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

namespace {

class QuietUi : public ExtractionUi {
public:
    QString askPassword(const QString&) override { return {}; }
    void showPlainMessage(const QString& text) override { messages << text; }
    void showWarning(const QString& text) override { messages << text; }
    QStringList messages;
};

QByteArray pngBytes()
{
    QImage image(8, 12, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QList<ReadingPosition> positionsOf(const QSignalSpy& spy)
{
    QList<ReadingPosition> positions;
    for (const QList<QVariant>& call : spy)
        positions << call.at(0).value<ReadingPosition>();
    return positions;
}

} // namespace

Q_DECLARE_METATYPE(strivela::ReadingPosition)

class tst_Reader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void positionOfPage_data();
    void positionOfPage();
    void positionLabel_data();
    void positionLabel();
    void folderListsPagesAndGoesNowhereUntilAsked();
    void turningStopsAtTheEnds();
    void readAheadPrefersTheNextPlace();
    void spreadLayoutKeepsThePage();
    void missingFolderFailsAndListsNothing();
    void pageAskedBeforeUnpackedIsUnpackedNext();
    void closeRemovesTheWorkFolder();

private:
    QString makeFolder(const QString& name, int pages);
    QTemporaryDir m_dir;
    CTKUnrar m_unrar;
    QuietUi m_ui;
};

void tst_Reader::initTestCase()
{
    qRegisterMetaType<ReadingPosition>();
    QVERIFY(m_dir.isValid());
}

QString tst_Reader::makeFolder(const QString& name, int pages)
{
    const QString folder = m_dir.filePath(name);
    QDir().mkpath(folder);
    for (int i = 1; i <= pages; ++i) {
        QFile file(folder + QStringLiteral("/p%1.png").arg(i, 2, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(pngBytes());
    }
    return folder;
}

void tst_Reader::positionOfPage_data()
{
    QTest::addColumn<ReadingLayout>("layout");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("expected");

    const ReadingLayout spreads{ReadingPosition::single(0), ReadingPosition::spread(1), ReadingPosition::single(3),
                                ReadingPosition::spread(4)};
    QTest::newRow("cover") << spreads << 0 << 0;
    QTest::newRow("left of a spread") << spreads << 1 << 1;
    QTest::newRow("right of a spread") << spreads << 2 << 1;
    QTest::newRow("wide page alone") << spreads << 3 << 2;
    QTest::newRow("last page") << spreads << 5 << 3;
    QTest::newRow("past the end") << spreads << 6 << -1;
    QTest::newRow("negative") << spreads << -1 << -1;
    QTest::newRow("empty layout") << ReadingLayout() << 0 << -1;
    QTest::newRow("single pages") << singlePageLayout(5) << 4 << 4;
}

void tst_Reader::positionOfPage()
{
    QFETCH(ReadingLayout, layout);
    QFETCH(int, page);
    QFETCH(int, expected);
    QCOMPARE(strivela::positionOfPage(layout, page), expected);
}

void tst_Reader::positionLabel_data()
{
    QTest::addColumn<ReadingPosition>("position");
    QTest::addColumn<QString>("label");
    QTest::newRow("page") << ReadingPosition::single(0) << QStringLiteral("Стр. 1");
    QTest::newRow("spread") << ReadingPosition::spread(1) << QStringLiteral("Стр. 2-3");
}

void tst_Reader::positionLabel()
{
    QFETCH(ReadingPosition, position);
    QFETCH(QString, label);
    QCOMPARE(strivela::positionLabel(position), label);
}

void tst_Reader::folderListsPagesAndGoesNowhereUntilAsked()
{
    const QString folder = makeFolder(QStringLiteral("three"), 3);
    Reader reader(m_unrar, m_ui);
    QSignalSpy listed(&reader, &Reader::listed);
    QSignalSpy moved(&reader, &Reader::positionChanged);
    reader.open(folder, true);
    QCOMPARE(listed.count(), 1);
    QCOMPARE(reader.pageCount(), 3);
    QCOMPARE(reader.currentIndex(), -1);
    QVERIFY(moved.isEmpty());
    QVERIFY(reader.isPageReady(2));
    QCOMPARE(reader.pageOfFile(folder + QStringLiteral("/p02.png")), 1);

    reader.goToPage(2);
    // Asking for the place already current answers again: the caller always hears back.
    reader.goToPage(2);
    QCOMPARE(positionsOf(moved), (QList<ReadingPosition>{ReadingPosition::single(2), ReadingPosition::single(2)}));
    QCOMPARE(reader.currentPage(), 2);
}

void tst_Reader::turningStopsAtTheEnds()
{
    Reader reader(m_unrar, m_ui);
    reader.open(makeFolder(QStringLiteral("turning"), 3), true);
    QSignalSpy moved(&reader, &Reader::positionChanged);
    reader.goToPrevious();   // nowhere yet: nothing to go back from
    QVERIFY(moved.isEmpty());
    reader.goToFirst();
    QVERIFY(!reader.hasPrevious());
    reader.goToPrevious();
    reader.goToNext();
    reader.goToNext();
    QVERIFY(!reader.hasNext());
    reader.goToNext();
    reader.goToLast();
    QCOMPARE(positionsOf(moved), (QList<ReadingPosition>{ReadingPosition::single(0), ReadingPosition::single(1),
                                                         ReadingPosition::single(2), ReadingPosition::single(2)}));
}

void tst_Reader::readAheadPrefersTheNextPlace()
{
    Reader reader(m_unrar, m_ui);
    reader.open(makeFolder(QStringLiteral("ahead"), 6), true);
    QVERIFY(reader.readAhead().isEmpty());
    reader.goToPage(2);
    QCOMPARE(reader.readAhead(), (QVector<int>{3, 1}));
    reader.setLayout({ReadingPosition::single(0), ReadingPosition::spread(1), ReadingPosition::spread(3),
                      ReadingPosition::single(5)});
    QCOMPARE(reader.readAhead(), (QVector<int>{3, 4, 0}));
    reader.goToLast();
    QCOMPARE(reader.readAhead(), (QVector<int>{3, 4}));
}

void tst_Reader::spreadLayoutKeepsThePage()
{
    Reader reader(m_unrar, m_ui);
    reader.open(makeFolder(QStringLiteral("spreads"), 5), true);
    reader.goToPage(2);
    QSignalSpy moved(&reader, &Reader::positionChanged);
    reader.setLayout({ReadingPosition::single(0), ReadingPosition::spread(1), ReadingPosition::spread(3)});
    QCOMPARE(reader.currentPosition(), ReadingPosition::spread(1));
    QCOMPARE(positionsOf(moved), QList<ReadingPosition>{ReadingPosition::spread(1)});
    reader.goToNext();
    QCOMPARE(reader.currentPosition(), ReadingPosition::spread(3));
    QVERIFY(!reader.hasNext());
}

void tst_Reader::missingFolderFailsAndListsNothing()
{
    Reader reader(m_unrar, m_ui);
    QSignalSpy failed(&reader, &Reader::failed);
    QSignalSpy listed(&reader, &Reader::listed);
    reader.open(m_dir.filePath(QStringLiteral("no such folder")), true);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().at(1).toString(), QStringLiteral(" в LoadComix:"));
    QCOMPARE(listed.count(), 1);
    QCOMPARE(reader.pageCount(), 0);
}

void tst_Reader::pageAskedBeforeUnpackedIsUnpackedNext()
{
    QList<fixtures::ZipMember> members;
    for (int i = 1; i <= 40; ++i)
        members << fixtures::file(QByteArray("p") + QByteArray::number(i).rightJustified(2, '0') + ".png", pngBytes());
    const QString zip = m_dir.filePath(QStringLiteral("forty.cbz"));
    QCOMPARE(fixtures::writeZip(zip, members), QString());
    Reader reader(m_unrar, m_ui);
    QSignalSpy ready(&reader, &Reader::pageReady);
    QSignalSpy finished(&reader, &Reader::unpackingFinished);
    reader.open(zip, false);
    QCOMPARE(reader.pageCount(), 40);
    QVERIFY(reader.isUnpacking());
    // The rest waits after the first page; a page asked for goes before it.
    reader.goToPage(30);
    reader.resumeUnpacking();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), true);
    QList<int> order;
    for (const QList<QVariant>& call : ready)
        order << call.at(0).toInt();
    QCOMPARE(order.size(), 40);
    // Only the first page, unpacked before anything was asked, may come before it.
    QVERIFY2(order.indexOf(30) <= 1, qPrintable(QString::number(order.indexOf(30))));
}

void tst_Reader::closeRemovesTheWorkFolder()
{
    const QString zip = m_dir.filePath(QStringLiteral("one.cbz"));
    QCOMPARE(fixtures::writeZip(zip, {fixtures::file("a.png", pngBytes()), fixtures::file("b.png", pngBytes())}), QString());
    Reader reader(m_unrar, m_ui);
    reader.open(zip, false);
    const QString work = reader.comic().workFolderPath();
    QVERIFY(QFileInfo(work).isDir());
    reader.confirmOpen(zip);
    QVERIFY(reader.isOpen());
    reader.close();
    QVERIFY(!QFileInfo::exists(work));
    QVERIFY(!reader.isOpen());
    QCOMPARE(reader.pageCount(), 0);
    QCOMPARE(reader.currentIndex(), -1);
}

QTEST_GUILESS_MAIN(tst_Reader)
#include "tst_Reader.moc"
