/*
 * Checks that reading settings stored under a comic's or a folder's key survive a new
 * SettingsPerComic object, can be cleared, and give way oldest first when the store is full. Comic
 * keys come from ReadingPlaces and folder keys from SettingsPerComic itself, while tests of
 * storage alone use made-up keys. Each test works in its own temporary folder, except the one that
 * needs a place where nothing can be written.
 */
#include "loading/ReadingPlaces.h"
#include "loading/SettingsPerComic.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

// The reading settings kept in the state folder when the library's store cannot be used.
class tst_SettingsPerComic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keptUntilForgotten();
    void comicKeepsItsSettingsAcrossARename();
    void folderKeyIsTheHoldingFolder();
    void unreadableFileCountsAsEmpty_data();
    void unreadableFileCountsAsEmpty();
    void oldestGoFirst();
    void unwritableFolderRefuses();
};

namespace {

// Fields other than the reading order stay as a new ComicSettings has them, and the tests compare
// whole sets, so a stray value in another field would show.
ComicSettings manga(bool on)
{
    ComicSettings s;
    s.mangaOrder = on;
    return s;
}

} // namespace

void tst_SettingsPerComic::keptUntilForgotten()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("state/strivela"));
    ComicSettings typed;
    typed.spreads = false;
    typed.zoom = ZoomChoice{-1, QStringLiteral("140 %")};
    {
        // This object is gone before the next one is made, so what the second finds must have come
        // from the disk.
        SettingsPerComic kept(folder);
        QVERIFY(kept.keep(QStringLiteral("file:1:a"), typed));
        QVERIFY(kept.keep(QStringLiteral("series:/m"), manga(false)));
    }
    SettingsPerComic kept(folder);
    QVERIFY(kept.settings(QStringLiteral("file:1:a")) == typed);
    QVERIFY(kept.settings(QStringLiteral("series:/m")) == manga(false));
    QVERIFY(kept.settings(QStringLiteral("file:1:b")).isEmpty());
    // The state folder is the user's alone.
    QCOMPARE(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Keeping empty settings is how a key is forgotten; the entry under the other key has to stay.
    QVERIFY(kept.keep(QStringLiteral("file:1:a"), ComicSettings{}));
    QVERIFY(kept.settings(QStringLiteral("file:1:a")).isEmpty());
    QVERIFY(kept.settings(QStringLiteral("series:/m")) == manga(false));
}

void tst_SettingsPerComic::comicKeepsItsSettingsAcrossARename()
{
    QTemporaryDir dir;
    const QString before = dir.filePath(QStringLiteral("a.cbz"));
    QFile file(before);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // At 200003 bytes the file is longer than the two 64 KiB ends that make up a comic's key.
    file.write(QByteArray(200000, 'x') + "end");
    // Closed first so that the buffered bytes are on disk when the key is computed from them.
    file.close();
    SettingsPerComic kept(dir.filePath(QStringLiteral("state")));
    QVERIFY(kept.keep(ReadingPlaces::comicKey(before), manga(true)));
    // Renaming does not create missing folders, so the target must exist beforehand.
    QDir().mkpath(dir.filePath(QStringLiteral("moved")));
    const QString after = dir.filePath(QStringLiteral("moved/renamed.cbz"));
    QVERIFY(QFile::rename(before, after));
    // The comic's key follows the content and survives the move, while the folder key follows the
    // place and changes.
    QVERIFY(kept.settings(ReadingPlaces::comicKey(after)) == manga(true));
    QVERIFY(SettingsPerComic::folderKey(after) != SettingsPerComic::folderKey(before));
}

void tst_SettingsPerComic::folderKeyIsTheHoldingFolder()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("series/chapter")));
    // The temporary path may run through a symbolic link, and the key holds the resolved path.
    const QString canonical = QDir(dir.path()).canonicalPath();
    // No v1.cbz is ever created: the key needs just the holding folder.
    QCOMPARE(SettingsPerComic::folderKey(dir.filePath(QStringLiteral("series/v1.cbz"))),
             QStringLiteral("series:") + canonical + QStringLiteral("/series"));
    // A folder of pages read as a comic belongs to the folder that holds it.
    QCOMPARE(SettingsPerComic::folderKey(dir.filePath(QStringLiteral("series/chapter"))),
             QStringLiteral("series:") + canonical + QStringLiteral("/series"));
    QCOMPARE(SettingsPerComic::folderKey(QString()), QString());
}

void tst_SettingsPerComic::unreadableFileCountsAsEmpty_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("cut short") << QByteArray(R"({"version":1,"settings":[{"key":"file:1:a","man)");
    // The entry is well formed and has the key asked for, so the version number alone must rule it
    // out.
    QTest::newRow("a newer program's") << QByteArray(R"({"version":2,"settings":[{"key":"file:1:a","manga":true}]})");
    QTest::newRow("not an object") << QByteArray("[1,2,3]");
    // Here the version is right and the JSON parses, but a string stands where a boolean belongs.
    QTest::newRow("a value of the wrong kind") << QByteArray(R"({"version":1,"settings":[{"key":"file:1:a","manga":"yes"}]})");
}

void tst_SettingsPerComic::unreadableFileCountsAsEmpty()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    SettingsPerComic kept(dir.path());
    QFile file(kept.filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QVERIFY(kept.settings(QStringLiteral("file:1:a")).isEmpty());
    // Written afresh by the next change.
    QVERIFY(kept.keep(QStringLiteral("file:1:b"), manga(true)));
    QVERIFY(kept.settings(QStringLiteral("file:1:b")) == manga(true));
}

void tst_SettingsPerComic::oldestGoFirst()
{
    QTemporaryDir dir;
    // Room for two entries. Keeping "a" again makes it the newest, so "c" pushes out "b"; by order
    // of first arrival "a" would have gone instead.
    SettingsPerComic kept(dir.path(), 2);
    QVERIFY(kept.keep(QStringLiteral("a"), manga(true)));
    QVERIFY(kept.keep(QStringLiteral("b"), manga(true)));
    QVERIFY(kept.keep(QStringLiteral("a"), manga(false)));
    QVERIFY(kept.keep(QStringLiteral("c"), manga(true)));
    QVERIFY(kept.settings(QStringLiteral("b")).isEmpty());
    QVERIFY(kept.settings(QStringLiteral("a")) == manga(false));
    QVERIFY(kept.settings(QStringLiteral("c")) == manga(true));
}

void tst_SettingsPerComic::unwritableFolderRefuses()
{
    // /dev/null is a device, not a folder, so nothing can be created beneath it, whatever rights
    // the test runs with.
    SettingsPerComic kept(QStringLiteral("/dev/null/state"));
    QVERIFY(!kept.keep(QStringLiteral("a"), manga(true)));
    QVERIFY(!kept.keep(QString(), manga(true)));
    // A refused value must not linger in memory and be handed back as if it were kept.
    QVERIFY(kept.settings(QStringLiteral("a")).isEmpty());
}

QTEST_GUILESS_MAIN(tst_SettingsPerComic)
#include "tst_SettingsPerComic.moc"
