/*
 * Checks how a comic file is judged before a reader is tried. Facts about a path (whether it
 * exists, the read error, the size and the first bytes) are combined with the kind of comic into a
 * verdict, and the verdict gives the message for the user. The table tests make up the facts and
 * call judge() directly, so they need no files; factsOfRealFiles() covers the step from the disk
 * to the facts.
 */
#include "loading/ComicFileCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace strivela;

// The data tables store their columns as QVariant, which needs both types declared as metatypes.
Q_DECLARE_METATYPE(ComicKind)
Q_DECLARE_METATYPE(ComicFileCheck::Verdict)

namespace {

using Verdict = ComicFileCheck::Verdict;

// Builds facts without touching the disk. Content counts as read only for a file that exists and
// gave no error, whatever the caller passes, so a row cannot describe a missing file whose content
// was read.
ComicFileCheck::Facts facts(bool exists, int readError, qint64 size, const QByteArray& head, bool contentRead = true)
{
    ComicFileCheck::Facts f;
    f.exists = exists;
    f.readError = readError;
    f.size = size;
    f.contentRead = contentRead && exists && readError == 0;
    f.head = head;
    return f;
}

// One 512-byte tar header block of zeros with the mark at offset 257, where the tar format keeps
// it. As many bytes are replaced as put in, so the length stays 512.
QByteArray tarHead(const QByteArray& mark)
{
    QByteArray head(512, '\0');
    head.replace(257, mark.size(), mark);
    return head;
}

} // namespace

// What is wrong with a comic file that no reader could take, told before any is tried.
class tst_ComicFileCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void verdicts_data();
    void verdicts();
    void factsOfRealFiles();
    void messagesNameTheFileAndSayWhy_data();
    void messagesNameTheFileAndSayWhy();
};

void tst_ComicFileCheck::verdicts_data()
{
    QTest::addColumn<ComicKind>("kind");
    QTest::addColumn<ComicFileCheck::Facts>("facts");
    QTest::addColumn<Verdict>("verdict");
    const QByteArray zip("PK\x03\x04 and the rest", 18);
    // The length is given because the signature contains a zero byte, where a plain C string would
    // end: 7 bytes of signature and 13 of text make 20.
    const QByteArray rar("Rar!\x1a\x07\x00 and the rest", 20);
    const QByteArray text("Only a few words, no archive.");
    QTest::newRow("missing") << ComicKind::Zip << facts(false, ENOENT, 0, {}) << Verdict::Missing;
    // The size is 0 here and in the next row, yet the verdict is not Empty: a read error is
    // weighed before the size, which means nothing for a file that could not be read.
    QTest::newRow("no right to read") << ComicKind::Zip << facts(true, EACCES, 0, {}) << Verdict::Unreadable;
    QTest::newRow("a folder") << ComicKind::Rar << facts(true, EISDIR, 0, {}) << Verdict::Unreadable;
    QTest::newRow("empty cbr") << ComicKind::Rar << facts(true, 0, 0, {}) << Verdict::Empty;
    // An empty file is Empty even for DjVu, although DjVu content is otherwise left to its own
    // reader, as the last row shows.
    QTest::newRow("empty djvu") << ComicKind::Djvu << facts(true, 0, 0, {}) << Verdict::Empty;
    QTest::newRow("text named cbz") << ComicKind::Zip << facts(true, 0, text.size(), text) << Verdict::NotAComic;
    QTest::newRow("text named cb7") << ComicKind::SevenZip << facts(true, 0, text.size(), text) << Verdict::NotAComic;
    QTest::newRow("a kind no reader takes") << ComicKind::None << facts(true, 0, text.size(), text) << Verdict::NotAComic;
    QTest::newRow("zip") << ComicKind::Zip << facts(true, 0, 1000, zip) << Verdict::Readable;
    // The content decides which reader, not the name.
    QTest::newRow("rar named cbz") << ComicKind::Zip << facts(true, 0, 1000, rar) << Verdict::Readable;
    QTest::newRow("office package") << ComicKind::OfficePackage << facts(true, 0, 1000, zip) << Verdict::Readable;
    // Without a signature a reader may still find an archive: an old tar, a self-extractor.
    QTest::newRow("old tar without a mark") << ComicKind::Tar << facts(true, 0, 1024, tarHead("")) << Verdict::Readable;
    QTest::newRow("posix tar") << ComicKind::Zip << facts(true, 0, 1024, tarHead("ustar")) << Verdict::Readable;
    QTest::newRow("self-extractor") << ComicKind::Rar << facts(true, 0, 1000, QByteArray("MZ\x90\x00 program", 12))
                                    << Verdict::Readable;
    // Without its content only what its place and size say counts.
    QTest::newRow("content not read") << ComicKind::Zip << facts(true, 0, text.size(), {}, false) << Verdict::Readable;
    QTest::newRow("empty, content not read") << ComicKind::Zip << facts(true, 0, 0, {}, false) << Verdict::Empty;
    // DjVu has a reader of its own, which tells its own failures.
    QTest::newRow("djvu") << ComicKind::Djvu << facts(true, 0, text.size(), text) << Verdict::Readable;
}

void tst_ComicFileCheck::verdicts()
{
    QFETCH(ComicKind, kind);
    QFETCH(ComicFileCheck::Facts, facts);
    QFETCH(Verdict, verdict);
    const ComicFileCheck check = ComicFileCheck::judge(kind, facts);
    QCOMPARE(check.verdict(), verdict);
    QCOMPARE(check.isReadable(), verdict == Verdict::Readable);
    // The error code is compared for Unreadable alone, the one verdict here that rests on it.
    if (verdict == Verdict::Unreadable)
        QCOMPARE(check.error(), facts.readError);
}

void tst_ComicFileCheck::factsOfRealFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // True only if every byte was taken. The file closes as the lambda returns, so the data is on
    // disk before it is checked.
    const auto write = [&dir](const QString& name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    };
    QVERIFY(write("text.cbz", "Only a few words."));
    QVERIFY(write("empty.cbr", QByteArray()));
    QVERIFY(write("big.cbz", QByteArray("PK\x03\x04", 4) + QByteArray(4000, 'x')));
    QVERIFY(QDir().mkpath(dir.filePath("folder.cbz")));

    const ComicFileCheck::Facts missing = ComicFileCheck::factsOf(dir.filePath("missing.cbz"));
    QVERIFY(!missing.exists);
    QCOMPARE(ComicFileCheck::of(dir.filePath("missing.cbz")).verdict(), Verdict::Missing);
    // A missing parent folder gives the same verdict as a missing file.
    QCOMPARE(ComicFileCheck::of(dir.filePath("no folder/missing.cbz")).verdict(), Verdict::Missing);

    const ComicFileCheck::Facts text = ComicFileCheck::factsOf(dir.filePath("text.cbz"));
    QVERIFY(text.exists);
    QCOMPARE(text.readError, 0);
    QCOMPARE(text.size, qint64(17));
    QVERIFY(text.contentRead);
    QCOMPARE(text.head, QByteArray("Only a few words."));
    // Passing false leaves the content alone: the size is still 17, but the head is empty and
    // contentRead is false.
    const ComicFileCheck::Facts placeOnly = ComicFileCheck::factsOf(dir.filePath("text.cbz"), false);
    QVERIFY(!placeOnly.contentRead);
    QVERIFY(placeOnly.head.isEmpty());
    QCOMPARE(placeOnly.size, qint64(17));
    QCOMPARE(ComicFileCheck::of(dir.filePath("text.cbz")).verdict(), Verdict::NotAComic);

    QCOMPARE(ComicFileCheck::of(dir.filePath("empty.cbr")).verdict(), Verdict::Empty);

    // Only the head is read, however large the file.
    const ComicFileCheck::Facts big = ComicFileCheck::factsOf(dir.filePath("big.cbz"));
    QCOMPARE(big.size, qint64(4004));
    QCOMPARE(big.head.size(), 512);
    QCOMPARE(ComicFileCheck::of(dir.filePath("big.cbz")).verdict(), Verdict::Readable);

    // The name ends in .cbz, but this is a directory: it exists, so it is not Missing, and the
    // reason is kept as EISDIR.
    const ComicFileCheck folder = ComicFileCheck::of(dir.filePath("folder.cbz"));
    QCOMPARE(folder.verdict(), Verdict::Unreadable);
    QCOMPARE(folder.error(), EISDIR);
}

// None of these paths has to exist, since the message is made from the given facts and the path is
// only quoted in it.
void tst_ComicFileCheck::messagesNameTheFileAndSayWhy_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ComicKind>("kind");
    QTest::addColumn<ComicFileCheck::Facts>("facts");
    QTest::addColumn<QString>("message");
    const QByteArray text("words");
    QTest::newRow("missing") << "/comics/gone.cbz" << ComicKind::Zip << facts(false, ENOENT, 0, {})
                             << "Файл '/comics/gone.cbz' не найден.";
    QTest::newRow("no right to read") << "/comics/locked.cbr" << ComicKind::Rar << facts(true, EACCES, 0, {})
                                      << "Не удалось прочитать файл '/comics/locked.cbr': нет прав на чтение этого файла.";
    QTest::newRow("empty") << "/comics/empty.cbr" << ComicKind::Rar << facts(true, 0, 0, {})
                           << "Файл '/comics/empty.cbr' пуст: его размер 0 байт.";
    QTest::newRow("no archive inside") << "/comics/notes.cbz" << ComicKind::Zip << facts(true, 0, 5, text)
                                       << "Файл '/comics/notes.cbz' не является комиксом: в нём нет архива ZIP, RAR, 7z или TAR.";
    // The same verdict as the row before but another sentence: for a kind that no reader takes,
    // the type of file is the reason, not the lack of an archive.
    QTest::newRow("a kind no reader takes") << "/comics/notes.txt" << ComicKind::None << facts(true, 0, 5, text)
                                            << "Файл '/comics/notes.txt' не является комиксом: Halvik Strivela не открывает "
                                               "файлы этого типа.";
    // A readable file has nothing to report, so its message is empty.
    QTest::newRow("readable") << "/comics/fine.cbz" << ComicKind::Zip << facts(true, 0, 5, QByteArray("PK\x03\x04", 4))
                              << QString();
}

void tst_ComicFileCheck::messagesNameTheFileAndSayWhy()
{
    QFETCH(QString, path);
    QFETCH(ComicKind, kind);
    QFETCH(ComicFileCheck::Facts, facts);
    // QTEST takes the expected value from the message column of the current row, which is why that
    // column is not fetched above.
    QTEST(ComicFileCheck::judge(kind, facts).message(path), "message");
}

QTEST_GUILESS_MAIN(tst_ComicFileCheck)
#include "tst_ComicFileCheck.moc"
