/*
 * Pins down the results of the path string helpers, zero padding and leading-number parsing on
 * literal inputs. Qt Test pairs a slot with the one of the same name ending in _data: that one
 * fills a table, and the other runs once per row and fetches its columns by name. The last two
 * slots have no table; one of them works on a real temporary folder. Nothing is shared between
 * slots, so they can run in any order.
 */
#include "common/NumberParsing.h"
#include "common/PathHelpers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

class tst_PathHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void getExt_data();
    void getExt();
    void getNameAndPath_data();
    void getNameAndPath();
    void zeroPad_data();
    void zeroPad();
    void leadingNumber_data();
    void leadingNumber();
    void folderExists();
    void addBackslashAndStrip();
};

void tst_PathHelpers::getExt_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("ext");
    QTest::newRow("upper case") << "/comics/Book.CBZ" << "cbz";
    // The text after the dot is "folder/file", eleven characters, one more than the longest
    // extension accepted below.
    QTest::newRow("eleven characters after the dot") << "/my.folder/file" << "";
    QTest::newRow("ten characters") << "/x/a.abcdefghij" << "abcdefghij";
    QTest::newRow("name ends in a dot") << "/comics/book." << "";
    QTest::newRow("no dot") << "/comics/book" << "";
    // A slash does not end the search for a dot: "b/c" is short enough to count as an extension.
    QTest::newRow("dot in folder only") << "/a.b/c" << "b/c";
    QTest::newRow("empty") << "" << "";
}

void tst_PathHelpers::getExt()
{
    QFETCH(QString, path);
    QFETCH(QString, ext);
    QCOMPARE(GetExt(path), ext);
}

void tst_PathHelpers::getNameAndPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    // The trailing slash is skipped for the name, yet the parent comes out empty, not "/comics".
    QTest::newRow("folder with trailing slash") << "/Comics/Set/" << "set" << "";
    QTest::newRow("file") << "/Comics/My Book.CBR" << "my book.cbr" << "/comics";
    QTest::newRow("no slash") << "Book.cbz" << "" << "";
    // The parent of a file at the root is the empty string, not "/".
    QTest::newRow("file at root") << "/Book.cbz" << "book.cbz" << "";
    QTest::newRow("only a slash") << "/" << "" << "";
    QTest::newRow("relative") << "a/B.jpg" << "b.jpg" << "a";
}

void tst_PathHelpers::getNameAndPath()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QCOMPARE(GetName(path), name);
    QCOMPARE(GetPath(path), parent);
    // Lowering the case here lets fileNameOf() share the name column without fixing which case it
    // returns.
    QCOMPARE(fileNameOf(path).toLower(), name);
}

void tst_PathHelpers::zeroPad_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::newRow("padded") << qint64(7) << 5 << "00007";
    QTest::newRow("too many digits keeps the last") << qint64(123456) << 5 << "23456";
    QTest::newRow("exact") << qint64(12345) << 5 << "12345";
    QTest::newRow("zero") << qint64(0) << 3 << "000";
}

void tst_PathHelpers::zeroPad()
{
    QFETCH(qint64, number);
    QFETCH(int, width);
    QFETCH(QString, text);
    QCOMPARE(ZeroPad(number, width), text);
}

void tst_PathHelpers::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("rounded");
    QTest::newRow("percent") << "130 %" << 130.0 << qint64(130);
    QTest::newRow("words") << "Целиком" << 0.0 << qint64(0);
    QTest::newRow("leading blanks") << "  45 сек." << 45.0 << qint64(45);
    QTest::newRow("decimal half to even down") << "2.5" << 2.5 << qint64(2);
    QTest::newRow("decimal half to even up") << "3.5" << 3.5 << qint64(4);
    QTest::newRow("comma stops the number") << "1,5 мин." << 1.0 << qint64(1);
    QTest::newRow("negative") << "-1" << -1.0 << qint64(-1);
    QTest::newRow("empty") << "" << 0.0 << qint64(0);
    // The double keeps its size of about 1e23, while rounding is capped at 10^15.
    QTest::newRow("huge") << "99999999999999999999999" << 1e23 << qint64(1000000000000000);
}

void tst_PathHelpers::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(qint64, rounded);
    // Qualified because the slot of the same name hides the function inside this class.
    QCOMPARE(strivela::leadingNumber(text), value);
    QCOMPARE(roundHalfEven(strivela::leadingNumber(text)), rounded);
}

void tst_PathHelpers::folderExists()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Has no slash at its end, which matters because the same folder with one is expected not to
    // exist below.
    const QString path = QDir(dir.path()).absolutePath();
    QVERIFY(FolderExists(path));
    QVERIFY(!FolderExists(path + "/"));
    // The root is the exception: it ends in a slash and still exists.
    QVERIFY(FolderExists("/"));
    QVERIFY(!FolderExists(path + "/missing"));
    QVERIFY(!FolderExists(""));
}

void tst_PathHelpers::addBackslashAndStrip()
{
    QCOMPARE(AddBackslash("/a"), QString("/a/"));
    QCOMPARE(AddBackslash("/a/"), QString("/a/"));
    QCOMPARE(StripExtension("/x/00001.thumb.jpg"), QString("/x/00001.thumb"));
}

QTEST_GUILESS_MAIN(tst_PathHelpers)
#include "tst_PathHelpers.moc"
