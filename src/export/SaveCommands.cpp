/*
 * Carries the save commands from the user's first question to the last message. Each command asks
 * for a target name, derives the kind from it, then asks for the options, and gives up quietly
 * when the user cancels. A page save stops at a finished plan for the caller to write, whereas a
 * comic save also runs the work on a worker thread and reports how it ended. Questions and
 * messages go through the Ui callbacks, so the order of steps does not depend on real dialogs.
 */
#include "export/SaveCommands.h"

#include "export/CompressionWindow.h"
#include "export/PageSaver.h"
#include "export/RarRunner.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QPointer>
#include <QProgressDialog>
#include <QtConcurrent>

#include <atomic>

namespace strivela {

namespace {

// Needs at least one filter, since the first is preselected. An empty result means the user
// cancelled.
QString askTargetWithDialog(QWidget* parent, const QString& title, const QStringList& filters,
                            const QString& proposed, const QString& defaultSuffix)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(proposed);
    // The default extension follows the chosen filter, as the platform's dialogs do.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        // Takes the text after the last "*." and drops the closing bracket: "Изображение PNG
        // (*.png)" leaves "png)", then "png". The dialog adds this suffix only to a name typed
        // without one.
        const int star = filter.lastIndexOf(QStringLiteral("*."));
        if (star >= 0)
            dialog.setDefaultSuffix(filter.mid(star + 2).chopped(1));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString openComicWarning(const QString& sourcePath)
{
    return QStringLiteral("Файл '") + sourcePath + QStringLiteral("'\nв данный момент открыт в Strivela и не может быть перезаписан!\nСохраните файл под другим именем.");
}

QString missingRarMessage(const QString& path)
{
    return QStringLiteral("Для сохранения формата *.CBR или *.RAR в Вашей системе должна быть установлена программа rar.\nФайл ")
        + path + QStringLiteral(" не создан.");
}

QString archiveFailedMessage(const QString& lastAdded)
{
    return QStringLiteral("Ошибка при добавлении файла в архив.\n(") + lastAdded + QLatin1Char(')');
}

// The comic saved off the window's thread behind a progress window; the result.
ComicSaver::Result saveWithProgress(QWidget* parent, const ComicSaver::Job& job)
{
    // Also the progress window's maximum, so the bar counts finished pages.
    const int total = job.sources.size();
    QProgressDialog progress(QStringLiteral("Сохранение: страница 0 из %1").arg(total), QStringLiteral("Отмена"), 0,
                             total, parent);
    progress.setWindowTitle(QStringLiteral("Halvik Strivela"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // By default the window resets and hides once its value reaches the maximum. The worker may
    // still be busy after the last page, so both automatic steps are off and the window stays
    // until this function returns.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);

    // The worker reads the flag; the window's thread only sets it.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [cancelled] { *cancelled = true; });
    // A queued update can run after the progress window is gone; the pointer is then null and the
    // update does nothing.
    QPointer<QProgressDialog> shown(&progress);
    // Runs on the worker, which may not touch widgets, so the drawing is queued to the application
    // object's thread. The worker does not wait for it and gets the cancel flag back at once; true
    // tells it to stop.
    auto report = [cancelled, shown](int done, int count) {
        QMetaObject::invokeMethod(qApp, [shown, done, count] {
            // A line of progress that cannot be drawn is left as it was.
            runCaught([&] {
                if (shown) {
                    shown->setValue(done);
                    shown->setLabelText(QStringLiteral("Сохранение: страница %1 из %2").arg(done).arg(count));
                }
            }, [](const Error&) {});
        }, Qt::QueuedConnection);
        return cancelled->load();
    };

    QFutureWatcher<ComicSaver::Result> watcher;
    QEventLoop loop;
    // Connected before the future is set, so that the end of even a very short job is not missed.
    QObject::connect(&watcher, &QFutureWatcher<ComicSaver::Result>::finished, &loop, &QEventLoop::quit);
    // The worker gets its own copies of job and report and shares no local variable of this
    // function by reference.
    watcher.setFuture(QtConcurrent::run([job, report] { return ComicSaver::SaveArc(job, report); }));
    if (!watcher.isFinished())
        loop.exec();
    return watcher.result();
}

} // namespace

// The callbacks keep the parent pointer and a reference to the settings, so both must live as long
// as the returned Ui is used.
SaveCommands::Ui SaveCommands::standardUi(QWidget* parent, QSettings& settings, const QString& keyPrefix,
                                          std::function<void(QMessageBox::Icon, const QString&)> message)
{
    Ui ui;
    ui.askTarget = [parent](const QString& title, const QStringList& filters, const QString& proposed,
                            const QString& suffix) { return askTargetWithDialog(parent, title, filters, proposed, suffix); };
    ui.askOptions = [parent, &settings, keyPrefix](const CompressionSetup& setup) {
        return CompressionWindow::ask(parent, settings, keyPrefix, setup);
    };
    ui.message = std::move(message);
    return ui;
}

// Writes nothing itself: the plan it returns is meant for PageSaver::write. No plan comes back
// when no page is open, the user cancels or the extension is unknown, and only the last of these
// shows a message.
std::optional<PageSaver::Plan> SaveCommands::askPicPage(const QString& currentPageFile, const Ui& ui)
{
    if (currentPageFile.isEmpty())
        return std::nullopt;
    // The suffix "jpg" belongs to the first filter, which is the one selected when the dialog
    // opens.
    const QString path = ui.askTarget(QStringLiteral("Сохранить изображение как..."), PageSaver::dialogFilters(),
                                      PageSaver::proposedName(currentPageFile), QStringLiteral("jpg"));
    if (path.isEmpty())
        return std::nullopt;
    PageSaver::Plan plan;
    const PageSaver::Outcome outcome = PageSaver::plan(path, ui.askOptions, plan);
    if (outcome == PageSaver::Outcome::UnknownFormat)
        ui.message(QMessageBox::Critical, QStringLiteral("Невозможно определить формат файла!"));
    if (outcome != PageSaver::Outcome::Saved)
        return std::nullopt;
    return plan;
}

// Returns only after the save has ended, with the comic's data copied into the job before the
// worker starts.
void SaveCommands::SaveComix(QWidget* parent, const Comic& comic, const Ui& ui)
{
    if (comic.sourcePath.isEmpty())
        return;
    const QString path = ui.askTarget(QStringLiteral("Сохранить комикс / диафильм как..."), ComicSaver::dialogFilters(),
                                      ComicSaver::proposedName(comic.sourcePath), QStringLiteral("cbz"));
    if (path.isEmpty())
        return;
    // Ignores case, so "/a/Book.cbz" and "/a/book.CBZ" count as the same file. The test comes
    // before anything is written because the open comic's own archive must not be replaced.
    if (path.compare(comic.sourcePath, Qt::CaseInsensitive) == 0) {
        ui.message(QMessageBox::Warning, openComicWarning(comic.sourcePath));
        return;
    }
    const ComicSaver::Kind kind = ComicSaver::kindOf(path);
    if (kind == ComicSaver::Kind::None)
        return;

    ComicSaver::Job job;
    job.sources = comic.pageFiles;
    job.numberedNames = comic.isExtendedFormat;
    job.correctColours = comic.correctColours;
    job.target = path;
    job.comicInfo = comic.comicInfo;
    // Told before the options and the pages, so that no work is spent on a save that cannot end.
    if (kind == ComicSaver::Kind::Rar) {
        job.rarProgram = RarRunner::findProgram();
        if (job.rarProgram.isEmpty()) {
            ui.message(QMessageBox::Warning, missingRarMessage(path));
            return;
        }
    }
    // The window offers what suits the kind of archive. A value of 0 means it was cancelled, and
    // the save ends before a worker is started.
    job.choice = ui.askOptions(ComicSaver::setupFor(kind));
    if (!job.choice.confirmed())
        return;

    const ComicSaver::Result result = saveWithProgress(parent, job);
    switch (result.status) {
    case ComicSaver::Status::Saved:
    // A cancel was the user's own wish, so it ends as silently as a success.
    case ComicSaver::Status::Cancelled:
        break;
    // The program was found before the options were asked for, yet the worker can still report it
    // missing, and the user then sees the same text.
    case ComicSaver::Status::RarMissing:
        ui.message(QMessageBox::Warning, missingRarMessage(path));
        break;
    case ComicSaver::Status::ArchiveFailed:
        // Names the last file handed to the writer in brackets, then gives the reason on a line of
        // its own.
        ui.message(QMessageBox::Critical, archiveFailedMessage(result.lastAdded) + QLatin1Char('\n')
                                              + result.error.description);
        break;
    case ComicSaver::Status::Failed:
        ui.message(QMessageBox::Critical, errorMessage(result.error, QStringLiteral(":")));
        break;
    }
}

} // namespace strivela
