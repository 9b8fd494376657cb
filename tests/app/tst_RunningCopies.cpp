// Copies of the program side by side in one temporary folder: one killed in the middle of
// unpacking leaves its work folder, which the next start removes; copies that run at once
// leave each other's work folders alone, at start and at shutdown; one ended from outside
// (logging out, kill, Ctrl+C) shuts down as on a close. The program itself runs
// as a child process; the unpacking is held at a known point by the preloaded fault library.
#include "support/ArchiveFixtures.h"
#include "support/FaultControl.h"
#include "support/WindowFixture.h"
#include "app/MainWindow.h"
#include "engine/ImageEngine.h"
#include "loading/WorkFolder.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace strivela;

namespace {

QByteArray jpeg(int w, int h, Qt::GlobalColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG");
    return bytes;
}

} // namespace

class tst_RunningCopies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void killedWhileUnpackingIsPurgedAtNextStart();
    void copiesKeepEachOthersFolders();
    void endedFromOutsideShutsDownCleanly_data();
    void endedFromOutsideShutsDownCleanly();

private:
    // Starts the program on arguments with its own settings, in the shared temporary folder.
    QProcess* startCopy(const QStringList& arguments, const QProcessEnvironment& extra = {});
    QStringList workFolders() const;
    QStringList filesIn(const QString& folder) const { return QDir(folder).entryList(QDir::Files); }

    fixtures::FaultControl m_faults;
    QTemporaryDir m_root;
    QString m_temp;
    QString m_cbz;
    QList<fixtures::ZipMember> m_pages;
    std::vector<std::unique_ptr<QProcess>> m_copies;
};

void tst_RunningCopies::initTestCase()
{
    QVERIFY2(m_faults.isLoaded(), "the fault library is not preloaded: run through ctest, which sets LD_PRELOAD");
    QVERIFY(QFileInfo(STRIVELA_PROGRAM).isExecutable());
    const QString root = QFileInfo(m_root.path()).canonicalFilePath();
    // Each case sets its own temporary folder.
    fixtures::WindowFixture::setUpProcess("tst_RunningCopies", root + "/config", root);
    for (int i = 1; i <= 4; ++i)
        m_pages << fixtures::file(QString("p%1.jpg").arg(i).toUtf8(), jpeg(300, 450, Qt::GlobalColor(Qt::red + i)));
    m_cbz = root + "/comic.cbz";
    QCOMPARE(fixtures::writeZip(m_cbz, m_pages), QString());
}

void tst_RunningCopies::init()
{
    m_temp = QFileInfo(m_root.path()).canonicalFilePath() + "/temp-" + QTest::currentTestFunction();
    QVERIFY(QDir().mkpath(m_temp));
    qputenv("TMPDIR", QFile::encodeName(m_temp));
}

void tst_RunningCopies::cleanup()
{
    for (const auto& copy : m_copies) {
        copy->kill();
        copy->waitForFinished();
    }
    m_copies.clear();
    PurgeWorkFolders(m_temp + "/");
}

QProcess* tst_RunningCopies::startCopy(const QStringList& arguments, const QProcessEnvironment& extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = m_temp + "/../home-" + QString::number(m_copies.size());
    QDir().mkpath(home);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("TMPDIR", m_temp);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    auto copy = std::make_unique<QProcess>();
    copy->setProcessEnvironment(env);
    copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy->start(STRIVELA_PROGRAM, arguments);
    if (!copy->waitForStarted())
        return nullptr;
    m_copies.push_back(std::move(copy));
    return m_copies.back().get();
}

QStringList tst_RunningCopies::workFolders() const
{
    return QDir(m_temp).entryList({"~rlq*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

void tst_RunningCopies::killedWhileUnpackingIsPurgedAtNextStart()
{
    // The unpacking stops for good half-way through the second page.
    QProcessEnvironment faults;
    faults.insert("STRIVELA_FAULT_WRITE_DIR", m_temp + "/~rlq");
    faults.insert("STRIVELA_FAULT_WRITE_LIMIT", QString::number(m_pages.at(0).data.size() + m_pages.at(1).data.size() / 2));
    faults.insert("STRIVELA_FAULT_WRITE_STALL", "1");
    QProcess* first = startCopy({m_cbz}, faults);
    QVERIFY(first);
    QTRY_COMPARE_WITH_TIMEOUT(workFolders().size(), 1, 30000);
    const QString folder = m_temp + "/" + workFolders().first();
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(folder), (QStringList{"p1.jpg", "p2.jpg"}), 30000);
    first->kill();
    QVERIFY(first->waitForFinished());
    QCOMPARE(first->exitStatus(), QProcess::CrashExit);
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(QFileInfo::exists(WorkFolder::lockFilePath(folder)));

    // A folder that is no work folder of ours stays whatever its state.
    QVERIFY(QDir().mkpath(m_temp + "/other"));
    QProcess* next = startCopy({});
    QVERIFY(next);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(folder), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(WorkFolder::lockFilePath(folder)), 30000);
    QCOMPARE(next->state(), QProcess::Running);
    QCOMPARE(QDir(m_temp).entryList({"~rlq*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(QFileInfo(m_temp + "/other").isDir());
}

void tst_RunningCopies::copiesKeepEachOthersFolders()
{
    // A copy with its comic unpacked...
    QProcess* first = startCopy({m_cbz});
    QVERIFY(first);
    QTRY_COMPARE_WITH_TIMEOUT(workFolders().size(), 1, 30000);
    const QString firstFolder = m_temp + "/" + workFolders().first();
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(firstFolder).size(), m_pages.size(), 30000);

    // ...a second one here, with the same comic open...
    auto window = std::make_unique<MainWindow>();
    QStringList messages;
    window->setMessageSink([&messages](QMessageBox::Icon, const QString& text) { messages << text; });
    window->LoadArc(m_cbz, false);
    QTRY_VERIFY(!window->isUnpacking());
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(" | ")));
    const QString secondFolder = window->comic().workFolderPath();
    QVERIFY(secondFolder != firstFolder);

    // ...and a third starting beside them, its purge seen to have run by a leftover it removes.
    const QString leftover = m_temp + "/~rlq010100000000";
    QVERIFY(QDir().mkpath(leftover));
    QProcess* third = startCopy({});
    QVERIFY(third);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(leftover), 30000);
    QCOMPARE(filesIn(firstFolder).size(), m_pages.size());
    QCOMPARE(filesIn(secondFolder).size(), m_pages.size());

    // The copy here shuts down: its purge leaves the first copy's folder.
    window.reset();
    QVERIFY(!QFileInfo::exists(secondFolder));
    QCOMPARE(filesIn(firstFolder).size(), m_pages.size());
    QVERIFY(QFileInfo::exists(WorkFolder::lockFilePath(firstFolder)));
    QCOMPARE(first->state(), QProcess::Running);

    // Once the first copy is gone, its folder is anybody's to purge.
    first->kill();
    QVERIFY(first->waitForFinished());
    PurgeWorkFolders(m_temp + "/");
    QTRY_COMPARE(workFolders(), QStringList());
}

void tst_RunningCopies::endedFromOutsideShutsDownCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void tst_RunningCopies::endedFromOutsideShutsDownCleanly()
{
    QFETCH(int, signalNumber);
    QProcess* copy = startCopy({m_cbz});
    QVERIFY(copy);
    QTRY_COMPARE_WITH_TIMEOUT(workFolders().size(), 1, 30000);
    const QString folder = m_temp + "/" + workFolders().first();
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(folder).size(), m_pages.size(), 30000);

    QCOMPARE(::kill(pid_t(copy->processId()), signalNumber), 0);
    QVERIFY(copy->waitForFinished(30000));
    QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
    QCOMPARE(copy->exitCode(), 0);
    // The comic was closed: no pages, no folder, no lock are left for a later purge.
    QCOMPARE(QDir(m_temp).entryList({"~rlq*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // The options were written on the way out.
    const QString home = m_temp + "/../home-" + QString::number(m_copies.size() - 1);
    QVERIFY(!QDir(home + "/.config").entryList({"*"}, QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

QTEST_MAIN(tst_RunningCopies)
#include "tst_RunningCopies.moc"
