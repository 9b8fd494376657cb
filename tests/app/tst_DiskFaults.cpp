// The window when the file system fails under it: the disk filling up while an archive is
// unpacked or a comic is saved, a read error inside a member, the work folder or the whole
// temporary folder removed while a comic is open. The faults come from the preloaded fault
// library (support/FaultShim.cpp).
#include "support/ArchiveFixtures.h"
#include "support/FaultControl.h"
#include "support/WindowFixture.h"
#include "app/MainWindow.h"
#include "engine/ImageEngine.h"
#include "export/SaveCommands.h"
#include "view/PageView.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace strivela;

namespace {

// A JPEG of noise: it does not shrink in a ZIP, so its bytes are the bytes unpacked.
QByteArray noisyJpeg(int w, int h, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", 95);
    return bytes;
}

const QString diskFull = QStringLiteral("Диск переполнен: распаковка архива остановлена.");
const QString cannotCreate = QStringLiteral("Не удалось создать файл в рабочей папке.");
const QString noPages = fixtures::noPagesMessage;

} // namespace

class tst_DiskFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void diskFillsWhileUnpacking_data();
    void diskFillsWhileUnpacking();
    void readFailsInsideMember();
    void diskFillsWhileSavingComic_data();
    void diskFillsWhileSavingComic();
    void diskFillsWhileSavingPage();
    void folderRemovedWhileOpen_data();
    void folderRemovedWhileOpen();

private:
    QStringList workFolders() const;
    // Files in folder that are not exactly one of the comic's pages: partial pages.
    QStringList damagedFiles(const QString& folder) const;
    SaveCommands::Ui saveUi(const QString& target);

    fixtures::FaultControl m_faults;
    QTemporaryDir m_root;
    QString m_temp;
    QString m_data;
    QString m_cbz;
    QList<fixtures::ZipMember> m_pages;
    fixtures::WindowFixture m_fixture;
    MainWindow* m_window = nullptr;
};

void tst_DiskFaults::initTestCase()
{
    QVERIFY2(m_faults.isLoaded(), "the fault library is not preloaded: run through ctest, which sets LD_PRELOAD");
    // The fault library matches the paths the kernel gives back: no links in them.
    const QString root = QFileInfo(m_root.path()).canonicalFilePath();
    m_data = root + "/data";
    QVERIFY(QDir().mkpath(m_data));
    // Each case sets its own temporary folder.
    fixtures::WindowFixture::setUpProcess("tst_DiskFaults", root + "/config", root);
    for (int i = 1; i <= 3; ++i)
        m_pages << fixtures::file(QString("p%1.jpg").arg(i).toUtf8(), noisyJpeg(160, 200, quint32(i)));
    m_cbz = m_data + "/noise.cbz";
    QCOMPARE(fixtures::writeZip(m_cbz, m_pages), QString());
}

void tst_DiskFaults::init()
{
    // Each case its own temporary folder: one case removes it.
    m_temp = QFileInfo(m_root.path()).canonicalFilePath() + "/temp-" + QTest::currentTestFunction() + "-"
        + QTest::currentDataTag();
    m_temp.replace(' ', '_');
    QVERIFY(QDir().mkpath(m_temp));
    qputenv("TMPDIR", QFile::encodeName(m_temp));
    m_faults.reset();
    m_window = m_fixture.openWindow(QSize(800, 600));
}

void tst_DiskFaults::cleanup()
{
    m_faults.reset();
    m_fixture.closeWindow();
    m_window = nullptr;
    // Whatever the case did, the window's shutdown leaves no work folder.
    QTRY_COMPARE(workFolders(), QStringList());
}

QStringList tst_DiskFaults::workFolders() const
{
    return QDir(m_temp).entryList({"~rlq*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

QStringList tst_DiskFaults::damagedFiles(const QString& folder) const
{
    QStringList damaged;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder + "/" + name);
        const bool opened = file.open(QIODevice::ReadOnly);
        const QByteArray bytes = opened ? file.readAll() : QByteArray();
        const auto same = std::find_if(m_pages.cbegin(), m_pages.cend(), [&](const fixtures::ZipMember& m) {
            return m.name == name.toUtf8() && m.data == bytes;
        });
        if (same == m_pages.cend())
            damaged << name;
    }
    return damaged;
}

void tst_DiskFaults::diskFillsWhileUnpacking_data()
{
    QTest::addColumn<int>("completePages");
    QTest::newRow("at the first page") << 0;
    QTest::newRow("inside the second page") << 1;
    QTest::newRow("inside the last page") << 2;
}

void tst_DiskFaults::diskFillsWhileUnpacking()
{
    QFETCH(int, completePages);
    qint64 room = m_pages.at(completePages).data.size() / 2;
    for (int i = 0; i < completePages; ++i)
        room += m_pages.at(i).data.size();
    m_faults.failWrites(m_temp + "/~rlq", room);

    m_window->LoadArc(m_cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    QVERIFY(m_faults.failures() > 0);
    QVERIFY2(!m_fixture.messages.isEmpty() && m_fixture.messages.first().startsWith(diskFull), qPrintable(m_fixture.messages.join(" | ")));
    QVERIFY(m_fixture.messages.first().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    if (completePages == 0) {
        // Not one page could be written: nothing to show, and the comic is closed again.
        QCOMPARE(m_fixture.messages.size(), 2);
        QCOMPARE(m_fixture.messages.last(), noPages);
        QVERIFY(!m_window->comic().isOpen());
        QTRY_COMPARE(workFolders(), QStringList());
        return;
    }
    QCOMPARE(m_fixture.messages.size(), 1);
    const QString folder = m_window->comic().workFolderPath();
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), completePages);
    QCOMPARE(damagedFiles(folder), QStringList());
    QTRY_VERIFY(m_window->pageView()->hasPage());
    // A page that was never written is not offered as shown.
    QVERIFY(!m_window->comic().isPageReady(completePages));
    m_window->CloseComix();
    QTRY_COMPARE(workFolders(), QStringList());
}

void tst_DiskFaults::readFailsInsideMember()
{
    // A bad spot inside the second page's data: the listing at the archive's end reads well.
    QFile cbz(m_cbz);
    QVERIFY(cbz.open(QIODevice::ReadOnly));
    const qint64 secondPage = cbz.readAll().indexOf("p2.jpg");
    QVERIFY(secondPage > 0);
    m_faults.failReads(m_cbz, secondPage + 2000, secondPage + 2100);
    m_window->LoadArc(m_cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    QVERIFY(m_faults.failures() > 0);
    QVERIFY2(!m_fixture.messages.isEmpty(), "a read error went unreported");
    QVERIFY2(m_window->comic().isOpen(), qPrintable(m_fixture.messages.join(" | ")));
    QVERIFY2(m_fixture.messages.first().contains(QStringLiteral("повреждён")), qPrintable(m_fixture.messages.join(" | ")));
    const QString folder = m_window->comic().workFolderPath();
    QCOMPARE(damagedFiles(folder), QStringList());
    const int written = QDir(folder).entryList(QDir::Files).size();
    QVERIFY(written >= 1);
    QVERIFY(written < m_pages.size());
    m_window->CloseComix();
    QTRY_COMPARE(workFolders(), QStringList());
}

SaveCommands::Ui tst_DiskFaults::saveUi(const QString& target)
{
    SaveCommands::Ui ui;
    ui.askTarget = [target](const QString&, const QStringList&, const QString&, const QString&) { return target; };
    ui.askOptions = [](const CompressionSetup& setup) {
        CompressionChoice choice;
        choice.compressionFormat = setup.selected;
        choice.compressionValue = 90;
        return choice;
    };
    ui.message = [this](QMessageBox::Icon, const QString& text) { m_fixture.messages << text; };
    return ui;
}

void tst_DiskFaults::diskFillsWhileSavingComic_data()
{
    QTest::addColumn<bool>("besideTarget");
    QTest::newRow("while the pages are encoded") << false;
    QTest::newRow("while the archive is written") << true;
}

void tst_DiskFaults::diskFillsWhileSavingComic()
{
    QFETCH(bool, besideTarget);
    m_window->LoadArc(m_cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    QVERIFY(m_fixture.messages.isEmpty());
    const QString targetFolder = m_temp + "/saved";
    QVERIFY(QDir().mkpath(targetFolder));
    const QString target = targetFolder + "/copy.cbz";
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the earlier copy");
    old.close();

    SaveCommands::Comic comic;
    comic.sourcePath = m_cbz;
    for (int i = 0; i < m_window->comic().pages.count(); ++i)
        comic.pageFiles << m_window->comic().pageFile(i);
    // Room for about one page and a half either way.
    m_faults.failWrites(besideTarget ? targetFolder + "/" : m_temp + "/~rlq", m_pages.at(0).data.size() * 3 / 2);
    SaveCommands::SaveComix(m_window, comic, saveUi(target));
    QVERIFY(m_faults.failures() > 0);
    m_faults.reset();

    QCOMPARE(m_fixture.messages.size(), 1);
    // Beside the target the reader is told in words which folder is full; the pages are
    // encoded in the work folder by the image library, whose text names the system's reason.
    const QString reason = besideTarget
        ? QStringLiteral("Не удалось записать архив в папку %1: на диске не осталось свободного места.").arg(targetFolder)
        : QString::fromLocal8Bit(std::strerror(ENOSPC));
    QVERIFY2(m_fixture.messages.first().contains(reason), qPrintable(m_fixture.messages.first()));
    // The earlier file is as it was, and nothing half-written is left beside it.
    QCOMPARE(QDir(targetFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"copy.cbz"});
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the earlier copy"));
    // The save's scratch folder is gone; the comic's own work folder is untouched.
    QTRY_COMPARE(workFolders(), QStringList{QFileInfo(m_window->comic().workFolderPath()).fileName()});
    QCOMPARE(damagedFiles(m_window->comic().workFolderPath()), QStringList());
}

void tst_DiskFaults::diskFillsWhileSavingPage()
{
    m_window->LoadArc(m_cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(m_window->pageView()->hasPage());
    const QString targetFolder = m_temp + "/saved";
    QVERIFY(QDir().mkpath(targetFolder));
    const QString target = targetFolder + "/page.jpg";
    m_faults.failWrites(targetFolder + "/", 1000);
    // Written on a worker; the failure comes back as the command's message.
    m_window->setSaveUi(saveUi(target));
    m_fixture.messages.clear();
    m_window->dispatch(Command::SavePic);
    QTRY_VERIFY(!m_fixture.messages.isEmpty());
    const QString message = m_fixture.messages.join(" | ");
    QCOMPARE(message, QStringLiteral("Ошибка 28:\nНе удалось записать файл 'page.jpg' в папку %1: на диске не осталось "
                                     "свободного места.")
                          .arg(targetFolder));
    QVERIFY(m_faults.failures() > 0);
    QCOMPARE(QDir(targetFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void tst_DiskFaults::folderRemovedWhileOpen_data()
{
    QTest::addColumn<bool>("whileUnpacking");
    QTest::addColumn<bool>("wholeTemporaryFolder");
    QTest::newRow("work folder, unpacked") << false << false;
    QTest::newRow("temporary folder, unpacked") << false << true;
    // Right after the listing the worker holds at most the first page: the rest is refused.
    QTest::newRow("work folder, while unpacking") << true << false;
}

void tst_DiskFaults::folderRemovedWhileOpen()
{
    QFETCH(bool, whileUnpacking);
    QFETCH(bool, wholeTemporaryFolder);
    // While unpacking: the folder goes as soon as the pages are listed, before the worker
    // gets further than the first page.
    QMetaObject::Connection removal;
    if (whileUnpacking)
        removal = connect(&m_window->reader(), &Reader::listed, this, [this] {
            // An empty path would be the current folder.
            if (const QString folder = m_window->comic().workFolderPath(); !folder.isEmpty())
                QDir(folder).removeRecursively();
        });
    m_window->LoadArc(m_cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    disconnect(removal);
    if (!whileUnpacking) {
        QTRY_VERIFY(!m_window->isUnpacking());
        QTRY_VERIFY(m_window->pageView()->hasPage());
    }
    // A comic that could not unpack a page may have closed already, its work folder gone with
    // it and its path empty, which would name the current folder.
    const QString folder = m_window->comic().workFolderPath();
    const QString doomed = wholeTemporaryFolder ? m_temp : folder;
    // A member written meanwhile can make one attempt fail with the folder not yet empty.
    if (!doomed.isEmpty())
        QTRY_VERIFY(QDir(doomed).removeRecursively());
    QTRY_VERIFY(!m_window->isUnpacking());
    if (whileUnpacking) {
        // The first page, if it was written before, may also say that it cannot be drawn.
        const bool told = std::any_of(m_fixture.messages.cbegin(), m_fixture.messages.cend(),
                                      [](const QString& text) { return text.startsWith(cannotCreate); });
        QVERIFY2(told, qPrintable(m_fixture.messages.join(" | ")));
    } else {
        // Turning to a page whose file is gone shows its broken mark, as for any page that
        // cannot be read, with no box to dismiss.
        m_window->pageBox()->setCurrentIndex(m_pages.size() - 1);
        QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));
        QVERIFY(m_window->pageView()->isBroken());
    }
    m_window->CloseComix();
    QVERIFY(!m_window->comic().isOpen());
    // Nothing brought the folder back.
    QVERIFY(folder.isEmpty() || !QFileInfo::exists(folder));

    m_fixture.messages.clear();
    m_window->LoadArc(m_cbz, false);
    QTRY_VERIFY(!m_window->reader().isListing());
    QTRY_VERIFY(!m_window->isUnpacking());
    if (wholeTemporaryFolder) {
        QVERIFY(!m_window->comic().isOpen());
        QVERIFY(!m_fixture.messages.isEmpty());
        QVERIFY2(m_fixture.messages.first().startsWith(QStringLiteral("Ошибка ") + QString::number(ENOENT)),
                 qPrintable(m_fixture.messages.join(" | ")));
        QVERIFY(!QFileInfo::exists(m_temp));
        QVERIFY(QDir().mkpath(m_temp));
    } else {
        QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));
        QTRY_VERIFY(m_window->pageView()->hasPage());
    }
}

QTEST_MAIN(tst_DiskFaults)
#include "tst_DiskFaults.moc"
