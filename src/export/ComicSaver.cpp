/*
 * Turns a list of page sources into a comic archive. SaveArc wraps write(), which encodes the
 * pages one after another into a staging folder, collects the paths of the results, adds the comic
 * info if there is any, and passes the list to the rar program or to cZip according to the
 * target's kind. The archive is built at a temporary path and committed as the last step. The
 * progress callback doubles as the cancel switch: a true answer ends the job as Cancelled, during
 * encoding as well as archiving.
 */
#include "export/ComicSaver.h"

#include "engine/ImageEngine.h"
#include "export/RarRunner.h"
#include "export/StagingFolder.h"
#include "export/TemporaryTarget.h"
#include "export/cZip.h"
#include "common/ComicKind.h"
#include "common/PathHelpers.h"
#include "loading/ComicInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <memory>

namespace strivela {

namespace {

constexpr int kThumbWidth = 76;
constexpr int kThumbHeight = 120;
constexpr int kThumbQuality = 50;

void loadPage(ImageEngine& engine, const QString& source, bool correct)
{
    engine.LoadFile(source);
    engine.NormalizeColorDepth();
    if (correct)
        engine.AutoCorrectColors();
}

// A page written as the archive's JPEG or PNG; the file's path.
QString encodePage(const QString& source, const QString& member, const ComicSaver::Job& job,
                   const StagingFolder& staging)
{
    ImageEngine page;
    loadPage(page, source, job.correctColours);
    const bool png = job.choice.compressionFormat == CompressionFormat::Png;
    const QString path = staging.file(member + (png ? QStringLiteral(".png") : QStringLiteral(".jpg")));
    page.SaveFile(path, png ? EncodeOptions::png(job.choice.compressionValue)
                            : EncodeOptions::jpeg(job.choice.compressionValue));
    return path;
}

// The full picture and its thumbnail of page k; thumbnails are never corrected.
QStringList encodeExtendedPage(const QString& source, int k, const ComicSaver::Job& job,
                               const StagingFolder& staging)
{
    ImageEngine full;
    loadPage(full, source, job.correctColours);
    const QString fullPath = staging.file(ComicSaver::fullPictureName(k));
    full.SaveFile(fullPath, EncodeOptions::jpeg(job.choice.compressionValue));
    // Lets go of the full picture before the thumbnail is read, so the engine does not hold it
    // through the second decoding.
    full.clear();

    ImageEngine thumb;
    thumb.LoadThumbnail(source, kThumbWidth, kThumbHeight);
    thumb.NormalizeColorDepth();
    const QString thumbPath = staging.file(ComicSaver::thumbnailName(k));
    thumb.SaveFile(thumbPath, EncodeOptions::jpeg(kThumbQuality));
    return { fullPath, thumbPath };
}

QString writeComicInfo(const QByteArray& xml, const StagingFolder& staging)
{
    const QString path = staging.file(ComicInfo::fileName());
    QFile file(path);
    // QFile buffers its writes, so without the flush a full disk could go unnoticed here; a short
    // write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.flush())
        throw Error(EIO, QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
    return path;
}

ComicSaver::Result withStatus(ComicSaver::Status status)
{
    ComicSaver::Result result;
    result.status = status;
    return result;
}

} // namespace

ComicSaver::Kind ComicSaver::kindOf(const QString& path)
{
    switch (comicKindOf(path)) {
    case ComicKind::Zip:
        return Kind::Zip;
    case ComicKind::Extended:
        return Kind::Extended;
    case ComicKind::Rar:
        return Kind::Rar;
    default:
        return Kind::None;
    }
}

CompressionSetup ComicSaver::setupFor(Kind kind)
{
    CompressionSetup setup;
    setup.selected = CompressionFormat::Jpeg;
    // encodeExtendedPage writes JPEG whatever format was chosen, so PNG is not offered for that
    // kind.
    setup.pngEnabled = kind != Kind::Extended;
    setup.tiffEnabled = false;
    setup.passwordButton = true;
    return setup;
}

QString ComicSaver::proposedName(const QString& sourcePath)
{
    QString path = sourcePath;
    if (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    // A folder's name is kept whole, since a dot in it starts no extension: a folder "Vol.1"
    // proposes "Vol.1", while a file "Vol.1.cbz" loses its ending. The trailing slash goes first
    // so that the last part of the path is the name.
    if (FolderExists(path))
        return GetName(path);
    const QString name = GetName(path);
    return name.contains(QLatin1Char('.')) ? StripExtension(name) : name;
}

QStringList ComicSaver::dialogFilters()
{
    return { QStringLiteral("Комикс/диафильм CBZ (*.cbz)"), QStringLiteral("Расширенный формат Strivela (*.mvok)"),
             QStringLiteral("Комикс/диафильм CBR (*.cbr)"), QStringLiteral("Архив ZIP (*.zip)"),
             QStringLiteral("Архив RAR (*.rar)") };
}

QStringList ComicSaver::memberNames(const QStringList& sources, bool numbered)
{
    QStringList names;
    QSet<QString> taken;
    for (int i = 0; i < sources.size(); ++i) {
        const QString base = numbered ? ZeroPad(i + 1, 5) : StripExtension(GetName(sources.at(i)));
        // Page.JPG and page.png would both become page: the later one gets its own name.
        QString name = base;
        // Sources page.jpg, page.png and page.gif give page, page_2 and page_3. Made-up names are
        // recorded as taken too, so a later page_2.jpg becomes page_2_2. The result has one name
        // per source in the same order, which write() relies on when it indexes both lists with i.
        for (int n = 2; taken.contains(name); ++n)
            name = base + QLatin1Char('_') + QString::number(n);
        taken.insert(name);
        names << name;
    }
    return names;
}

QString ComicSaver::fullPictureName(int k)
{
    // k counts from 1, so the first page is 00001.fullpic.jpg; the shared number ties it to its
    // thumbnail, 00001.thumb.jpg.
    return ZeroPad(k, 5) + QStringLiteral(".fullpic.jpg");
}

QString ComicSaver::thumbnailName(int k)
{
    return ZeroPad(k, 5) + QStringLiteral(".thumb.jpg");
}

ComicSaver::Result ComicSaver::SaveArc(const Job& job, const Progress& progress)
{
    // Failed is set beforehand, so when write() throws, the result already has its status and only
    // the error is filled in.
    Result result = withStatus(Status::Failed);
    runCaught([&] { result = write(job, progress); }, [&result](const Error& e) { result.error = e; });
    return result;
}

ComicSaver::Result ComicSaver::write(const Job& job, const Progress& progress)
{
    const Kind kind = kindOf(job.target);
    if (kind == Kind::None)
        return withStatus(Status::Cancelled);
    if (kind == Kind::Rar && job.rarProgram.isEmpty())
        return withStatus(Status::RarMissing);
    const int total = job.sources.size();
    TemporaryTarget temporary(job.target);
    temporary.reserve();
    // Has to live until the archiver is done: files holds only paths, and the encoded pages are
    // read from this folder while the archive is written.
    StagingFolder staging;
    const QStringList members = memberNames(job.sources, job.numberedNames);
    QStringList files;
    for (int i = 0; i < total; ++i) {
        if (progress && progress(i, total))
            return withStatus(Status::Cancelled);
        try {
            if (kind == Kind::Extended)
                files << encodeExtendedPage(job.sources.at(i), i + 1, job, staging);
            else
                files << encodePage(job.sources.at(i), members.at(i), job, staging);
        } catch (const std::exception& caught) {
            // The message names the page, which the engine's own text does not.
            const Error e = toError(caught);
            // The error number is kept, so callers can still tell the causes apart; only the text
            // grows by a line with the source in brackets.
            throw Error(e.number, e.description + QStringLiteral("\n(") + job.sources.at(i) + QLatin1Char(')'));
        }
    }
    if (progress && progress(total, total))
        return withStatus(Status::Cancelled);
    // The title, the series and the reading direction go with the pages.
    if (!job.comicInfo.isEmpty())
        files << writeComicInfo(job.comicInfo, staging);

    if (kind == Kind::Rar) {
        // rar would take an existing empty file for a damaged archive.
        temporary.release();
        const RarRunner::Outcome ran = RarRunner::run(job.rarProgram, temporary.path(), files,
                                                      job.choice.currentPassword,
                                                      [&] { return progress && progress(total, total); });
        // Asked before the outcome is looked at, because a rar run that was stopped would
        // otherwise be reported as a failure.
        if (progress && progress(total, total))
            return withStatus(Status::Cancelled);
        // A zero exit code alone is not enough: the archive must also exist at the temporary path.
        if (!ran.started || ran.exitCode != 0 || !QFileInfo::exists(temporary.path())) {
            Result failed = withStatus(Status::Failed);
            failed.error = Error(ran.exitCode, QStringLiteral("Программа rar не создала архив %1.").arg(job.target));
            return failed;
        }
    } else {
        cZip zip;
        zip.setZipFile(temporary.path());
        zip.ClearFileSpecs();
        zip.setEncrypt(!job.choice.currentPassword.isEmpty());
        for (const QString& file : files)
            zip.AddFileSpec(file);
        const QString password = job.choice.currentPassword;
        // The password was chosen with the job, so a request from cZip is answered from there
        // without asking the user; encryption is on only when it is not empty.
        zip.onPasswordRequest([&password](QString& answer, int, bool) {
            answer = password;
            return true;
        });
        zip.onCancel([&](const QString&) { return progress && progress(total, total); });
        zip.Zip();
        // Tested before Success(), so that a cancelled run is not reported as ArchiveFailed.
        if (zip.result() == cZip::ResultCancelled)
            return withStatus(Status::Cancelled);
        if (!zip.Success()) {
            Result failed = withStatus(Status::ArchiveFailed);
            failed.error = Error(zip.result(), zip.errorText());
            failed.lastAdded = files.isEmpty() ? QString() : files.last();
            return failed;
        }
    }
    // Reached only after the archiver has succeeded; every cancellation, failure and exception
    // leaves the function earlier, without a commit.
    temporary.commit();
    return withStatus(Status::Saved);
}

} // namespace strivela
