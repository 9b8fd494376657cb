/*
 * Tests the store of cover pictures that is shared with file managers under the freedesktop
 * thumbnail rules. A cover is found by the MD5 of the comic's URI and counts as current only if
 * the keys in its PNG match the comic. coverOf() uses a stored cover or makes and stores one,
 * while cached() only looks. A failure is stored too, under a separate path, so that it can be
 * told again. Each test that touches the disk works in a temporary folder of its own.
 */
#include "library/CoverCache.h"
#include "support/LibraryFixtures.h"

#include <QCryptographicHash>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

class CoverCacheTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void uriAndNameFollowTheFreedesktopThumbnailRules_data();
    void uriAndNameFollowTheFreedesktopThumbnailRules();
    void coverIsWrittenAsFileManagersReadIt();
    void fileManagersCoverIsUsed();
    void staleCoverIsMadeAgain();
    void unreadableComicKeepsItsReason();
};

void CoverCacheTest::uriAndNameFollowTheFreedesktopThumbnailRules_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uri");
    QTest::newRow("plain") << "/home/u/comics/a.cbz" << "file:///home/u/comics/a.cbz";
    // Letters outside ASCII are escaped byte by byte in UTF-8, so Ё becomes %D0%81. The slashes
    // stay, but # and % must be escaped, as they would otherwise begin a fragment or an escape.
    QTest::newRow("space") << "/home/u/my comics/a b.cbz" << "file:///home/u/my%20comics/a%20b.cbz";
    QTest::newRow("cyrillic") << QStringLiteral("/c/Ёж.cbz") << "file:///c/%D0%81%D0%B6.cbz";
    QTest::newRow("hash and percent") << "/c/#1 100%.cbz" << "file:///c/%231%20100%25.cbz";
}

void CoverCacheTest::uriAndNameFollowTheFreedesktopThumbnailRules()
{
    QFETCH(QString, path);
    QFETCH(QString, uri);
    QCOMPARE(CoverCache::uriOf(path), uri);
    // The hash is taken over the escaped URI, not over the path. Another spelling of the URI would
    // give another file name, and the covers of file managers would not be found.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex());
    QCOMPARE(CoverCache(QStringLiteral("/t")).largePath(path), QStringLiteral("/t/large/") + md5 + QStringLiteral(".png"));
    QCOMPARE(CoverCache(QStringLiteral("/t")).failPath(path), QStringLiteral("/t/fail/strivela/") + md5 + QStringLiteral(".png"));
}

void CoverCacheTest::coverIsWrittenAsFileManagersReadIt()
{
    QTemporaryDir dir;
    const QString comic = dir.filePath(QStringLiteral("a.cbz"));
    // writeComic() returns a description of what went wrong, so an empty string means that the
    // comic was written.
    QCOMPARE(libraryfixtures::writeComic(comic, 2, Qt::red), QString());
    // Larger than the cache's size, so that the cover is reduced.
    CoverCache cache(dir.filePath(QStringLiteral("thumbnails")));
    const CoverCache::Cover cover = cache.coverOf(comic);
    QVERIFY2(!cover.image.isNull(), qPrintable(cover.problem));
    const QString png = cache.largePath(comic);
    QImageReader reader(png);
    // The format is told by the file's content.
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage stored = reader.read();
    QCOMPARE(stored.text(QStringLiteral("Thumb::URI")), CoverCache::uriOf(comic));
    // The time is in whole seconds since the epoch, as text. It is what later shows whether the
    // comic has changed.
    QCOMPARE(stored.text(QStringLiteral("Thumb::MTime")), QString::number(QFileInfo(comic).lastModified().toSecsSinceEpoch()));
    QCOMPARE(stored.text(QStringLiteral("Thumb::Size")), QString::number(QFileInfo(comic).size()));
    QVERIFY(std::max(stored.width(), stored.height()) <= CoverCache::LargeSize);
    // The middle is tested for strong red rather than the exact colour, since scaling and encoding
    // may shift it a little.
    QCOMPARE(QColor(stored.pixel(stored.width() / 2, stored.height() / 2)).red() > 200, true);
    // Thumbnails show what a user reads, so neither the group nor others may read or write the
    // file, and others may not list or enter its folder.
    QCOMPARE(QFileInfo(png).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    QCOMPARE(QFileInfo(QFileInfo(png).absolutePath()).permissions() & (QFile::ReadOther | QFile::ExeOther), QFile::Permissions());
}

void CoverCacheTest::fileManagersCoverIsUsed()
{
    QTemporaryDir dir;
    const QString comic = dir.filePath(QStringLiteral("a.cbz"));
    QCOMPARE(libraryfixtures::writeComic(comic, 1, Qt::red), QString());
    CoverCache cache(dir.filePath(QStringLiteral("thumbnails")));
    // What a file manager's thumbnailer leaves: another picture, the same keys.
    QImage theirs(100, 150, QImage::Format_RGB32);
    theirs.fill(Qt::green);
    theirs.setText(QStringLiteral("Thumb::URI"), CoverCache::uriOf(comic));
    theirs.setText(QStringLiteral("Thumb::MTime"), QString::number(QFileInfo(comic).lastModified().toSecsSinceEpoch()));
    // QImage::save() does not create folders, so the one for large covers must be there first.
    QDir().mkpath(QFileInfo(cache.largePath(comic)).absolutePath());
    QVERIFY(theirs.save(cache.largePath(comic), "PNG"));
    const CoverCache::Cover cover = cache.coverOf(comic);
    // The comic is red and the stored picture is a green one of 100 by 150. Getting it back
    // unchanged shows that the comic was not opened for a new cover. The URI and time keys are
    // enough here, as no size key was set.
    QCOMPARE(cover.image.size(), QSize(100, 150));
    QCOMPARE(QColor(cover.image.pixel(50, 75)), QColor(Qt::green));
}

void CoverCacheTest::staleCoverIsMadeAgain()
{
    QTemporaryDir dir;
    const QString comic = dir.filePath(QStringLiteral("a.cbz"));
    QCOMPARE(libraryfixtures::writeComic(comic, 1, Qt::red), QString());
    CoverCache cache(dir.filePath(QStringLiteral("thumbnails")));
    QImage old(10, 10, QImage::Format_RGB32);
    old.fill(Qt::green);
    old.setText(QStringLiteral("Thumb::URI"), CoverCache::uriOf(comic));
    // The URI is right but the time is not that of the comic just written, so only the time makes
    // this cover stale.
    old.setText(QStringLiteral("Thumb::MTime"), QStringLiteral("12345"));
    QDir().mkpath(QFileInfo(cache.largePath(comic)).absolutePath());
    QVERIFY(old.save(cache.largePath(comic), "PNG"));
    // cached() refuses the old cover without replacing it; coverOf() then makes a red one at the
    // same path, and cached() accepts that.
    QVERIFY(cache.cached(comic).image.isNull());
    const CoverCache::Cover cover = cache.coverOf(comic);
    QVERIFY(QColor(cover.image.pixel(cover.image.width() / 2, cover.image.height() / 2)).red() > 200);
    QVERIFY(!cache.cached(comic).image.isNull());
}

void CoverCacheTest::unreadableComicKeepsItsReason()
{
    QTemporaryDir dir;
    const QString comic = dir.filePath(QStringLiteral("broken.cbz"));
    QFile file(comic);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The signature of a ZIP entry with no archive behind it. The space after \x04 also ends the
    // escape, as the "c" of "cut" would otherwise be read as a hex digit.
    file.write("PK\x03\x04 cut short");
    file.close();
    CoverCache cache(dir.filePath(QStringLiteral("thumbnails")));
    const CoverCache::Cover cover = cache.coverOf(comic);
    QVERIFY(cover.image.isNull());
    QVERIFY(!cover.problem.isEmpty());
    // A failed comic leaves an entry only under the fail path, so no reader takes it for a cover.
    QVERIFY(QFileInfo::exists(cache.failPath(comic)));
    QVERIFY(!QFileInfo::exists(cache.largePath(comic)));
    // Known as failed until the file changes: not tried again, the same reason told.
    QCOMPARE(cache.cached(comic).problem, cover.problem);
}

QTEST_GUILESS_MAIN(CoverCacheTest)
#include "tst_CoverCache.moc"
