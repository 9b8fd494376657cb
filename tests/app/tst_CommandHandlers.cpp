#include "app/CommandHandlers.h"
#include "app/CommandHost.h"
#include "app/CommandTable.h"
#include "app/UserMessages.h"
#include "engine/ImageEngine.h"
#include "archives/ArchiveExtraction.h"
#include "archives/CTKUnrar.h"
#include "loading/ComicState.h"
#include "reading/Reader.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

namespace {

// The handlers' only view of a window: records what they ask of it. Controls no test here
// needs are absent, so a handler that reached for one would crash the test.
class FakeHost : public CommandHost {
public:
    QWidget* dialogParent() override { return nullptr; }
    UserMessages& messages() override { return m_messages; }
    void showWarning(const QString& text) override { warnings << text; }
    const ComicState& comic() const override { return state; }
    bool isUnpacking() const override { return false; }
    void LoadArc(const QString& fname, bool) override { opened << fname; }
    bool hasPage() const override { return pageShown; }
    QString currentPageFile() const override { return pageShown ? QStringLiteral("page.png") : QString(); }
    // Done at once, as the window's decoder would do it later.
    void workOnShownPicture(WholePage::Work work) override
    {
        ++pictureUses;
        ImageEngine page = picture;
        work.onWorker(page);
        if (work.changesPage) {
            picture = page;
            ++changes;
        }
        if (work.done)
            work.done(page);
    }
    void ApplyZoom() override { ++zooms; }
    void redrawScaled() override {}
    int currentPage() const override { return page; }
    void goToPage(int index) override { wentTo << index; }
    CommandBar* mainBar() const override { return nullptr; }
    ViewMenu* viewMenu() const override { return nullptr; }
    QComboBox* intervalBox() const override { return nullptr; }
    QFrame* thumbFrame() const override { return nullptr; }
    void layoutClientArea() override {}
    Slideshow* slideshow() const override { return nullptr; }
    void SetFullScreen(bool en) override { fullScreen << en; }
    void FSMenuEn(bool) override {}
    Reader& reader() override { return m_reader; }
    bool turnPastTheEnd(Press) override { return false; }
    void showAgain() override { shown << currentPageFile(); }
    void openSiblingComic(int direction) override { siblings << direction; }
    void quit() override { ++quits; }
    SaveCommands::Ui saveUi(QSettings&) override { return {}; }

    ComicState state;
    bool pageShown = false;
    int page = -1;
    ImageEngine picture;
    int pictureUses = 0;
    int zooms = 0;
    int changes = 0;
    QStringList warnings;
    QStringList opened;
    QStringList shown;
    QList<int> wentTo;
    QList<int> siblings;
    int quits = 0;
    QList<bool> fullScreen;

private:
    // The reader's archive side is never reached: its pages are set, not opened.
    class NoExtractionUi : public ExtractionUi {
        QString askPassword(const QString&) override { return {}; }
        void showPlainMessage(const QString&) override {}
        void showWarning(const QString&) override {}
    };
    UserMessages m_messages{nullptr};
    CTKUnrar m_unrar;
    NoExtractionUi m_extractionUi;
    Reader m_reader{m_unrar, m_extractionUi};
};

PageList pagesOf(int count)
{
    PageList pages;
    pages.folder = QStringLiteral("/comic");
    for (int i = 1; i <= count; ++i)
        pages.files << QStringLiteral("%1.png").arg(i);
    return pages;
}

} // namespace

class tst_CommandHandlers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pageTurns_data();
    void pageTurns();
    void nothingWithoutAPage_data();
    void nothingWithoutAPage();
    void transformChangesThePictureAndRedraws();
    void slideshowNeedsTwoPages();
    void fullScreenBothWays();
    void quitClosesWithoutAComic();

private:
    QTemporaryDir m_dir;
};

void tst_CommandHandlers::initTestCase()
{
    initImageEngine("tst_CommandHandlers");
}

void tst_CommandHandlers::pageTurns_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("next from the first") << 0 << 5 << Command::Next << QList<int>{1};
    QTest::newRow("prev from the third") << 2 << 5 << Command::Prev << QList<int>{1};
    QTest::newRow("prev on the first stays") << 0 << 5 << Command::Prev << QList<int>{0};
    QTest::newRow("next on the last stays") << 4 << 5 << Command::Next << QList<int>{4};
    QTest::newRow("no pages") << -1 << 0 << Command::Next << QList<int>{};
}

void tst_CommandHandlers::pageTurns()
{
    QFETCH(int, current);
    QFETCH(int, count);
    QFETCH(Command, command);
    QFETCH(QList<int>, expected);
    FakeHost host;
    host.reader().setPages(pagesOf(count));
    if (current >= 0)
        host.reader().goToPage(current);
    QObject::connect(&host.reader(), &Reader::positionChanged,
                     [&host](const ReadingPosition& position) { host.wentTo << position.page; });
    CommandHandlers handlers(host);
    handlers.run(command);
    QCOMPARE(host.wentTo, expected);
}

void tst_CommandHandlers::nothingWithoutAPage_data()
{
    QTest::addColumn<Command>("command");
    for (const Command command : {Command::Copy, Command::SavePic, Command::Print, Command::RotateLeft,
                                  Command::RotateRight, Command::Rotate180, Command::FlipHorizontal,
                                  Command::FlipVertical})
        QTest::newRow(qPrintable(CommandTable::of(command).key)) << command;
}

void tst_CommandHandlers::nothingWithoutAPage()
{
    QFETCH(Command, command);
    FakeHost host;
    host.state.pages = pagesOf(3);
    host.page = 0;
    CommandHandlers handlers(host);
    handlers.run(command);
    QCOMPARE(host.pictureUses, 0);
    QCOMPARE(host.zooms, 0);
    QCOMPARE(host.warnings, QStringList());
}

void tst_CommandHandlers::transformChangesThePictureAndRedraws()
{
    const QString file = m_dir.filePath("wide.png");
    QImage wide(30, 20, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    QVERIFY(wide.save(file));
    FakeHost host;
    host.pageShown = true;
    host.picture.LoadFile(file);
    CommandHandlers handlers(host);
    handlers.run(Command::RotateLeft);
    QCOMPARE(host.picture.toQImage().size(), QSize(20, 30));
    QCOMPARE(host.changes, 1);
}

void tst_CommandHandlers::slideshowNeedsTwoPages()
{
    FakeHost host;
    host.state.pages = pagesOf(1);
    host.page = 0;
    CommandHandlers handlers(host);
    handlers.run(Command::SlideRun);
    QCOMPARE(host.warnings, QStringList{QStringLiteral("Для показа слайдшоу необходимо не менее 2-х страниц.")});
}

void tst_CommandHandlers::fullScreenBothWays()
{
    FakeHost host;
    CommandHandlers handlers(host);
    handlers.run(Command::FullScreen);
    handlers.run(Command::LeaveFullScreen);
    QCOMPARE(host.fullScreen, (QList<bool>{true, false}));
}

// Ctrl+Q works with or without a comic open.
void tst_CommandHandlers::quitClosesWithoutAComic()
{
    FakeHost host;
    CommandHandlers handlers(host);
    handlers.run(Command::Quit);
    QCOMPARE(host.quits, 1);
    QVERIFY(CommandTable::of(Command::Quit).availableWithoutComic);
}

QTEST_MAIN(tst_CommandHandlers)
#include "tst_CommandHandlers.moc"
