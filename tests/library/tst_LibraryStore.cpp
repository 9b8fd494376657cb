/*
 * Checks what the library database keeps across schema migration, damage, renamed comics, a killed
 * process and a second connection. Tests commonly write through one LibraryStore, let it close at
 * the end of a block, and look at the file through another store or a plain SqliteDatabase, so
 * that what they see came from disk. Places, bookmarks and settings are tied to a content key and
 * not to a path, which is what lets them outlive a rename. The program has two roles: main()
 * either runs the tests or becomes the child process that killMidScanLosesNothingCommitted()
 * starts and kills.
 */
#include "library/LibrarySchema.h"
#include "library/LibraryScanner.h"
#include "library/LibraryStore.h"
#include "library/SqliteDatabase.h"
#include "loading/ReadingPlaces.h"
#include "support/LibraryFixtures.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

using namespace strivela;

namespace {

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Finds the copies put next to a database: for library.sqlite3 and the infix damaged the pattern
// is library.sqlite3.damaged*, so whatever follows the infix may vary.
QStringList filesBeside(const QString& path, const QString& infix)
{
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + QLatin1Char('.') + infix + QLatin1Char('*')}, QDir::Files);
}

// The child's side of the kill test: scans folder into the store and, once the first batch is
// committed, says so and waits to be killed in the middle of the scan.
int scanUntilKilled(const QString& store, const QString& folder)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    LibraryStore(store).addFolder(folder);
    LibraryScanner scanner(store);
    QObject::connect(&scanner, &LibraryScanner::found, [](const ComicEntries&) {
        std::puts("committed");
        // The parent reads through a pipe, where stdout is buffered in full, so without the flush
        // the line would not reach it.
        std::fflush(stdout);
        // Blocks inside the signal, and so inside scan(): the parent writes nothing to this
        // process, and the scan cannot go on to its next batch before the kill.
        std::getchar();
    });
    scanner.scan({folder});
    return 0;
}

} // namespace

// Lets ComicSettings travel in a test data column, which stores its values as QVariant. The macro
// has to stand at global scope, before the column is used.
Q_DECLARE_METATYPE(strivela::ComicSettings)

class LibraryStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void migratesEveryEarlierVersion_data();
    void migratesEveryEarlierVersion();
    void comicsViewServesOtherPrograms();
    void damagedFileIsMovedAsideAndRebuilt_data();
    void damagedFileIsMovedAsideAndRebuilt();
    void newerFileIsLeftAlone();
    void placeFollowsContentAcrossMove();
    void bookmarksFollowContentAcrossRename_data();
    void bookmarksFollowContentAcrossRename();
    void readingSettingsKeptPerKey_data();
    void readingSettingsKeptPerKey();
    void killMidScanLosesNothingCommitted();
    void readingPlacesFileImportedOnce();
    void placesHaveNoCap();
};

// The rows run from 1 to one below the current version, so raising the schema version adds a row
// here without a change to the test.
void LibraryStoreTest::migratesEveryEarlierVersion_data()
{
    QTest::addColumn<int>("from");
    for (int version = 1; version < LibrarySchema::currentVersion(); ++version)
        QTest::addRow("from %d", version) << version;
}

// Builds a database at the old version, fills it with plain SQL, then lets the LibraryStore
// constructor migrate it. The inner block closes the first connection before the store opens the
// file.
void LibraryStoreTest::migratesEveryEarlierVersion()
{
    QFETCH(int, from);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.sqlite3"));
    {
        SqliteDatabase db(path);
        LibrarySchema::migrate(db, from);
        QCOMPARE(LibrarySchema::versionOf(db), from);
        // The same SQL runs at every earlier version, so it may name only columns that all of them
        // have. The place belongs to the comic through the shared key file:1:aa, not through the
        // path.
        db.exec("INSERT INTO folders(id, path, added) VALUES(1, '/comics', 100);"
                "INSERT INTO files(path, folder, content_key, size, mtime, series, number, pages, added)"
                " VALUES('/comics/a.cbz', 1, 'file:1:aa', 10, 20, 'Saga', '3', 40, 100);"
                "INSERT INTO places(content_key, page, pages, last_read) VALUES('file:1:aa', 7, 40, 200);");
    }
    LibraryStore store(path);
    QVERIFY(store.notice().isEmpty());
    QCOMPARE(store.schemaVersion(), LibrarySchema::currentVersion());
    QCOMPARE(store.folders(), QStringList{QStringLiteral("/comics")});
    const ComicEntries comics = store.comics();
    QCOMPARE(comics.size(), 1);
    QCOMPARE(comics.at(0).title(), QStringLiteral("Saga #3"));
    QCOMPARE(comics.at(0).page, 7);
    QCOMPARE(comics.at(0).lastRead, qint64(200));
    // The way back: the file as it was before the migration.
    const QString backup = path + QStringLiteral(".v%1.bak").arg(from);
    QVERIFY(QFileInfo::exists(backup));
    SqliteDatabase old(backup);
    QCOMPARE(LibrarySchema::versionOf(old), from);
    QCOMPARE(old.scalar("SELECT count(*) FROM files"), qint64(1));
}

// The comics view is read here with SQL alone, so the title has to be put together by the view
// itself: series and number where there is a series, otherwise the file name.
void LibraryStoreTest::comicsViewServesOtherPrograms()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.sqlite3"));
    {
        LibraryStore store(path);
        QCOMPARE(store.schemaVersion(), LibrarySchema::currentVersion());
        store.addFolder(QStringLiteral("/c"));
        ComicEntry named;
        named.path = QStringLiteral("/c/x/Plain name.cbz");
        named.key = QStringLiteral("k1");
        named.pages = 12;
        ComicEntry series = named;
        series.path = QStringLiteral("/c/b.cbz");
        series.key = QStringLiteral("k2");
        series.series = QStringLiteral("Ривера");
        series.number = QStringLiteral("2");
        ComicEntries batch{named, series};
        store.store(QStringLiteral("/c"), batch);
        QVERIFY(store.keep(QStringLiteral("k2"), 5, 12));
    }
    SqliteDatabase db(path);
    QCOMPARE(db.scalar("PRAGMA application_id"), qint64(LibrarySchema::ApplicationId));
    // WAL mode is recorded in the database file, so a connection that never asked for it still
    // reports it.
    SqliteDatabase::Statement mode(db, "PRAGMA journal_mode");
    QVERIFY(mode.step());
    QCOMPARE(mode.text(0), QStringLiteral("wal"));
    SqliteDatabase::Statement rows(db, "SELECT path, title, pages, page, added, last_read FROM comics ORDER BY path");
    QVERIFY(rows.step());
    QCOMPARE(rows.text(0), QStringLiteral("/c/b.cbz"));
    QCOMPARE(rows.text(1), QStringLiteral("Ривера #2"));
    QCOMPARE(rows.number(3), qint64(5));
    QVERIFY(rows.number(4) > 0);
    QVERIFY(rows.number(5) > 0);
    QVERIFY(rows.step());
    QCOMPARE(rows.text(1), QStringLiteral("Plain name.cbz"));
    QCOMPARE(rows.number(2), qint64(12));
    QCOMPARE(rows.number(3), qint64(0));
    // An unread comic has page 0, just like one left on its first page; the NULL in last_read
    // tells them apart.
    QVERIFY(rows.isNull(5));
    QVERIFY(!rows.step());
}

// Each value selects the branch that prepares the file, and foreign also changes the name expected
// for the file moved aside.
void LibraryStoreTest::damagedFileIsMovedAsideAndRebuilt_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("not SQLite at all") << QByteArray("garbage");
    QTest::newRow("another program's SQLite") << QByteArray("foreign");
    QTest::newRow("ours with its pages overwritten") << QByteArray("overwritten");
}

void LibraryStoreTest::damagedFileIsMovedAsideAndRebuilt()
{
    QFETCH(QByteArray, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.sqlite3"));
    if (kind == "garbage") {
        writeFile(path, QByteArray(8192, 'x'));
    } else if (kind == "foreign") {
        SqliteDatabase db(path);
        // A sound SQLite database with somebody else's table: it opens without error, so it has to
        // be recognised as foreign by what it holds.
        db.exec("CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('a')");
    } else {
        {
            LibraryStore store(path);
            store.addFolder(QStringLiteral("/c"));
            ComicEntries batch;
            // Enough rows to make the file grow well past its first 4096 bytes, so that the
            // overwriting below has table pages to hit.
            for (int n = 0; n < 400; ++n) {
                ComicEntry comic;
                comic.path = QStringLiteral("/c/%1.cbz").arg(n);
                comic.key = QString::number(n);
                batch << comic;
            }
            store.store(QStringLiteral("/c"), batch);
            // Moves the rows from the write-ahead log into the main file. Left in the log, they
            // would not be among the bytes overwritten below.
            SqliteDatabase(path).exec("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The header stays, the tables' pages do not.
        QVERIFY(file.seek(4096));
        file.write(QByteArray(int(file.size() - 4096), '\x5a'));
    }
    // Read once the handles above are closed, so it is exactly what the store will find and what
    // the file moved aside must still contain.
    const QByteArray before = readFile(path);

    LibraryStore store(path);
    QVERIFY2(store.notice().contains(QStringLiteral("создана заново")), qPrintable(store.notice()));
    const QStringList aside = filesBeside(path, kind == "foreign" ? QStringLiteral("foreign") : QStringLiteral("damaged"));
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(dir.filePath(aside.first())), before);
    QCOMPARE(store.schemaVersion(), LibrarySchema::currentVersion());
    QVERIFY(store.addFolder(QStringLiteral("/new")));
    // A second store on the same path sees the new folder, so the rebuilt database is a working
    // file on disk and not something held in memory.
    QCOMPARE(LibraryStore(path).folders(), QStringList{QStringLiteral("/new")});
}

// A database from a newer program is neither migrated nor moved aside: the store says so in its
// notice, shows no folders although /c is in the file, and does not write the new one to it.
void LibraryStoreTest::newerFileIsLeftAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.sqlite3"));
    {
        LibraryStore store(path);
        store.addFolder(QStringLiteral("/c"));
        SqliteDatabase(path).exec("PRAGMA user_version = 99");
    }
    // The last connection closed with the block above, and SQLite then copies its log into the
    // main file, so these bytes already include version 99.
    const QByteArray before = readFile(path);
    LibraryStore store(path);
    QVERIFY(store.notice().contains(QStringLiteral("более новой версией")));
    QVERIFY(store.folders().isEmpty());
    store.addFolder(QStringLiteral("/other"));
    QCOMPARE(readFile(path), before);
    QCOMPARE(SqliteDatabase(path).scalar("PRAGMA user_version"), qint64(99));
}

// The file is renamed between two scans. Its content is the same, so the second scan must find the
// same key and carry over both the page and the time it was added, under the new path.
void LibraryStoreTest::placeFollowsContentAcrossMove()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("library.sqlite3"));
    const QString folder = dir.filePath(QStringLiteral("comics"));
    QCOMPARE(libraryfixtures::writeComic(folder + QStringLiteral("/old name.cbz"), 5), QString());
    LibraryStore library(store);
    library.addFolder(folder);
    LibraryScanner scanner(store);
    scanner.scan({folder});
    ComicEntries comics = library.comics();
    QCOMPARE(comics.size(), 1);
    const qint64 added = comics.at(0).added;
    QVERIFY(library.keep(comics.at(0).key, 3, 5));

    QDir().mkpath(folder + QStringLiteral("/moved"));
    QVERIFY(QFile::rename(folder + QStringLiteral("/old name.cbz"), folder + QStringLiteral("/moved/new name.cbz")));
    scanner.scan({folder});
    comics = library.comics();
    QCOMPARE(comics.size(), 1);
    QCOMPARE(comics.at(0).path, folder + QStringLiteral("/moved/new name.cbz"));
    QCOMPARE(comics.at(0).page, 3);
    QCOMPARE(comics.at(0).added, added);
    // The reader asks by the same key as before the move.
    ReadingPlaces places(dir.filePath(QStringLiteral("state")));
    places.setBook(std::make_shared<LibraryStore>(store));
    // Pages count from 0, so page 3 of 5 is the last but one. The last page would not do here, as
    // it opens at 0 again; placesHaveNoCap() shows that.
    QCOMPARE(places.pageToOpen(ReadingPlaces::comicKey(comics.at(0).path), 5), 3);
}

void LibraryStoreTest::bookmarksFollowContentAcrossRename_data()
{
    // Each change is a page, negative to take its mark away.
    QTest::addColumn<QVector<int>>("changes");
    QTest::addColumn<QVector<int>>("kept");
    QTest::newRow("marked out of order") << QVector<int>{7, 2, 4} << QVector<int>{2, 4, 7};
    QTest::newRow("marked twice is once") << QVector<int>{3, 3} << QVector<int>{3};
    QTest::newRow("mark taken away") << QVector<int>{1, 5, -5} << QVector<int>{1};
    QTest::newRow("unmarked page cleared") << QVector<int>{2, -6} << QVector<int>{2};
    QTest::newRow("first page") << QVector<int>{0} << QVector<int>{0};
}

// No folder is added and nothing is scanned: bookmarks need just a key, which comicKey() works out
// from the file.
void LibraryStoreTest::bookmarksFollowContentAcrossRename()
{
    QFETCH(QVector<int>, changes);
    QFETCH(QVector<int>, kept);
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("library.sqlite3"));
    const QString before = dir.filePath(QStringLiteral("old name.cbz"));
    const QString after = dir.filePath(QStringLiteral("elsewhere/new name.cbz"));
    const QString other = dir.filePath(QStringLiteral("other.cbz"));
    // The two comics differ in page count, 8 and 9, so that their content, and with it their keys,
    // cannot be the same.
    QCOMPARE(libraryfixtures::writeComic(before, 8), QString());
    QCOMPARE(libraryfixtures::writeComic(other, 9), QString());
    {
        LibraryStore library(store);
        const QString key = ReadingPlaces::comicKey(before);
        // For the changes 1, 5, -5 this marks 1, marks 5 and clears 5, leaving 1. Page 0 has no
        // negative form, so it can be marked here but not cleared. Clearing a page without a mark
        // must succeed too.
        for (const int change : std::as_const(changes))
            QVERIFY(library.setBookmark(key, change < 0 ? -change : change, change >= 0));
        QCOMPARE(library.bookmarks(key), kept);
    }
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
    QVERIFY(QFile::rename(before, after));
    // Another run, another name: the same content finds the same marks, and no other comic has them.
    LibraryStore library(store);
    QCOMPARE(library.bookmarks(ReadingPlaces::comicKey(after)), kept);
    QVERIFY(library.bookmarks(ReadingPlaces::comicKey(other)).isEmpty());
    // An empty key names no comic, so the mark is refused.
    QVERIFY(!library.setBookmark(QString(), 1, true));
}

void LibraryStoreTest::readingSettingsKeptPerKey_data()
{
    QTest::addColumn<ComicSettings>("settings");
    ComicSettings manga;
    manga.mangaOrder = true;
    QTest::newRow("one setting, the rest unchosen") << manga;
    // Everything here is set, but to off. A store that saved false the same way as unset would
    // give back different settings, and the comparison would fail.
    ComicSettings off;
    off.spreads = false;
    off.shifted = false;
    off.continuous = false;
    off.mangaOrder = false;
    off.zoom = ZoomChoice{2, QString()};
    QTest::newRow("every setting off is not none") << off;
    ComicSettings typed;
    typed.spreads = true;
    typed.zoom = ZoomChoice{-1, QStringLiteral("150 %")};
    QTest::newRow("a typed zoom") << typed;
}

// What was chosen comes back exactly, from a fresh connection, for its key alone; settings
// chosen off are not taken for settings never chosen, and empty ones are forgotten.
void LibraryStoreTest::readingSettingsKeptPerKey()
{
    QFETCH(ComicSettings, settings);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("library.sqlite3"));
    {
        LibraryStore store(path);
        QVERIFY(store.keepSettings(QStringLiteral("file:1:aa"), settings));
        // Keeping empty settings for a key that has none succeeds but must leave no row, as the
        // count at the end confirms.
        QVERIFY(store.keepSettings(QStringLiteral("series:/comics"), ComicSettings{}));
    }
    LibraryStore store(path);
    QVERIFY(store.settings(QStringLiteral("file:1:aa")) == settings);
    QVERIFY(store.settings(QStringLiteral("file:1:ab")).isEmpty());
    QVERIFY(store.settings(QStringLiteral("series:/comics")).isEmpty());
    // Empty settings are also the way to forget a key: its row is deleted, not blanked.
    QVERIFY(store.keepSettings(QStringLiteral("file:1:aa"), ComicSettings{}));
    QVERIFY(store.settings(QStringLiteral("file:1:aa")).isEmpty());
    SqliteDatabase db(path);
    QCOMPARE(db.scalar("SELECT count(*) FROM reading_settings"), qint64(0));
}

// Starts this same program as a child, kills it once its first batch is committed, then opens the
// database it left. The store must come up without a notice, and a new scan must carry on from the
// committed rows.
void LibraryStoreTest::killMidScanLosesNothingCommitted()
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("library.sqlite3"));
    const QString folder = dir.filePath(QStringLiteral("comics"));
    // Has to be more than the scanner commits in its first batch, or nothing would be left unread
    // and kept < total would fail.
    constexpr int total = 450;
    for (int n = 0; n < total; ++n)
        QCOMPARE(libraryfixtures::writeComic(folder + QStringLiteral("/c%1.cbz").arg(n), 1), QString());

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--scan-until-killed"), store, folder});
    QVERIFY(child.waitForStarted());
    // Also ends when the child exits, so a child that fails early is caught by the next comparison
    // and not after the full minute.
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() == QProcess::NotRunning, 60000);
    QCOMPARE(child.readLine().trimmed(), QByteArray("committed"));
    ::kill(pid_t(child.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the child gets no chance to close its database. CrashExit below
    // confirms that it died by the signal and had not finished by itself.
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    LibraryStore library(store);
    QVERIFY2(library.notice().isEmpty(), qPrintable(library.notice()));
    const int kept = library.comics().size();
    QVERIFY(kept > 0);
    QVERIFY(kept < total);
    LibraryScanner scanner(store);
    QSignalSpy finished(&scanner, &LibraryScanner::finished);
    scanner.scan({folder});
    QCOMPARE(finished.size(), 1);
    const auto summary = finished.at(0).at(0).value<LibraryScanner::Summary>();
    // The next start goes on: only what the killed scan had not committed is read.
    QCOMPARE(summary.comics, total);
    // If the killed scan had committed 200 of the 450, this one would have to read the other 250.
    QCOMPARE(summary.read, total - kept);
    QCOMPARE(library.comics().size(), total);
}

void LibraryStoreTest::readingPlacesFileImportedOnce()
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state"));
    {
        ReadingPlaces old(state);
        QVERIFY(old.remember(QStringLiteral("file:1:a"), 4, 10));
        QVERIFY(old.remember(QStringLiteral("folder:/x"), 2, 3));
    }
    const QByteArray json = readFile(ReadingPlaces(state).filePath());
    LibraryStore store(dir.filePath(QStringLiteral("library.sqlite3")));
    QVERIFY(store.importReadingPlaces(ReadingPlaces(state).filePath()));
    QCOMPARE(store.place(QStringLiteral("file:1:a"))->page, 4);
    QCOMPARE(store.place(QStringLiteral("folder:/x"))->pageCount, 3);
    // The reader has moved on from page 4 to 6 since the import. A second import that took effect
    // would put the old page back, so it must return false and change nothing.
    QVERIFY(store.keep(QStringLiteral("file:1:a"), 6, 10));
    QVERIFY(!store.importReadingPlaces(ReadingPlaces(state).filePath()));
    QCOMPARE(store.place(QStringLiteral("file:1:a"))->page, 6);
    QCOMPARE(readFile(ReadingPlaces(state).filePath()), json);
}

// With a store set as its book, ReadingPlaces must keep more places than DefaultCapacity and never
// create its own file.
void LibraryStoreTest::placesHaveNoCap()
{
    QTemporaryDir dir;
    LibraryStore store(dir.filePath(QStringLiteral("library.sqlite3")));
    ReadingPlaces places(dir.filePath(QStringLiteral("state")));
    places.setBook(std::make_shared<LibraryStore>(store.path()));
    const int many = ReadingPlaces::DefaultCapacity + 50;
    for (int n = 0; n < many; ++n)
        QVERIFY(places.remember(QStringLiteral("file:%1:x").arg(n), 1, 4));
    // The first place remembered is the one a list that drops its oldest would have lost, so it is
    // checked along with the last.
    QCOMPARE(places.pageToOpen(QStringLiteral("file:0:x"), 4), 1);
    QCOMPARE(places.pageToOpen(QStringLiteral("file:%1:x").arg(many - 1), 4), 1);
    // A comic left on its last page starts again, as with the file.
    QVERIFY(places.remember(QStringLiteral("file:0:x"), 3, 4));
    // Page 3 is the last of 4 when counting from 0, so the comic opens at its start.
    QCOMPARE(places.pageToOpen(QStringLiteral("file:0:x"), 4), 0);
    QVERIFY(!QFileInfo::exists(places.filePath()));
}

// The child's arguments are the flag, the store and the folder, which with the program name makes
// 4. They are handled before a QCoreApplication is made here, since scanUntilKilled() makes its
// own and a process may have just one.
int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--scan-until-killed") == 0)
        return scanUntilKilled(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    LibraryStoreTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_LibraryStore.moc"
