/*
 * Scans real folders of small comics and checks both the counts reported and the rows left in the
 * database. init() gives each test a new database with one empty folder registered in it; the test
 * writes files there, scans, and reads the result back through its own LibraryStore on the same
 * path. Several tests scan again after changing the disk, since the rules on reading, keeping and
 * forgetting show in the difference between two scans.
 */
#include "library/LibraryScanner.h"
#include "library/LibraryStore.h"
#include "support/LibraryFixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <utime.h>

using namespace strivela;

namespace {

using Summary = LibraryScanner::Summary;

// The spy is read straight after scan() with no event loop in between, so finished has to be
// emitted before scan() returns; if it was not, the result is a default Summary. A new spy on each
// call makes at(0) the summary of this scan even when the scanner is reused.
Summary scanOnce(LibraryScanner& scanner, const QString& folder)
{
    QSignalSpy finished(&scanner, &LibraryScanner::finished);
    scanner.scan({folder});
    return finished.isEmpty() ? Summary{} : finished.at(0).at(0).value<Summary>();
}

// A path that is not stored gives a default entry, and its empty path is how
// stopKeepsWhatWasFound() tells absent from present.
ComicEntry entryAt(LibraryStore& store, const QString& path)
{
    for (const ComicEntry& comic : store.comics()) {
        if (comic.path == path)
            return comic;
    }
    return {};
}

// Works in whole seconds, so a test can rewrite a file and put its old time back, or move it on by
// a known amount, without waiting for the clock.
bool setMtime(const QString& path, qint64 seconds)
{
    const utimbuf times{time_t(seconds), time_t(seconds)};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

} // namespace

class LibraryScannerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void findsComicsOfEveryKind();
    void unchangedFilesAreNotRead();
    void symlinkLoopIsWalkedOnce();
    void vanishedFolderKeepsItsComics();
    void deletedComicGoes();
    void stopKeepsWhatWasFound();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_store;
    QString m_folder;
};

// Qt Test calls this before every test function. Assigning m_dir destroys the previous test's
// directory, so no stored rows carry over. The LibraryStore is a temporary, gone before a scanner
// is made on the same file.
void LibraryScannerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = m_dir->filePath(QStringLiteral("library.sqlite3"));
    m_folder = m_dir->filePath(QStringLiteral("comics"));
    QDir().mkpath(m_folder);
    LibraryStore(m_store).addFolder(m_folder);
}

// Five comics must be counted: plain.cbz, saga.cbz two folders down, the pages folder as one
// comic, broken.cbz and damaged.cb7. The empty readme.txt must not be.
void LibraryScannerTest::findsComicsOfEveryKind()
{
    using namespace libraryfixtures;
    QCOMPARE(writeComic(m_folder + QStringLiteral("/plain.cbz"), 3), QString());
    QCOMPARE(writeComic(m_folder + QStringLiteral("/deep/er/saga.cbz"), 2, Qt::red, comicInfo(QStringLiteral("Saga"), QStringLiteral("12"))),
             QString());
    QDir().mkpath(m_folder + QStringLiteral("/pages"));
    // All three files get the same JPEG bytes, so it is the name that keeps notes.txt out: the
    // folder has to end up with 2 pages, not 3.
    for (const char* name : {"/pages/01.jpg", "/pages/02.png", "/pages/notes.txt"}) {
        QFile page(m_folder + QLatin1String(name));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(jpegPage(Qt::blue));
    }
    QFile broken(m_folder + QStringLiteral("/broken.cbz"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("PK\x03\x04 not really a zip");
    broken.close();
    QFile text(m_folder + QStringLiteral("/readme.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    // A 7z whose header's length would have libarchive ask for gigabytes.
    QVERIFY(QFile::copy(QStringLiteral(STRIVELA_FUZZ_REGRESSIONS "/7z/header_length_asks_6gb.cb7"),
                        m_folder + QStringLiteral("/damaged.cb7")));

    LibraryScanner scanner(m_store);
    QSignalSpy found(&scanner, &LibraryScanner::found);
    const Summary summary = scanOnce(scanner, m_folder);
    QCOMPARE(summary.comics, 5);
    QCOMPARE(summary.read, 5);
    QVERIFY(!found.isEmpty());
    LibraryStore store(m_store);
    QCOMPARE(store.comics().size(), 5);
    QCOMPARE(entryAt(store, m_folder + QStringLiteral("/plain.cbz")).pages, 3);
    QCOMPARE(entryAt(store, m_folder + QStringLiteral("/plain.cbz")).title(), QStringLiteral("plain.cbz"));
    const ComicEntry saga = entryAt(store, m_folder + QStringLiteral("/deep/er/saga.cbz"));
    QCOMPARE(saga.title(), QStringLiteral("Saga #12"));
    QCOMPARE(saga.pages, 2);
    QVERIFY(saga.problem.isEmpty());
    const ComicEntry pages = entryAt(store, m_folder + QStringLiteral("/pages"));
    QCOMPARE(pages.pages, 2);
    QVERIFY(pages.key.startsWith(QStringLiteral("folder:")));
    // A damaged comic stays on the shelf with its reason; the scan went on past it.
    QVERIFY(!entryAt(store, m_folder + QStringLiteral("/broken.cbz")).problem.isEmpty());
    QCOMPARE(entryAt(store, m_folder + QStringLiteral("/damaged.cb7")).problem, QStringLiteral("Архив повреждён"));
}

// The files are rewritten between scans, and the stored series then shows which of them was opened
// again. The read counts go 2, 1, 0.
void LibraryScannerTest::unchangedFilesAreNotRead()
{
    using namespace libraryfixtures;
    const QString same = m_folder + QStringLiteral("/same.cbz");
    const QString changed = m_folder + QStringLiteral("/changed.cbz");
    // The series names all have four letters so that rewriting same.cbz can leave its size as it
    // was, which is checked below.
    QCOMPARE(writeComic(same, 2, Qt::red, comicInfo(QStringLiteral("Aaaa"), QStringLiteral("1"))), QString());
    QCOMPARE(writeComic(changed, 2, Qt::red, comicInfo(QStringLiteral("Cccc"), QStringLiteral("1"))), QString());
    QVERIFY(setMtime(same, 1600000000));
    QVERIFY(setMtime(changed, 1600000000));
    LibraryScanner scanner(m_store);
    QCOMPARE(scanOnce(scanner, m_folder).read, 2);

    // Same size, same time, other content: a scan that read it would see the new series.
    const qint64 size = QFileInfo(same).size();
    QCOMPARE(writeComic(same, 2, Qt::red, comicInfo(QStringLiteral("Bbbb"), QStringLiteral("1"))), QString());
    QCOMPARE(QFileInfo(same).size(), size);
    QVERIFY(setMtime(same, 1600000000));
    QCOMPARE(writeComic(changed, 2, Qt::red, comicInfo(QStringLiteral("Dddd"), QStringLiteral("1"))), QString());
    QVERIFY(setMtime(changed, 1600000100));

    const Summary summary = scanOnce(scanner, m_folder);
    QCOMPARE(summary.comics, 2);
    QCOMPARE(summary.read, 1);
    LibraryStore store(m_store);
    // Still the old series although the file now says Bbbb: it was passed over on its size and
    // time.
    QCOMPARE(entryAt(store, same).series, QStringLiteral("Aaaa"));
    QCOMPARE(entryAt(store, changed).series, QStringLiteral("Dddd"));
    // The second scan must have stored the new time of changed.cbz too, or it would be read once
    // more here.
    QCOMPARE(scanOnce(scanner, m_folder).read, 0);
}

void LibraryScannerTest::symlinkLoopIsWalkedOnce()
{
    using namespace libraryfixtures;
    QCOMPARE(writeComic(m_folder + QStringLiteral("/a/one.cbz"), 1), QString());
    QCOMPARE(writeComic(m_folder + QStringLiteral("/a/b/two.cbz"), 1), QString());
    // Back up to the library folder, and sideways into a folder walked by its own name.
    QVERIFY(QFile::link(m_folder, m_folder + QStringLiteral("/a/b/up")));
    // Through this link one.cbz and two.cbz each have a second path, so counting by path would
    // give 4 comics instead of 2.
    QVERIFY(QFile::link(m_folder + QStringLiteral("/a"), m_folder + QStringLiteral("/again")));
    LibraryScanner scanner(m_store);
    const Summary summary = scanOnce(scanner, m_folder);
    QCOMPARE(summary.comics, 2);
    LibraryStore store(m_store);
    QCOMPARE(store.comics().size(), 2);
}

void LibraryScannerTest::vanishedFolderKeepsItsComics()
{
    using namespace libraryfixtures;
    QCOMPARE(writeComic(m_folder + QStringLiteral("/kept.cbz"), 4), QString());
    LibraryScanner scanner(m_store);
    scanOnce(scanner, m_folder);
    LibraryStore store(m_store);
    const QString key = store.comics().at(0).key;
    QVERIFY(store.keep(key, 2, 4));

    // As when its disk is unmounted: the folder is not there at all.
    const QString away = m_dir->filePath(QStringLiteral("away"));
    QVERIFY(QDir().rename(m_folder, away));
    // Connected after the first scan, so it holds the second scan's check alone. The second
    // argument is false for a folder that is not there.
    QSignalSpy checked(&scanner, &LibraryScanner::folderChecked);
    QCOMPARE(scanOnce(scanner, m_folder).gone, 0);
    QCOMPARE(checked.size(), 1);
    QCOMPARE(checked.at(0).at(1).toBool(), false);
    ComicEntries comics = store.comics();
    QCOMPARE(comics.size(), 1);
    QVERIFY(!comics.at(0).available);
    QCOMPARE(comics.at(0).page, 2);

    QVERIFY(QDir().rename(away, m_folder));
    // Renaming the folder leaves the size and time of the files in it unchanged, so the comic
    // becomes available again without being read.
    QCOMPARE(scanOnce(scanner, m_folder).read, 0);
    comics = store.comics();
    QVERIFY(comics.at(0).available);
    QCOMPARE(comics.at(0).page, 2);
}

void LibraryScannerTest::deletedComicGoes()
{
    using namespace libraryfixtures;
    QCOMPARE(writeComic(m_folder + QStringLiteral("/stays.cbz"), 1), QString());
    QCOMPARE(writeComic(m_folder + QStringLiteral("/goes.cbz"), 1), QString());
    LibraryScanner scanner(m_store);
    scanOnce(scanner, m_folder);
    QVERIFY(QFile::remove(m_folder + QStringLiteral("/goes.cbz")));
    QCOMPARE(writeComic(m_folder + QStringLiteral("/comes.cbz"), 1), QString());
    QSignalSpy gone(&scanner, &LibraryScanner::gone);
    const Summary summary = scanOnce(scanner, m_folder);
    QCOMPARE(summary.gone, 1);
    QCOMPARE(summary.read, 1);
    QCOMPARE(gone.size(), 1);
    QCOMPARE(gone.at(0).at(0).toStringList(), QStringList{m_folder + QStringLiteral("/goes.cbz")});
    QCOMPARE(LibraryStore(m_store).comics().size(), 2);
}

// The progress lambda runs inside scan(), since sender and receiver share a thread, so the stop
// request arrives during the walk and no second thread is needed.
void LibraryScannerTest::stopKeepsWhatWasFound()
{
    using namespace libraryfixtures;
    for (int n = 0; n < 5; ++n)
        QCOMPARE(writeComic(m_folder + QStringLiteral("/c%1.cbz").arg(n), 1), QString());
    LibraryScanner scanner(m_store);
    // Stopped as its first comic is seen, through the progress it gives.
    connect(&scanner, &LibraryScanner::progress, &scanner, [&scanner] { scanner.requestStop(); });
    QSignalSpy finished(&scanner, &LibraryScanner::finished);
    LibraryStore store(m_store);
    ComicEntry stale;
    // No file has this path, so a scan that went through the whole folder would report the entry
    // gone. It is stored first to show that a stopped scan leaves it.
    stale.path = m_folder + QStringLiteral("/not yet walked.cbz");
    stale.key = QStringLiteral("k");
    ComicEntries batch{stale};
    store.store(m_folder, batch);
    scanner.scan({m_folder});
    QVERIFY(finished.at(0).at(0).value<Summary>().stopped);
    // A stopped scan has not seen the whole folder, so it forgets nothing.
    QVERIFY(!entryAt(store, stale.path).path.isEmpty());
}

QTEST_GUILESS_MAIN(LibraryScannerTest)
#include "tst_LibraryScanner.moc"
