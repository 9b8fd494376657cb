/*
 * Checks that comicKindOf sorts a path into a kind by its last extension, whatever the letter
 * case. One table of paths and expected kinds feeds a single comparison, so a new extension needs
 * just a new row.
 */
#include "common/ComicKind.h"

#include <QTest>

using namespace strivela;

// One answer to "what is this file" for opening, covers and saving.
class tst_ComicKind : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kinds_data();
    void kinds();
};

void tst_ComicKind::kinds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ComicKind>("kind");
    // No file is created for these paths, so the answer has to come from the name alone.
    QTest::newRow("cbz") << "/c/a.cbz" << ComicKind::Zip;
    QTest::newRow("zip in capitals") << "/c/a.ZIP" << ComicKind::Zip;
    QTest::newRow("docx") << "/c/report.docx" << ComicKind::OfficePackage;
    QTest::newRow("xlsx") << "/c/a.xlsx" << ComicKind::OfficePackage;
    QTest::newRow("pptx") << "/c/a.PPTX" << ComicKind::OfficePackage;
    QTest::newRow("mvok") << "/c/a.MvOk" << ComicKind::Extended;
    QTest::newRow("cbr") << "/c/a.cbr" << ComicKind::Rar;
    QTest::newRow("rar") << "/c/a.rar" << ComicKind::Rar;
    QTest::newRow("cb7") << "/c/a.cb7" << ComicKind::SevenZip;
    QTest::newRow("7z") << "/c/a.7z" << ComicKind::SevenZip;
    QTest::newRow("cbt") << "/c/a.cbt" << ComicKind::Tar;
    QTest::newRow("tar") << "/c/a.tar" << ComicKind::Tar;
    QTest::newRow("djvu") << "/c/a.djvu" << ComicKind::Djvu;
    QTest::newRow("djv") << "/c/a.DJV" << ComicKind::Djvu;
    QTest::newRow("the last extension counts") << "/c/a.cbz.txt" << ComicKind::None;
    // The only dot belongs to the folder; a search for the extension must not reach back past the
    // last slash.
    QTest::newRow("a dot in a folder name") << "/c.cbz/page" << ComicKind::None;
    // The name equals a known extension, but without a dot it is not one.
    QTest::newRow("no extension") << "/c/cbz" << ComicKind::None;
    QTest::newRow("a picture") << "/c/a.jpg" << ComicKind::None;
}

void tst_ComicKind::kinds()
{
    QFETCH(QString, path);
    QFETCH(ComicKind, kind);
    QCOMPARE(comicKindOf(path), kind);
}

QTEST_GUILESS_MAIN(tst_ComicKind)
#include "tst_ComicKind.moc"
