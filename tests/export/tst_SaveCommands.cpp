/*
 * Tests the save commands from the question to the written file, with the dialogs replaced by a
 * scripted Ui that answers at once and records what it was asked. askPicPage() returns a plan for
 * one page or nothing, while SaveComix() asks, checks and writes a whole comic, showing a real
 * progress window. The tests then look at the record, at the target and at what is left on the
 * disk. TMPDIR points into a folder of the test's own, so scratch entries left behind can be
 * found.
 */
#include "export/SaveCommands.h"

#include "engine/ImageEngine.h"
#include "export/PageSaver.h"
#include "support/ZipReading.h"

#include <QDir>
#include <QApplication>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace strivela;

class tst_SaveCommands : public QObject {
    Q_OBJECT

private:
    // Two folders: m_tmp becomes the temporary folder of the process and is searched for
    // leftovers, while m_dir holds the pages and the targets. Both are made before TMPDIR is
    // changed, so neither lies inside the other.
    QTemporaryDir m_tmp;
    QTemporaryDir m_dir;

    // What the user would have seen, in order. The callbacks keep a reference to it, so it must
    // outlive the Ui made from it.
    struct Recorded {
        QStringList titles;
        QStringList proposed;
        QList<QPair<QMessageBox::Icon, QString>> messages;
        int optionsShown = 0;
    };

    // A Ui that answers the file dialog with target and the options window with JPEG 80.
    SaveCommands::Ui scriptedUi(Recorded& seen, const QString& target, bool confirmOptions = true)
    {
        SaveCommands::Ui ui;
        // The target is captured by value and returned whatever is proposed; the title and the
        // proposed name are kept for the checks.
        ui.askTarget = [&seen, target](const QString& title, const QStringList&, const QString& proposed, const QString&) {
            seen.titles << title;
            seen.proposed << proposed;
            return target;
        };
        ui.askOptions = [&seen, confirmOptions](const CompressionSetup& setup) {
            ++seen.optionsShown;
            CompressionChoice choice;
            // Without confirmation the choice stays as constructed, which the commands take as a
            // cancelled window.
            if (confirmOptions) {
                choice.compressionFormat = setup.selected;
                choice.compressionValue = 80;
            }
            return choice;
        };
        ui.message = [&seen](QMessageBox::Icon icon, const QString& text) { seen.messages.append({ icon, text }); };
        return ui;
    }

    // Writes a small JPEG into m_dir and returns its path. The format is given explicitly, so it
    // does not depend on the name.
    QString makePage(const QString& name)
    {
        QImage image(120, 180, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = m_dir.filePath(name);
        image.save(path, "JPG");
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid() && m_dir.isValid());
        // Set before the engine starts and before any save, so that temporary folders asked for
        // afterwards are made in m_tmp.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        initImageEngine("tst_SaveCommands");
    }

    void noPageNoComicDoNothing()
    {
        Recorded seen;
        // Both calls are given a usable target, so only the missing page or comic can stop them,
        // and they must stop before the file dialog: no title is recorded.
        QVERIFY(!SaveCommands::askPicPage(QString(), scriptedUi(seen, m_dir.filePath(QStringLiteral("x.jpg")))));
        SaveCommands::SaveComix(nullptr, SaveCommands::Comic(), scriptedUi(seen, m_dir.filePath(QStringLiteral("x.cbz"))));
        QVERIFY(seen.titles.isEmpty());
        QVERIFY(seen.messages.isEmpty());
    }

    void unknownPictureFormat()
    {
        Recorded seen;
        const QString target = m_dir.filePath(QStringLiteral("page.jpeg"));
        // Page_07.JPG is never created; its name is enough for the proposal "page_07". The
        // extension "jpeg" is unknown, so the user gets the error before any options are asked for
        // and no plan comes back.
        const auto plan = SaveCommands::askPicPage(m_dir.filePath(QStringLiteral("Page_07.JPG")), scriptedUi(seen, target));
        QVERIFY(!plan);
        QCOMPARE(seen.titles, QStringList{ QStringLiteral("Сохранить изображение как...") });
        QCOMPARE(seen.proposed, QStringList{ QStringLiteral("page_07") });
        QCOMPARE(seen.optionsShown, 0);
        QCOMPARE(seen.messages.size(), 1);
        QCOMPARE(seen.messages.first().first, QMessageBox::Critical);
        QCOMPARE(seen.messages.first().second, QStringLiteral("Невозможно определить формат файла!"));
    }

    // A known name gives the plan the page is written by: the place, its format and the options.
    void knownPictureFormatIsPlanned()
    {
        Recorded seen;
        const QString target = m_dir.filePath(QStringLiteral("page.jpg"));
        const auto plan = SaveCommands::askPicPage(m_dir.filePath(QStringLiteral("Page_07.JPG")), scriptedUi(seen, target));
        QVERIFY(plan);
        // The plan carries the user's own path, the kind taken from its extension and the
        // confirmed options.
        QCOMPARE(plan->path, target);
        QCOMPARE(int(plan->kind), int(PageSaver::Kind::Jpeg));
        QCOMPARE(plan->choice.compressionValue, 80);
        QCOMPARE(seen.optionsShown, 1);
        QVERIFY(seen.messages.isEmpty());
    }

    // Compared ignoring letter case: the open comic is never written over.
    void openComicIsNotOverwritten()
    {
        Recorded seen;
        SaveCommands::Comic comic;
        // Neither Open.CBZ nor open.cbz exists on the disk, so the refusal can only come from
        // comparing the two paths.
        comic.sourcePath = m_dir.filePath(QStringLiteral("Open.CBZ"));
        comic.pageFiles << makePage(QStringLiteral("o1.jpg"));
        SaveCommands::SaveComix(nullptr, comic, scriptedUi(seen, m_dir.filePath(QStringLiteral("open.cbz"))));
        QCOMPARE(seen.proposed, QStringList{ QStringLiteral("open") });
        QCOMPARE(seen.optionsShown, 0);
        QCOMPARE(seen.messages.size(), 1);
        QCOMPARE(seen.messages.first().first, QMessageBox::Warning);
        // The message names the comic as it was opened, "Open.CBZ", not the target as it was
        // typed.
        QCOMPARE(seen.messages.first().second,
                 QStringLiteral("Файл '") + comic.sourcePath
                     + QStringLiteral("'\nв данный момент открыт в Strivela и не может быть перезаписан!\n"
                                      "Сохраните файл под другим именем."));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("open.cbz"))));
    }

    void missingArchiverIsToldBeforeAnyWork()
    {
        const QByteArray oldPath = qgetenv("PATH");
        // The search path now holds only the folder with the test pages, where there is no rar, so
        // the result does not depend on what the machine has installed.
        qputenv("PATH", QFile::encodeName(m_dir.path()));
        Recorded seen;
        SaveCommands::Comic comic;
        // The folder of the pages with a closing slash, which cannot equal the target and so does
        // not set off the check for the open comic.
        comic.sourcePath = m_dir.path() + QLatin1Char('/');
        comic.pageFiles << makePage(QStringLiteral("m1.jpg"));
        // A leading dash, a space and quotes: the name must come back unchanged in the message.
        const QString target = m_dir.filePath(QStringLiteral("-new \"5\".cbr"));
        SaveCommands::SaveComix(nullptr, comic, scriptedUi(seen, target));
        // Put back before the checks, because a failing QCOMPARE leaves the function at once and
        // later tests would run with the changed path.
        qputenv("PATH", oldPath);
        QCOMPARE(seen.optionsShown, 0);
        QCOMPARE(seen.messages.size(), 1);
        QCOMPARE(seen.messages.first().first, QMessageBox::Warning);
        QCOMPARE(seen.messages.first().second,
                 QStringLiteral("Для сохранения формата *.CBR или *.RAR в Вашей системе должна быть установлена программа rar.\nФайл ")
                     + target + QStringLiteral(" не создан."));
        QVERIFY(!QFile::exists(target));
        // The archiver is looked for first, so not even a scratch folder has been made.
        QVERIFY(QDir(m_tmp.path()).entryList({ QStringLiteral("~rlq*") }).isEmpty());
    }

    void cancelledOptionsWriteNothing()
    {
        Recorded seen;
        SaveCommands::Comic comic;
        comic.sourcePath = m_dir.path() + QLatin1Char('/');
        comic.pageFiles << makePage(QStringLiteral("c1.jpg"));
        const QString target = m_dir.filePath(QStringLiteral("cancelled.cbz"));
        // The last argument makes the options window answer as cancelled. That is the user's own
        // decision, so no message follows it.
        SaveCommands::SaveComix(nullptr, comic, scriptedUi(seen, target, false));
        QCOMPARE(seen.optionsShown, 1);
        QVERIFY(seen.messages.isEmpty());
        QVERIFY(!QFile::exists(target));
    }

    // The whole command: the comic written off the window's thread behind the progress window.
    void savesAComic()
    {
        Recorded seen;
        SaveCommands::Comic comic;
        comic.sourcePath = m_dir.path() + QLatin1Char('/');
        comic.pageFiles << makePage(QStringLiteral("s1.jpg")) << makePage(QStringLiteral("s2.jpg"));
        const QString target = m_dir.filePath(QStringLiteral("saved.cbz"));
        SaveCommands::SaveComix(nullptr, comic, scriptedUi(seen, target));
        QVERIFY(seen.messages.isEmpty());
        // Exactly these two entries, in the order in which the pages were given.
        QCOMPARE(fixtures::readArchive(target).names(), QStringList({ "s1.jpg", "s2.jpg" }));
    }

    // "Отмена" in the progress window stops the worker: no target and no scratch folder.
    void cancelFromTheProgressWindow()
    {
        Recorded seen;
        SaveCommands::Comic comic;
        comic.sourcePath = m_dir.path() + QLatin1Char('/');
        const QString page = makePage(QStringLiteral("many.jpg"));
        // One page listed 300 times gives the worker enough to do that it is still busy when the
        // button is pressed, without 300 files being made.
        for (int i = 0; i < 300; ++i)
            comic.pageFiles << page;
        const QString target = m_dir.filePath(QStringLiteral("cancelled-by-user.cbz"));
        bool found = false;
        // Runs once the progress window waits for the worker.
        QTimer::singleShot(0, this, [&found] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* progress = qobject_cast<QProgressDialog*>(widget)) {
                    // The label must name the number of pages. If no progress window is found the
                    // flag stays false and the test fails below, even if the rest looks right.
                    found = progress->labelText().contains(QStringLiteral("300"));
                    for (QPushButton* button : progress->findChildren<QPushButton*>())
                        if (button->text() == QStringLiteral("Отмена"))
                            button->click();
                }
            }
        });
        SaveCommands::SaveComix(nullptr, comic, scriptedUi(seen, target));
        QVERIFY(found);
        // A save the user stopped is not told as a failure.
        QVERIFY(seen.messages.isEmpty());
        QVERIFY(!QFile::exists(target));
        QVERIFY(QDir(m_tmp.path()).entryList({ QStringLiteral("~rlq*") }).isEmpty());
        // The archive is built under a hidden name beside its target, so the target's folder must
        // be searched too, hidden files included.
        QVERIFY(QDir(m_dir.path()).entryList({ QStringLiteral(".~strivela-*") }, QDir::Hidden | QDir::Files).isEmpty());
    }

    void failedPageIsReported()
    {
        Recorded seen;
        SaveCommands::Comic comic;
        comic.sourcePath = m_dir.path() + QLatin1Char('/');
        // The second page has no file behind it. One bad page fails the whole save, so no archive
        // holding only f1.jpg may remain.
        comic.pageFiles << makePage(QStringLiteral("f1.jpg")) << m_dir.filePath(QStringLiteral("gone.jpg"));
        const QString target = m_dir.filePath(QStringLiteral("failed.cbz"));
        SaveCommands::SaveComix(nullptr, comic, scriptedUi(seen, target));
        QCOMPARE(seen.messages.size(), 1);
        QCOMPARE(seen.messages.first().first, QMessageBox::Critical);
        QVERIFY(seen.messages.first().second.startsWith(QStringLiteral("Ошибка ")));
        // The full path is expected, so that the user can tell which page of the comic is at
        // fault.
        QVERIFY(seen.messages.first().second.contains(m_dir.filePath(QStringLiteral("gone.jpg"))));
        QVERIFY(!QFile::exists(target));
    }
};

// The progress window is a real widget, so this test needs a full QApplication.
QTEST_MAIN(tst_SaveCommands)
#include "tst_SaveCommands.moc"
