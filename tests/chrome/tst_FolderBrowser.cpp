/*
 * Checks the rule that decides whether a folder holds pictures, and the guard that ties this rule
 * to the confirm button of a QFileDialog. PictureFolderCheck is called directly on folders that
 * makeFolder creates on disk. The last case attaches FolderConfirmGuard to a dialog, then picks
 * folders by mouse and by typed path and watches the button follow. All folders lie under one
 * temporary root shared by the cases, so their names must not clash.
 */
#include "chrome/FolderConfirmGuard.h"
#include "chrome/PictureFolderCheck.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

class tst_FolderBrowser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderCheck_data();
    void folderCheck();
    void unreadableFolderFails();
    void emptyPatternChecksNothing();
    void confirmFollowsTheChosenFolder();

private:
    QString makeFolder(const QString& name, const QStringList& files, const QStringList& subfolders = {});
    QTemporaryDir m_root;
};

// Creates the folder with its files and empty subfolders and returns its path. mkpath also makes
// missing parents, so a name such as "browse/pictures" works. Every file holds just the byte "x",
// so a check that tried to decode the pictures would fail these tests.
QString tst_FolderBrowser::makeFolder(const QString& name, const QStringList& files, const QStringList& subfolders)
{
    const QString folder = m_root.filePath(name);
    QDir().mkpath(folder);
    for (const QString& sub : subfolders)
        QDir().mkpath(folder + "/" + sub);
    for (const QString& file : files) {
        QFile f(folder + "/" + file);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    return folder;
}

void tst_FolderBrowser::folderCheck_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("subfolders");
    QTest::addColumn<bool>("passes");
    QTest::newRow("empty") << QStringList() << QStringList() << false;
    QTest::newRow("only text files") << QStringList({"a.txt", "b.doc"}) << QStringList() << false;
    QTest::newRow("pictures") << QStringList({"1.jpg", "2.png"}) << QStringList() << true;
    QTest::newRow("one upper-case PNG") << QStringList({"PAGE.PNG"}) << QStringList() << true;
    // Each name is both the row's tag and its only file, so a failing extension is named in the
    // test output.
    for (const char* name : {"a.jpeg", "a.jpe", "a.gif", "a.bmp", "a.JpG"})
        QTest::newRow(name) << QStringList({name}) << QStringList() << true;
    QTest::newRow("pictures only in a subfolder") << QStringList() << QStringList({"inner"}) << false;
    // A directory whose name matches the pattern is not a picture.
    QTest::newRow("folder named like a picture") << QStringList() << QStringList({"cover.jpg"}) << false;
    QTest::newRow("picture among others") << QStringList({"notes.txt", "z.gif"}) << QStringList({"x"}) << true;
    // The extension has to end the name: "a.jpg.txt" contains ".jpg" but is a text file.
    QTest::newRow("extension only in the middle") << QStringList({"a.jpg.txt"}) << QStringList() << false;
}

void tst_FolderBrowser::folderCheck()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, subfolders);
    // Using the row's tag as the folder name gives each row a fresh folder, so tags must be unique
    // and valid as file names.
    const QString folder = makeFolder(QTest::currentDataTag(), files, subfolders);
    // A picture one level down does not count.
    for (const QString& sub : subfolders) {
        // Every subfolder gets a matching file, so the rows with subfolders would show a search
        // that goes deeper. For "picture among others" it is z.gif that makes the folder pass, not
        // x/deep.jpg.
        QFile f(folder + "/" + sub + "/deep.jpg");
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QTEST(PictureFolderCheck().passes(folder), "passes");
}

void tst_FolderBrowser::unreadableFolderFails()
{
    const QString folder = makeFolder("locked", {"1.jpg"});
    const QString gone = makeFolder("gone", {"1.jpg"});
    // Passing first shows that the later refusal comes from the removal and not from the folder's
    // content.
    QVERIFY(PictureFolderCheck().passes(gone));
    QVERIFY(QDir(gone).removeRecursively());
    QVERIFY(!PictureFolderCheck().passes(gone));
    QVERIFY(!PictureFolderCheck().passes(QString()));

    // Takes away the rights to list and enter the folder, leaving 1.jpg in place.
    QFile::setPermissions(folder, QFileDevice::WriteOwner);
    // Some accounts, such as root, can list the folder regardless of its permissions. This probe
    // finds that out, and the case is then skipped, as the refusal can't be produced.
    const bool stillListed = !QDir(folder).entryList(QDir::Files).isEmpty();
    // The result is stored and verified only after the rights are restored. A failing QVERIFY here
    // would return early and leave a locked folder that the temporary root might be unable to
    // delete.
    const bool passes = PictureFolderCheck().passes(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (stillListed)
        QSKIP("Running with rights that read any folder");
    QVERIFY(!passes);
}

void tst_FolderBrowser::emptyPatternChecksNothing()
{
    const QString empty = makeFolder("nothing", {});
    QVERIFY(!PictureFolderCheck().passes(empty));
    QVERIFY(PictureFolderCheck().checks());
    // The braces matter: with QString() in parentheses this line would declare a function instead
    // of an object.
    const PictureFolderCheck none(QString{});
    QVERIFY(!none.checks());
    // The same folder is refused by the default check above, so passing here comes from the
    // pattern alone.
    QVERIFY(none.passes(empty));
    // A custom pattern ignores letter case as well: "*.txt" accepts a.TXT.
    QVERIFY(PictureFolderCheck("*.txt").passes(makeFolder("texts", {"a.TXT"})));
}

void tst_FolderBrowser::confirmFollowsTheChosenFolder()
{
    const QString pictures = makeFolder("browse/pictures", {"1.jpg"});
    const QString empty = makeFolder("browse/empty", {});
    QFileDialog dialog;
    // The native dialog has no Qt child widgets, and the findChild calls below need them.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setViewMode(QFileDialog::List);
    dialog.setDirectory(m_root.filePath("browse"));
    FolderConfirmGuard::attach(dialog, PictureFolderCheck());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // "buttonBox", like "listView" and "fileNameEdit" below, is an object name inside Qt's own
    // dialog, so these lookups depend on Qt's implementation.
    QPushButton* confirm = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
    QVERIFY(confirm);
    // The folder the dialog would return on a confirm.
    const auto chosen = [&dialog] { return QDir(dialog.selectedFiles().value(0)); };
    // The folder it starts in holds only folders.
    QTRY_VERIFY(!confirm->isEnabled());

    // Clicked in the folder list, as the user picks a folder.
    auto* view = dialog.findChild<QListView*>("listView");
    QVERIFY(view);
    // The file system model fills in the background, so the test waits until both folders,
    // pictures and empty, are listed before it looks for rows.
    QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
    // Finds the row by its displayed name and clicks the centre of its rectangle. The event goes
    // to the viewport because visualRect is in viewport coordinates.
    const auto click = [view](const QString& name) {
        for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r) {
            const QModelIndex index = view->model()->index(r, 0, view->rootIndex());
            if (index.data().toString() == name)
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        }
    };
    click("pictures");
    QTRY_COMPARE(chosen(), QDir(pictures));
    QTRY_VERIFY(confirm->isEnabled());

    click("empty");
    QTRY_COMPARE(chosen(), QDir(empty));
    QTRY_VERIFY(!confirm->isEnabled());

    // A typed path counts as the choice; Enter does not confirm a folder that fails.
    auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit);
    dialog.activateWindow();
    // Keyboard focus needs an active window, so typing waits for it.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, pictures);
    QTRY_COMPARE(chosen(), QDir(pictures));
    QTRY_VERIFY(confirm->isEnabled());
    edit->clear();
    QTest::keyClicks(edit, m_root.filePath("browse/missing"));
    QTRY_VERIFY(!confirm->isEnabled());
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // Rejected is also the result a dialog starts with, so this only shows that Enter did not
    // accept; the visibility check above shows that it did not close either.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // Enter confirms a folder that passes, and the dialog returns it.
    edit->clear();
    QTest::keyClicks(edit, pictures);
    QTRY_VERIFY(confirm->isEnabled());
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The choice can still be read after the dialog has closed, as a caller of the dialog would
    // do.
    QCOMPARE(chosen(), QDir(pictures));
}

QTEST_MAIN(tst_FolderBrowser)
#include "tst_FolderBrowser.moc"
