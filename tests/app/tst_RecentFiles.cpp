/*
 * Checks the recent-files list on its own: the order of its entries, the pruning of paths that are
 * gone, and what it writes to and reads from QSettings. All cases but the last build the list on a
 * fake presence check, so paths such as /c/A.cbz need not exist; the last one goes to real files
 * through the static isPresent. Settings files and real files share one temporary folder, so the
 * cases use file names that do not clash.
 */
#include "app/RecentFiles.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

namespace {

// Every path counts as present unless listed as gone.
RecentFiles listWithout(const QStringList& gone)
{
    // The predicate keeps its own copy of gone, so it stays valid after the caller's temporary
    // list is destroyed.
    return RecentFiles([gone](const QString& path) { return !gone.contains(path); });
}

void touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

class tst_RecentFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addMovesToTop();
    void lettersCaseMakesTwoComics();
    void checkDropsGoneKeepsOrder();
    void saveStoresAtMost21();
    void saveEmptyList();
    void saveThenLoad();
    void damagedCount_data();
    void damagedCount();
    void presence();

private:
    QTemporaryDir m_dir;
};

void tst_RecentFiles::addMovesToTop()
{
    RecentFiles r = listWithout({});
    r.AddResent("/c/A.cbz");
    r.AddResent("/c/B.cbz");
    r.AddResent("/c/folder/");
    r.AddResent("/c/A.cbz");
    // A.cbz was added first and last: the second adding moves the entry up instead of doubling it,
    // and the other two keep their order.
    QCOMPARE(r.entries(), QStringList({"/c/A.cbz", "/c/folder/", "/c/B.cbz"}));
}

void tst_RecentFiles::lettersCaseMakesTwoComics()
{
    RecentFiles r = listWithout({});
    r.AddResent("/c/A.cbz");
    r.AddResent("/c/a.cbz");
    QCOMPARE(r.entries(), QStringList({"/c/a.cbz", "/c/A.cbz"}));
}

void tst_RecentFiles::checkDropsGoneKeepsOrder()
{
    RecentFiles r = listWithout({"/c/2.cbz", "/c/3.cbz"});
    for (const char* p : {"/c/4.cbz", "/c/3.cbz", "/c/2.cbz", "/c/1.cbz"})
        r.AddResent(p);
    // The newest entry is on top, so the list stands at 1, 2, 3, 4 before the check.
    r.CheckResent();
    QCOMPARE(r.entries(), QStringList({"/c/1.cbz", "/c/4.cbz"}));
}

void tst_RecentFiles::saveStoresAtMost21()
{
    QSettings s(m_dir.filePath("25.conf"), QSettings::IniFormat);
    RecentFiles r = listWithout({});
    // Counting down adds 0.cbz last and so puts it on top: entry N is /c/N.cbz. Of the 25 entries
    // 21 are stored, and resentcount holds the last index, 20, not the number of entries.
    for (int i = 24; i >= 0; --i)
        r.AddResent(QStringLiteral("/c/%1.cbz").arg(i));
    r.SaveResent(s);
    s.beginGroup("Strivela/ResentFiles");
    QCOMPARE(s.value("resentcount").toString(), QStringLiteral("20"));
    QCOMPARE(s.value("resent0").toString(), QStringLiteral("/c/0.cbz"));
    QCOMPARE(s.value("resent20").toString(), QStringLiteral("/c/20.cbz"));
    QVERIFY(!s.contains("resent21"));
}

void tst_RecentFiles::saveEmptyList()
{
    QSettings s(m_dir.filePath("empty.conf"), QSettings::IniFormat);
    RecentFiles r = listWithout({});
    r.SaveResent(s);
    s.beginGroup("Strivela/ResentFiles");
    QCOMPARE(s.childKeys(), QStringList({"resentcount"}));
    // As a last index, -1 stands for no entries.
    QCOMPARE(s.value("resentcount").toString(), QStringLiteral("-1"));
}

void tst_RecentFiles::saveThenLoad()
{
    QSettings s(m_dir.filePath("roundtrip.conf"), QSettings::IniFormat);
    RecentFiles first = listWithout({});
    first.AddResent("/c/old.cbz");
    first.AddResent("/c/pages/");
    first.AddResent("/c/new.cbz");
    first.SaveResent(s);
    // The old comic was deleted between the runs.
    RecentFiles next = listWithout({"/c/old.cbz"});
    next.LoadResent(s);
    QCOMPARE(next.entries(), QStringList({"/c/new.cbz", "/c/pages/"}));
}

void tst_RecentFiles::damagedCount_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("expected");
    // A count that is too large ends at the first absent key, here after three entries. One that
    // cannot be read as a number counts as last index 0 and gives one entry.
    QTest::newRow("huge") << "2000000000" << QStringList({"/c/0.cbz", "/c/1.cbz", "/c/2.cbz"});
    QTest::newRow("beyond a 64-bit number") << "99999999999999999999999" << QStringList({"/c/0.cbz"});
    QTest::newRow("negative") << "-7" << QStringList();
    QTest::newRow("not a number") << "many" << QStringList({"/c/0.cbz"});
    QTest::newRow("missing") << QString() << QStringList({"/c/0.cbz"});
}

void tst_RecentFiles::damagedCount()
{
    QFETCH(QString, count);
    QFETCH(QStringList, expected);
    QSettings s(m_dir.filePath(QStringLiteral("count-%1.conf").arg(QTest::currentDataTag())), QSettings::IniFormat);
    s.beginGroup("Strivela/ResentFiles");
    for (int i = 0; i < 3; ++i)
        s.setValue(QStringLiteral("resent%1").arg(i), QStringLiteral("/c/%1.cbz").arg(i));
    // The null string of the "missing" row leaves the key unwritten, which an empty string would
    // not.
    if (!count.isNull())
        s.setValue("resentcount", count);
    // LoadResent has to get the settings standing at the root, as SaveResent does.
    s.endGroup();
    RecentFiles r = listWithout({});
    r.LoadResent(s);
    QCOMPARE(r.entries(), expected);
}

void tst_RecentFiles::presence()
{
    const QString comic = m_dir.filePath("A.cbz");
    touch(comic);
    QVERIFY(RecentFiles::isPresent(comic));
    QVERIFY(!RecentFiles::isPresent(m_dir.filePath("a.cbz")));
    // A file where a folder was stored.
    QVERIFY(!RecentFiles::isPresent(comic + '/'));

    QDir(m_dir.path()).mkpath("pages/inner");
    // The trailing slash is what marks a stored path as a folder.
    const QString folder = m_dir.filePath("pages") + '/';
    touch(folder + "inner/1.jpg");
    touch(folder + ".hidden.jpg");
    // Only a plain file directly in the folder makes it present.
    QVERIFY(!RecentFiles::isPresent(folder));
    touch(folder + "1.jpg");
    QVERIFY(RecentFiles::isPresent(folder));
    QFile::remove(folder + "1.jpg");
    QVERIFY(!RecentFiles::isPresent(folder));
}

QTEST_GUILESS_MAIN(tst_RecentFiles)
#include "tst_RecentFiles.moc"
