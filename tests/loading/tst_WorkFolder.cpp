/*
 * Exercises the making, deleting and purging of work folders against real directories, with
 * throwaway temporary trees as the playground. The cases build on one another: refusals and plain
 * deletion first, then creation with its private mode and numbered names, then purging, which has
 * to tell folders in use from leftovers by their lock files. Those lock files lie beside the
 * folders, not inside them, and several cases forge one by hand to imitate a copy that has ended.
 * The last case runs purging and creation on two threads at once to look for a race.
 */
#include "loading/WorkFolder.h"

#include "common/Error.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace strivela;

namespace {

// QVERIFY2 returns only from this helper, so a failed open marks the running test as failed while
// its body carries on. The file is closed when f goes out of scope, so its content is written out
// by the time the caller goes on.
void writeFile(const QString& path, const QByteArray& data = "x")
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(data);
}

} // namespace

class tst_WorkFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newNameHasDateDigits();
    void deleteRefuses_data();
    void deleteRefuses();
    void deleteRemovesReadOnlyAndNested();
    void deleteDoesNotFollowLinks();
    void createIsPrivateAndNeverReused();
    void purgeSparesFoldersInUseAndOthers();
    void archiveContentReplacesLock();
    void purgeByAnotherCopyNeverTakesANewFolder();
};

void tst_WorkFolder::newNameHasDateDigits()
{
    // The digits run day, month, two-digit year, hour, minute, second, each padded to two: 14, 12,
    // 26, 11, 53, 07.
    const QDateTime when(QDate(2026, 12, 14), QTime(11, 53, 7));
    QCOMPARE(NewWorkFolderName(when, "/tmp"), QString("/tmp/~rlq141226115307"));
    // A folder given with its closing slash must not end up with two of them in the name.
    QCOMPARE(NewWorkFolderName(when, "/tmp/"), QString("/tmp/~rlq141226115307"));
    QVERIFY(GetTempFolder().endsWith('/'));
}

void tst_WorkFolder::deleteRefuses_data()
{
    // Each of these paths has to give -1 with nothing deleted. Blanks and a bare name are not
    // absolute paths, and "//" is the root spelt differently.
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("root") << "/";
    QTest::newRow("double root") << "//";
    QTest::newRow("bare name") << "tmp";
    QTest::newRow("missing") << "/no/such/folder/here";
}

void tst_WorkFolder::deleteRefuses()
{
    QFETCH(QString, path);
    QCOMPARE(DeleteFolderTree(path), -1);
}

void tst_WorkFolder::deleteRemovesReadOnlyAndNested()
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/tree";
    QVERIFY(QDir().mkpath(root + "/sub/deeper"));
    writeFile(root + "/ro.jpg");
    // On Unix, removing a file needs write permission on its folder, not on the file, so this
    // read-only file tests something different from the read-only folder below.
    QVERIFY(QFile::setPermissions(root + "/ro.jpg", QFileDevice::ReadOwner));
    writeFile(root + "/.hidden");
    writeFile(root + "/sub/deeper/a.png");
    // Without the write bit on the folder, an ordinary user cannot unlink a.png inside it, so
    // deletion succeeds only if the permission is regained first.
    QVERIFY(QFile::setPermissions(root + "/sub/deeper", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Passed with a trailing slash on purpose: that form of the path has to be accepted as well.
    QCOMPARE(DeleteFolderTree(root + "/"), 0);
    QVERIFY(!QFileInfo::exists(root));
    // A plain file is not a folder.
    writeFile(tmp.path() + "/file");
    QCOMPARE(DeleteFolderTree(tmp.path() + "/file"), -1);
    QVERIFY(QFileInfo::exists(tmp.path() + "/file"));
}

void tst_WorkFolder::deleteDoesNotFollowLinks()
{
    QTemporaryDir tmp;
    const QString victim = tmp.path() + "/victim";
    QVERIFY(QDir().mkpath(victim));
    writeFile(victim + "/keep.txt");
    const QString root = tmp.path() + "/work";
    QVERIFY(QDir().mkpath(root));
    // Descending through this link would empty the victim folder; only the link itself may go.
    QVERIFY(QFile::link(victim, root + "/link-to-folder"));
    QVERIFY(QFile::link(victim + "/keep.txt", root + "/link-to-file"));

    QCOMPARE(DeleteFolderTree(root), 0);
    QVERIFY(!QFileInfo::exists(root));
    QVERIFY(QFileInfo::exists(victim + "/keep.txt"));

    // A link given as the folder itself is refused, and its target stays.
    QVERIFY(QFile::link(victim, tmp.path() + "/top-link"));
    QCOMPARE(DeleteFolderTree(tmp.path() + "/top-link"), -1);
    QVERIFY(QFileInfo::exists(victim + "/keep.txt"));
}

void tst_WorkFolder::createIsPrivateAndNeverReused()
{
    QTemporaryDir tmp;
    const QString base = tmp.path() + "/~rlq010126000000";
    // The wanted name is already taken by a folder with somebody else's file in it, which must be
    // neither adopted nor emptied.
    QVERIFY(QDir().mkpath(base));
    writeFile(base + "/foreign.jpg");

    auto first = WorkFolder::create(base);
    QCOMPARE(first->path(), base + "_2");
    auto second = WorkFolder::create(base);
    // The first folder still exists as "_2", so the counter moves on to "_3".
    QCOMPARE(second->path(), base + "_3");

    struct stat st {};
    QCOMPARE(stat(QFile::encodeName(first->path()).constData(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving the permissions: everything for the
    // owner, nothing for group and others.
    QCOMPARE(int(st.st_mode & 0777), 0700);
    QVERIFY(QDir(first->path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());

    QCOMPARE(first->remove(), 0);
    QVERIFY(!QFileInfo::exists(base + "_2"));
    // Never outside an existing temporary folder.
    for (const QString& bad : {QString("/~rlq010126000000"), QString("~rlq010126000000"),
                               tmp.path() + "/missing/~rlq010126000000"})
        QVERIFY_THROWS_EXCEPTION(Error, WorkFolder::create(bad));
    QVERIFY(QFileInfo::exists(base + "/foreign.jpg"));
}

void tst_WorkFolder::purgeSparesFoldersInUseAndOthers()
{
    QTemporaryDir tmp;
    const QString t = tmp.path();
    // Held by this very process for the whole test, so its lock belongs to a running copy.
    auto inUse = WorkFolder::create(t + "/~rlq111111111111");
    // Upper case and without any lock file: the prefix is matched regardless of case, and a
    // missing lock counts as not in use.
    QVERIFY(QDir().mkpath(t + "/~RLQ222222222222"));
    writeFile(t + "/~RLQ222222222222/p.jpg");
    QVERIFY(QDir().mkpath(t + "/other"));
    // A plain file with the right prefix; purging is for folders, so it stays.
    writeFile(t + "/~rlqfile");

    // A lock left by a copy that has ended does not protect its folder.
    const QString stale = t + "/~rlq333333333333";
    QVERIFY(QDir().mkpath(stale));
    // Laid out as QLockFile writes it: process id, application name, host name. The host has to be
    // this machine's, because a process id can be checked for life only on the machine it belongs
    // to.
    const QByteArray endedCopy = "999999999\nstrivela\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    writeFile(WorkFolder::lockFilePath(stale), endedCopy);
    // So does a lock whose folder is gone already; both lock files go.
    const QString orphanLock = WorkFolder::lockFilePath(t + "/~rlq444444444444");
    writeFile(orphanLock, endedCopy);

    // A "~rlq" link pointing elsewhere is never followed.
    QVERIFY(QDir().mkpath(t + "/target"));
    writeFile(t + "/target/keep");
    QVERIFY(QFile::link(t + "/target", t + "/~rlqlink"));

    PurgeWorkFolders(t + "/");

    QVERIFY(QFileInfo::exists(inUse->path()));
    QVERIFY(QFileInfo::exists(WorkFolder::lockFilePath(inUse->path())));
    QVERIFY(!QFileInfo::exists(t + "/~RLQ222222222222"));
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(!QFileInfo::exists(WorkFolder::lockFilePath(stale)));
    QVERIFY(!QFileInfo::exists(orphanLock));
    QVERIFY(QFileInfo::exists(t + "/other"));
    QVERIFY(QFileInfo::exists(t + "/~rlqfile"));
    QVERIFY(QFileInfo::exists(t + "/target/keep"));

    QCOMPARE(inUse->remove(), 0);
    // The path stays readable after remove(), which takes the lock file along with the folder.
    QVERIFY(!QFileInfo::exists(WorkFolder::lockFilePath(inUse->path())));
}

void tst_WorkFolder::archiveContentReplacesLock()
{
    QTemporaryDir tmp;
    auto folder = WorkFolder::create(tmp.path() + "/~rlq555555555555");
    // Nothing of the folder's own lies inside it, where archive members are unpacked.
    const QDir inside(folder->path());
    const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(inside.entryList(everything), QStringList());
    // An archive whose members replace whatever they meet, with lock files of an ended copy
    // among them, leaves the folder still held.
    const QByteArray endedCopy = "999999999\nstrivela\n" + QSysInfo::machineHostName().toUtf8() + "\n";
    const QString lockName = QFileInfo(WorkFolder::lockFilePath(folder->path())).fileName();
    // The list is built once, before the loop changes the folder. As the folder has just been
    // found empty, the loop runs for the lock name alone and plants a forged lock inside.
    for (const QString& name : inside.entryList(everything) + QStringList{lockName}) {
        QFile::remove(inside.filePath(name));
        writeFile(inside.filePath(name), endedCopy);
    }
    PurgeWorkFolders(tmp.path() + "/");
    // The planted file survives only if purging went by the real lock beside the folder and paid
    // no heed to the forged one.
    QVERIFY(QFileInfo::exists(inside.filePath(lockName)));
    QCOMPARE(folder->remove(), 0);
}

void tst_WorkFolder::purgeByAnotherCopyNeverTakesANewFolder()
{
    // Another copy starting up purges while this one makes its folders: whatever the timing,
    // a folder handed out must still be there.
    QTemporaryDir tmp;
    const QString t = tmp.path();
    // Atomic because the main thread sets it while the purging thread reads it.
    std::atomic<bool> stop{false};
    std::thread purger([&] {
        while (!stop)
            PurgeWorkFolders(t + "/");
    });
    int lost = 0;
    // Losses are counted, not asserted on the spot: a failing QCOMPARE would return from the
    // function with the thread still joinable, and destroying a joinable std::thread ends the
    // program.
    for (int i = 0; i < 300; ++i) {
        // The number is padded with zeros to twelve digits, so round 7 asks for
        // "~rlq000000000007", and no name is asked for twice.
        auto folder = WorkFolder::create(t + QString("/~rlq%1").arg(i, 12, 10, QChar('0')));
        if (!QFileInfo(folder->path()).isDir())
            ++lost;
        folder->remove();
    }
    stop = true;
    // The thread uses t and stop by reference, so it has to end before they go out of scope.
    purger.join();
    QCOMPARE(lost, 0);
}

QTEST_GUILESS_MAIN(tst_WorkFolder)
#include "tst_WorkFolder.moc"
