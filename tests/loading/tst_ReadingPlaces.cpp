#include "loading/ReadingPlaces.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace strivela;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(data), data.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

} // namespace

class tst_ReadingPlaces : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fingerprint_data();
    void fingerprint();
    void folderKeyedByPath();
    void noKeyForWhatCannotBeRead();
    void defaultFolderFollowsXdgState();
    void resumeRules_data();
    void resumeRules();
    void placeOfEachComicKeptApart();
    void badStateFile_data();
    void badStateFile();
    void stateFolderUnusable();
    void oldestPlacesDropped();
    void thousandComicsKept();
    void copiesSideBySideKeepEachOthersPlaces();
};

// How the key of a comic file answers to what happens to the file. A change is a function
// of the original bytes; the rename rows move the file instead.
void tst_ReadingPlaces::fingerprint_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("sameKey");
    const int large = 1024 * 1024;
    QTest::newRow("renamed") << large << "rename" << true;
    QTest::newRow("moved to another folder") << large << "move" << true;
    QTest::newRow("copied beside") << large << "copy" << true;
    QTest::newRow("byte changed at the start") << large << "flip 0" << false;
    QTest::newRow("byte changed at the end of the first 64 KiB") << large << "flip 65535" << false;
    QTest::newRow("byte changed at the start of the last 64 KiB") << large << QString("flip %1").arg(large - 65536)
                                                                   << false;
    QTest::newRow("last byte changed") << large << QString("flip %1").arg(large - 1) << false;
    // Only the two ends are read: the middle of a large file does not count.
    QTest::newRow("byte changed in the middle") << large << QString("flip %1").arg(large / 2) << true;
    QTest::newRow("byte appended") << large << "append" << false;
    QTest::newRow("last byte cut") << large << "cut" << false;
    QTest::newRow("small file, byte changed in the middle") << 3000 << "flip 1500" << false;
    QTest::newRow("between one and two windows, middle byte") << 100000 << "flip 50000" << false;
    QTest::newRow("empty file renamed") << 0 << "rename" << true;
}

void tst_ReadingPlaces::fingerprint()
{
    QFETCH(int, size);
    QFETCH(QString, change);
    QFETCH(bool, sameKey);
    QTemporaryDir tmp;
    const QString original = tmp.filePath("comic.cbz");
    QByteArray bytes = noise(size, 7);
    writeFile(original, bytes);
    const QString before = ReadingPlaces::comicKey(original);
    QVERIFY(before.startsWith("file:"));

    QString changed = original;
    if (change == "rename") {
        changed = tmp.filePath("renamed.cbr");
        QVERIFY(QFile::rename(original, changed));
    } else if (change == "move") {
        QVERIFY(QDir().mkpath(tmp.filePath("elsewhere/deeper")));
        changed = tmp.filePath("elsewhere/deeper/comic.cbz");
        QVERIFY(QFile::rename(original, changed));
    } else if (change == "copy") {
        changed = tmp.filePath("copy.cbz");
        QVERIFY(QFile::copy(original, changed));
    } else if (change.startsWith("flip ")) {
        const int at = change.mid(5).toInt();
        bytes[at] = char(bytes[at] ^ 0x40);
        writeFile(original, bytes);
    } else if (change == "append") {
        writeFile(original, bytes + "x");
    } else if (change == "cut") {
        writeFile(original, bytes.left(bytes.size() - 1));
    }
    const QString after = ReadingPlaces::comicKey(changed);
    QVERIFY(!after.isEmpty());
    QCOMPARE(after == before, sameKey);
}

void tst_ReadingPlaces::folderKeyedByPath()
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("Book");
    writeFile(folder + "/p1.jpg", "one");
    const QString key = ReadingPlaces::comicKey(folder);
    QVERIFY(key.startsWith("folder:"));
    // The same folder however it is written.
    QCOMPARE(ReadingPlaces::comicKey(folder + "/"), key);
    QCOMPARE(ReadingPlaces::comicKey(tmp.filePath("Book/../Book/.")), key);
    QVERIFY(QFile::link(folder, tmp.filePath("link")));
    QCOMPARE(ReadingPlaces::comicKey(tmp.filePath("link")), key);
    // Its pages are not read: new pages keep the key, a twin folder has its own.
    writeFile(folder + "/p2.jpg", "two");
    QCOMPARE(ReadingPlaces::comicKey(folder), key);
    writeFile(tmp.filePath("Twin/p1.jpg"), "one");
    QVERIFY(ReadingPlaces::comicKey(tmp.filePath("Twin")) != key);
    // A file of the same name is a different comic.
    QVERIFY(ReadingPlaces::comicKey(folder + "/p1.jpg") != key);
}

void tst_ReadingPlaces::noKeyForWhatCannotBeRead()
{
    QTemporaryDir tmp;
    QCOMPARE(ReadingPlaces::comicKey(QString()), QString());
    QCOMPARE(ReadingPlaces::comicKey(tmp.filePath("missing.cbz")), QString());
    // A pipe is never opened: a read would wait for a writer that never comes.
    const QString fifo = tmp.filePath("pipe.cbz");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(ReadingPlaces::comicKey(fifo), QString());
    QCOMPARE(ReadingPlaces::comicKey("/dev/zero"), QString());
}

void tst_ReadingPlaces::defaultFolderFollowsXdgState()
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    QCOMPARE(ReadingPlaces::defaultFolder(), QString("/somewhere/state/strivela"));
    // A relative value is not a base directory.
    qputenv("XDG_STATE_HOME", "relative/state");
    QCOMPARE(ReadingPlaces::defaultFolder(), QDir::homePath() + "/.local/state/strivela");
    qunsetenv("XDG_STATE_HOME");
    QCOMPARE(ReadingPlaces::defaultFolder(), QDir::homePath() + "/.local/state/strivela");
    QCOMPARE(ReadingPlaces().filePath(), QDir::homePath() + "/.local/state/strivela/reading-places.json");
    if (!saved.isNull())
        qputenv("XDG_STATE_HOME", saved);
}

// leftPage of leftCount is remembered (-1: nothing), the comic now has pageCount pages.
void tst_ReadingPlaces::resumeRules_data()
{
    QTest::addColumn<int>("leftPage");
    QTest::addColumn<int>("leftCount");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("expected");
    QTest::newRow("never read") << -1 << 0 << 20 << 0;
    QTest::newRow("left in the middle") << 7 << 20 << 20 << 7;
    QTest::newRow("left on the first page") << 0 << 20 << 20 << 0;
    QTest::newRow("left on the page before last") << 18 << 20 << 20 << 18;
    QTest::newRow("left on the last page") << 19 << 20 << 20 << 0;
    QTest::newRow("one-page comic") << 0 << 1 << 1 << 0;
    QTest::newRow("two-page comic, left on the first") << 0 << 2 << 2 << 0;
    QTest::newRow("folder lost pages: place beyond the end") << 15 << 20 << 10 << 0;
    QTest::newRow("folder lost pages: place is the last one now") << 9 << 20 << 10 << 9;
    QTest::newRow("folder gained pages after it was finished") << 9 << 10 << 15 << 0;
    QTest::newRow("folder gained pages, left in the middle") << 4 << 10 << 15 << 4;
    QTest::newRow("comic has no pages now") << 3 << 10 << 0 << 0;
}

void tst_ReadingPlaces::resumeRules()
{
    QFETCH(int, leftPage);
    QFETCH(int, leftCount);
    QFETCH(int, pageCount);
    QFETCH(int, expected);
    QTemporaryDir tmp;
    const QString key = "file:1:abc";
    if (leftPage >= 0)
        QVERIFY(ReadingPlaces(tmp.path()).remember(key, leftPage, leftCount));
    // A later run asks.
    QCOMPARE(ReadingPlaces(tmp.path()).pageToOpen(key, pageCount), expected);
}

void tst_ReadingPlaces::placeOfEachComicKeptApart()
{
    QTemporaryDir tmp;
    ReadingPlaces places(tmp.filePath("state"));
    QVERIFY(places.remember("file:1:a", 3, 10));
    QVERIFY(places.remember("folder:/comics/b", 5, 10));
    QVERIFY(places.remember("file:1:a", 6, 10));
    QCOMPARE(places.pageToOpen("file:1:a", 10), 6);
    QCOMPARE(places.pageToOpen("folder:/comics/b", 10), 5);
    QCOMPARE(places.pageToOpen("file:1:c", 10), 0);
    QCOMPARE(places.pageToOpen(QString(), 10), 0);
    // Nothing is kept for a page that is not in the comic, nor without a key.
    QVERIFY(!places.remember("file:1:a", 10, 10));
    QVERIFY(!places.remember("file:1:a", -1, 10));
    QVERIFY(!places.remember(QString(), 1, 10));
    QCOMPARE(places.pageToOpen("file:1:a", 10), 6);
    // The folder was made for the user alone.
    QCOMPARE(QFileInfo(tmp.filePath("state")).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFileDevice::Permissions());
}

void tst_ReadingPlaces::badStateFile_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray good = R"({"version":1,"places":[{"key":"file:1:x","page":4,"pages":9,"used":1}]})";
    QTest::newRow("garbage") << noise(5000, 3);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("from a newer version")
        << QByteArray(R"({"version":2,"places":[{"key":"file:1:x","page":4,"pages":9,"used":1}]})");
    QTest::newRow("no version") << QByteArray(R"({"places":[{"key":"file:1:x","page":4,"pages":9,"used":1}]})");
    QTest::newRow("not an object") << QByteArray("[1,2,3]");
    QTest::newRow("places not a list") << QByteArray(R"({"version":1,"places":"file:1:x"})");
    QTest::newRow("fields of the wrong kind")
        << QByteArray(R"({"version":1,"places":[{"key":7,"page":"4","pages":null,"used":{}}]})");
    QTest::newRow("page beyond its comic")
        << QByteArray(R"({"version":1,"places":[{"key":"file:1:x","page":9,"pages":9,"used":1}]})");
    QTest::newRow("larger than any state of ours")
        << QByteArray(R"({"version":1,"places":[{"key":"file:1:x","page":4,"pages":9,"used":1}]})")
               + QByteArray(17 * 1024 * 1024, ' ');
}

// A state file that cannot be trusted counts as empty and is written afresh.
void tst_ReadingPlaces::badStateFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir tmp;
    ReadingPlaces places(tmp.path());
    writeFile(places.filePath(), content);
    QCOMPARE(places.pageToOpen("file:1:x", 9), 0);
    QVERIFY(places.remember("file:1:y", 2, 5));
    QCOMPARE(ReadingPlaces(tmp.path()).pageToOpen("file:1:y", 5), 2);
    const QJsonDocument rewritten = QJsonDocument::fromJson(readFile(places.filePath()));
    QCOMPARE(rewritten.object().value("version").toInt(), 1);
}

void tst_ReadingPlaces::stateFolderUnusable()
{
    QTemporaryDir tmp;
    // The state folder's place is taken by a file: nothing can be kept, and nothing breaks.
    writeFile(tmp.filePath("state"), "not a folder");
    ReadingPlaces blocked(tmp.filePath("state"));
    QVERIFY(!blocked.remember("file:1:x", 2, 5));
    QCOMPARE(blocked.pageToOpen("file:1:x", 5), 0);
    QCOMPARE(readFile(tmp.filePath("state")), QByteArray("not a folder"));
    // The state file's place is taken by a folder.
    ReadingPlaces shadowed(tmp.filePath("other"));
    QVERIFY(QDir().mkpath(shadowed.filePath()));
    QVERIFY(!shadowed.remember("file:1:x", 2, 5));
    QCOMPARE(shadowed.pageToOpen("file:1:x", 5), 0);
    QVERIFY(QFileInfo(shadowed.filePath()).isDir());
}

void tst_ReadingPlaces::oldestPlacesDropped()
{
    QTemporaryDir tmp;
    ReadingPlaces places(tmp.path(), 3);
    QVERIFY(places.remember("a", 1, 10));
    QVERIFY(places.remember("b", 2, 10));
    QVERIFY(places.remember("c", 3, 10));
    // Leaving "a" again makes it the most recent; "b" is then the oldest.
    QVERIFY(places.remember("a", 4, 10));
    QVERIFY(places.remember("d", 5, 10));
    QCOMPARE(places.pageToOpen("b", 10), 0);
    QCOMPARE(places.pageToOpen("a", 10), 4);
    QCOMPARE(places.pageToOpen("c", 10), 3);
    QCOMPARE(places.pageToOpen("d", 10), 5);
    QVERIFY(places.remember("e", 6, 10));
    QCOMPARE(places.pageToOpen("c", 10), 0);
    QCOMPARE(places.pageToOpen("a", 10), 4);
}

// The bound the program runs with: a thousand comics are all kept, the next one pushes out the
// one left longest ago, and the file stays small. The thousand are written as a long use
// would leave them.
void tst_ReadingPlaces::thousandComicsKept()
{
    QTemporaryDir tmp;
    ReadingPlaces places(tmp.path());
    const auto key = [](int n) { return QStringLiteral("file:123456789:%1").arg(n, 64, 16, QLatin1Char('0')); };
    QJsonArray list;
    // Written newest first, so that the file's order is not what decides.
    for (int n = ReadingPlaces::DefaultCapacity - 1; n >= 0; --n)
        list.append(QJsonObject{{"key", key(n)}, {"page", 1 + n % 7}, {"pages", 50}, {"used", n + 1}});
    writeFile(places.filePath(), QJsonDocument(QJsonObject{{"version", 1}, {"places", list}}).toJson());
    QCOMPARE(places.pageToOpen(key(0), 50), 1);
    QCOMPARE(places.pageToOpen(key(999), 50), 1 + 999 % 7);
    QVERIFY(places.remember(key(1000), 3, 50));
    QCOMPARE(places.pageToOpen(key(0), 50), 0);
    QCOMPARE(places.pageToOpen(key(1), 50), 2);
    QCOMPARE(places.pageToOpen(key(999), 50), 1 + 999 % 7);
    QCOMPARE(places.pageToOpen(key(1000), 50), 3);
    QVERIFY(places.remember(key(1), 4, 50));
    QVERIFY(places.remember(key(1001), 5, 50));
    QCOMPARE(places.pageToOpen(key(1), 50), 4);
    QCOMPARE(places.pageToOpen(key(2), 50), 0);
    QVERIFY(QFileInfo(places.filePath()).size() < 200 * 1024);
}

// Each copy adds its place to what is in the file now, not to what it read at start.
void tst_ReadingPlaces::copiesSideBySideKeepEachOthersPlaces()
{
    QTemporaryDir tmp;
    ReadingPlaces first(tmp.path());
    ReadingPlaces second(tmp.path());
    QVERIFY(first.remember("a", 3, 10));
    QVERIFY(second.remember("b", 4, 10));
    QCOMPARE(first.pageToOpen("b", 10), 4);
    QCOMPARE(second.pageToOpen("a", 10), 3);
}

QTEST_GUILESS_MAIN(tst_ReadingPlaces)
#include "tst_ReadingPlaces.moc"
