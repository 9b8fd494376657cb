/*
 * Checks that an archive's kind is told from its leading bytes, and when the file name gets a say.
 * The first table feeds byte heads straight to ArchiveProbe::sniff, with near misses that must
 * give None. The second writes each content under a chosen name in a temporary folder and asks
 * archiveFamilyOfFile: an archive extension admits the file, the content then picks the family,
 * and the extension decides where the content is unknown, empty or missing. Qt Test runs each test
 * once per row of the _data slot of the same name.
 */
#include "archives/ArchiveExtraction.h"
#include "archives/ArchiveProbe.h"

#include <QtTest>

using namespace strivela;

namespace {

// A tar header block: a name, then the mark at offset 257.
QByteArray tarHead(const QByteArray& mark)
{
    QByteArray block(512, '\0');
    block.replace(0, 6, "p1.jpg");
    // The replaced span is as long as the mark, so the block stays 512 bytes; an empty mark leaves
    // the zeros at 257 untouched, which gives a header with no mark.
    block.replace(257, mark.size(), mark);
    return block;
}

} // namespace

class tst_ArchiveProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sniff_data();
    void sniff();
    void familyOfFile_data();
    void familyOfFile();

private:
    QTemporaryDir m_dir;
};

void tst_ArchiveProbe::sniff_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("family");
    QTest::newRow("zip member") << QByteArrayLiteral("PK\x03\x04\x14\x00\x00\x00") << int(ArchiveFamily::Zip);
    QTest::newRow("empty zip") << QByteArrayLiteral("PK\x05\x06\x00\x00\x00\x00") << int(ArchiveFamily::Zip);
    QTest::newRow("spanned zip") << QByteArrayLiteral("PK\x07\x08PK\x03\x04") << int(ArchiveFamily::Zip);
    QTest::newRow("rar 4") << QByteArrayLiteral("Rar!\x1a\x07\x00\xcf\x90\x73") << int(ArchiveFamily::Rar);
    QTest::newRow("rar 5") << QByteArrayLiteral("Rar!\x1a\x07\x01\x00\x33\x92") << int(ArchiveFamily::Rar);
    QTest::newRow("7z") << QByteArrayLiteral("7z\xbc\xaf\x27\x1c\x00\x04") << int(ArchiveFamily::SevenZip);
    // The literal is split after \x00 because a hex escape takes in each hex digit that follows,
    // so the two zeros would be swallowed. QByteArrayLiteral keeps the NUL inside, giving eight
    // bytes.
    QTest::newRow("posix tar") << tarHead(QByteArrayLiteral("ustar\x00" "00")) << int(ArchiveFamily::Tar);
    QTest::newRow("gnu tar") << tarHead("ustar  ") << int(ArchiveFamily::Tar);
    // Near misses and what carries no mark at all.
    QTest::newRow("old tar without a mark") << tarHead("") << int(ArchiveFamily::None);
    // 260 bytes end after offset 259, so just "ust" of the mark remains.
    QTest::newRow("tar header cut before its mark") << tarHead("ustar").left(260) << int(ArchiveFamily::None);
    QTest::newRow("PK alone") << QByteArray("PK") << int(ArchiveFamily::None);
    QTest::newRow("rar cut short") << QByteArray("Rar!\x1a\x07") << int(ArchiveFamily::None);
    QTest::newRow("rar of another version") << QByteArrayLiteral("Rar!\x1a\x07\x02\x00") << int(ArchiveFamily::None);
    QTest::newRow("7z cut short") << QByteArray("7z\xbc\xaf\x27") << int(ArchiveFamily::None);
    QTest::newRow("self-extractor") << QByteArray("MZ\x90\x00PK\x03\x04") << int(ArchiveFamily::None);
    QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0") << int(ArchiveFamily::None);
    QTest::newRow("nothing") << QByteArray() << int(ArchiveFamily::None);
}

void tst_ArchiveProbe::sniff()
{
    QFETCH(QByteArray, head);
    QTEST(int(ArchiveProbe::sniff(head)), "family");
}

void tst_ArchiveProbe::familyOfFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // "-" for no file at all
    QTest::addColumn<int>("family");
    const QByteArray zip = QByteArrayLiteral("PK\x03\x04 rest");
    const QByteArray rar = QByteArrayLiteral("Rar!\x1a\x07\x00 rest");
    // The content decides among the archive kinds...
    QTest::newRow("cbr that is a zip") << "a.cbr" << zip << int(ArchiveFamily::Zip);
    QTest::newRow("cbz that is a rar") << "a.CBZ" << rar << int(ArchiveFamily::Rar);
    // The mark lies at 257 to 261, so this row needs more of the file read than the few bytes that
    // settle the other kinds.
    QTest::newRow("cb7 that is a tar") << "a.cb7" << tarHead("ustar") << int(ArchiveFamily::Tar);
    QTest::newRow("cbt that is a 7z") << "a.cbt" << QByteArrayLiteral("7z\xbc\xaf\x27\x1c\x00\x04") << int(ArchiveFamily::SevenZip);
    QTest::newRow("docx that is a zip") << "a.docx" << zip << int(ArchiveFamily::Zip);
    // ...the name where the content says nothing...
    QTest::newRow("cbr of nonsense") << "a.cbr" << QByteArray("nonsense") << int(ArchiveFamily::Rar);
    QTest::newRow("empty cbt") << "a.cbt" << QByteArray() << int(ArchiveFamily::Tar);
    QTest::newRow("missing cb7") << "missing.cb7" << QByteArray("-") << int(ArchiveFamily::SevenZip);
    // ...and a file not named as an archive is never read as one.
    QTest::newRow("zip named txt") << "a.txt" << zip << int(ArchiveFamily::None);
    QTest::newRow("zip named djvu") << "a.djvu" << zip << int(ArchiveFamily::None);
    QTest::newRow("zip without extension") << "a" << zip << int(ArchiveFamily::None);
}

void tst_ArchiveProbe::familyOfFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(name);
    if (content != "-") {
        // The block ends f's life, which flushes and closes the file before it is probed. Rows
        // reuse names such as a.cbr, so the old content has to go first.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QTEST(int(archiveFamilyOfFile(path)), "family");
}

QTEST_GUILESS_MAIN(tst_ArchiveProbe)
#include "tst_ArchiveProbe.moc"
