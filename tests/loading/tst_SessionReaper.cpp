#include "archives/ArchiveExtraction.h"
#include "archives/CTKUnrar.h"
#include "loading/ComicSession.h"
#include "loading/PageList.h"
#include "loading/SessionReaper.h"
#include "loading/WorkFolder.h"
#include "support/ArchiveFixtures.h"
#include "support/ListingHold.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace strivela;
using fixtures::file;

namespace {

class SilentUi : public ExtractionUi {
public:
    QString askPassword(const QString&) override { return QString(); }
    void showPlainMessage(const QString&) override {}
    void showWarning(const QString&) override {}
};

// A comic whose background listing waits at the gate until released, then notes whether its
// work folder was still there for it; the worker resumes only after the comic was closed.
struct HeldComic {
    fixtures::ListingHold hold;
    std::unique_ptr<WorkFolder> folder;
    QString work;
    std::unique_ptr<ComicSession> session;
    std::atomic<bool> resumed{false};
    std::atomic<bool> folderThereOnResume{false};

    HeldComic(CTKUnrar& unrar, ExtractionUi& ui, const QString& archive, const QString& baseName)
        : folder(WorkFolder::create(baseName))
        , work(folder->path())
        , session(std::make_unique<ComicSession>(unrar, ui))
    {
        session->setListingGate([this] {
            hold.gate()();
            folderThereOnResume = QFileInfo(work).isDir();
            resumed = true;
        });
        session->openInBackground(archive, work, pagePatterns());
    }
};

} // namespace

class tst_SessionReaper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void putAwayOnlyOnceTheWorkerHasEnded();
    void exitWaitsForTheWorkersAndRemovesTheFolders();

private:
    QTemporaryDir m_dir;
    QString m_archive;
    CTKUnrar m_unrar;
    SilentUi m_ui;
};

void tst_SessionReaper::initTestCase()
{
    m_archive = m_dir.filePath(QStringLiteral("comic.cbz"));
    QCOMPARE(fixtures::writeZip(m_archive, {file("a.jpg", "first"), file("b.jpg", "second")}), QString());
}

// The folder the worker writes into and the session the worker runs in are freed only after
// the worker has ended, however long it takes to return.
void tst_SessionReaper::putAwayOnlyOnceTheWorkerHasEnded()
{
    HeldComic comic(m_unrar, m_ui, m_archive, m_dir.filePath(QStringLiteral("held")));
    QVERIFY(comic.hold.waitUntilReached());
    std::atomic<bool> deletedBeforeTheWorkerEnded{false};
    connect(comic.session.get(), &QObject::destroyed, this,
            [&comic, &deletedBeforeTheWorkerEnded] { deletedBeforeTheWorkerEnded = !comic.resumed; },
            Qt::DirectConnection);
    QSignalSpy destroyed(comic.session.get(), &QObject::destroyed);

    SessionReaper reaper;
    QSignalSpy idle(&reaper, &SessionReaper::idle);
    // A folder without a session goes first: once it is gone, the reaper is at the held comic.
    std::unique_ptr<WorkFolder> before = WorkFolder::create(m_dir.filePath(QStringLiteral("before")));
    const QString beforePath = before->path();
    reaper.retire(nullptr, std::move(before));
    comic.session->requestStop();
    reaper.retire(std::move(comic.session), std::move(comic.folder));
    QTRY_VERIFY(!QFileInfo::exists(beforePath));
    QVERIFY(reaper.isBusy());
    QVERIFY(QFileInfo(comic.work).isDir());
    QCOMPARE(destroyed.count(), 0);
    QCOMPARE(idle.count(), 0);

    comic.hold.go.release();
    QVERIFY(idle.wait(10000));
    QVERIFY(comic.folderThereOnResume);
    QVERIFY(!QFileInfo::exists(comic.work));
    QVERIFY(!QFileInfo::exists(WorkFolder::lockFilePath(comic.work)));
    QCOMPARE(destroyed.count(), 1);
    QVERIFY(!deletedBeforeTheWorkerEnded);
    QVERIFY(!reaper.isBusy());
}

// Comics still being put away when the program ends are finished by then: every worker has
// ended and every folder is gone once the reaper is.
void tst_SessionReaper::exitWaitsForTheWorkersAndRemovesTheFolders()
{
    HeldComic first(m_unrar, m_ui, m_archive, m_dir.filePath(QStringLiteral("first")));
    HeldComic second(m_unrar, m_ui, m_archive, m_dir.filePath(QStringLiteral("second")));
    QVERIFY(first.hold.waitUntilReached());
    QVERIFY(second.hold.waitUntilReached());
    std::thread release;
    {
        SessionReaper reaper;
        for (HeldComic* comic : {&first, &second}) {
            comic->session->requestStop();
            reaper.retire(std::move(comic->session), std::move(comic->folder));
        }
        // Released from another thread, the workers may end before the reaper is destroyed or
        // while it is; either way it waits for them.
        release = std::thread([&first, &second] {
            first.hold.go.release();
            second.hold.go.release();
        });
    }
    release.join();
    for (HeldComic* comic : {&first, &second}) {
        QVERIFY(comic->resumed);
        QVERIFY(comic->folderThereOnResume);
        QVERIFY(!QFileInfo::exists(comic->work));
    }
}

QTEST_GUILESS_MAIN(tst_SessionReaper)
#include "tst_SessionReaper.moc"
