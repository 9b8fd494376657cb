#include "archives/ArchiveExtraction.h"

#include "archives/CTKUnrar.h"
#include "loading/PathHelpers.h"
#include "archives/WipeSecret.h"
#include "archives/cUnzip.h"

namespace strivela {

namespace {

// The RAR reader lives for the whole run and may carry other handlers; ours hold references
// into one extraction and must not outlive it.
struct RarHandlersScope {
    explicit RarHandlersScope(CTKUnrar& reader)
        : unrar(reader)
        , missingPassword(reader.MissingPassword)
        , processError(reader.ProcessError)
    {
    }
    ~RarHandlersScope()
    {
        unrar.MissingPassword = missingPassword;
        unrar.ProcessError = processError;
    }
    CTKUnrar& unrar;
    std::function<void(QString&)> missingPassword;
    std::function<void(int, const QString&, const QString&)> processError;
};

bool isOwnRarMessage(int code)
{
    return code == CTKUnrar::kDiskSpace || code == RarCode::CannotDecrypt || code == RarCode::Unsupported;
}

void extractRar(const QString& path, const QString& workFolder, CTKUnrar& unrar, ExtractionUi& ui,
                QString& currentPassword, const DiskSpaceGuard& guard)
{
    RarHandlersScope scope(unrar);
    unrar.setDiskSpaceGuard(guard);
    unrar.MissingPassword = [&](QString& answer) {
        // A password already given is not asked again: the library then fails on the data.
        if (!currentPassword.isEmpty()) {
            answer.clear();
            return;
        }
        currentPassword = ui.askPassword(path);
        answer = currentPassword;
    };
    unrar.ProcessError = [&](int code, const QString& text, const QString&) {
        if (isOwnRarMessage(code))
            ui.showWarning(text);
        else
            ui.showPlainMessage(text);
    };
    QStringList names(kRarNameSlots, QString());
    unrar.ListRarFiles(path, names, currentPassword);
    if (countImageNames(names) >= 1)
        unrar.ExtractRarFiles(path, workFolder, currentPassword);
}

QString zipProblemText(cUnzip::Problem problem, const QString& detail, const QString& path)
{
    const QString name = QLatin1Char('\'') + GetName(path) + QLatin1Char('\'');
    const QString second = detail.isEmpty() ? QString() : QLatin1Char('\n') + detail;
    switch (problem) {
    case cUnzip::Problem::CannotOpen:
        return QStringLiteral("Не удалось открыть файл %1.").arg(name) + second;
    case cUnzip::Problem::NotAnArchive:
        return QStringLiteral("Файл %1 не является архивом ZIP или повреждён.").arg(name) + second;
    case cUnzip::Problem::Damaged:
        return QStringLiteral("Архив %1 повреждён: распакованы не все файлы.").arg(name) + second;
    case cUnzip::Problem::TooManyNames:
        return QStringLiteral("Выбрано слишком много файлов для распаковки (%1); допускается не более %2.")
            .arg(detail)
            .arg(cUnzip::kMaxSelectedNames);
    case cUnzip::Problem::CannotCreate:
        return QStringLiteral("Не удалось создать файл в рабочей папке.") + second;
    case cUnzip::Problem::DiskSpace:
        return DiskSpaceGuard::message();
    case cUnzip::Problem::DiskFull:
        return QStringLiteral("Диск переполнен: распаковка архива остановлена.") + second;
    case cUnzip::Problem::None:
    case cUnzip::Problem::Cancelled:
        break;
    }
    return {};
}

void extractZip(const QString& path, const QString& workFolder, ExtractionUi& ui, QString& currentPassword,
                const DiskSpaceGuard& guard)
{
    cUnzip unzip;
    unzip.setDiskSpaceGuard(guard);
    unzip.setZipFile(path);
    // A list cut short by damage still unpacks what was listed; its problem is told unless
    // unpacking finds a more pressing one.
    unzip.Directory();
    const cUnzip::Problem listProblem = unzip.problem();
    const QString listDetail = unzip.problemDetail();

    unzip.options().PromptToOverwrite = false;
    unzip.options().OverwriteExisting = true;
    unzip.setUnzipFolder(workFolder);
    for (int i = 1; i <= unzip.FileCount(); ++i)
        unzip.setFileSelected(i, isImageMemberName(unzip.Filename(i)));
    unzip.PasswordRequest = [&](QString& sPassword, bool& bCancel) {
        if (currentPassword.isEmpty()) {
            currentPassword = ui.askPassword(path);
            if (currentPassword.isEmpty()) {
                bCancel = true;
                return;
            }
        }
        sPassword = currentPassword;
    };
    if (listProblem != cUnzip::Problem::NotAnArchive && listProblem != cUnzip::Problem::CannotOpen)
        unzip.Unzip();
    const bool unzipProblem = unzip.problem() != cUnzip::Problem::None;
    const QString text = unzipProblem ? zipProblemText(unzip.problem(), unzip.problemDetail(), path)
                                      : zipProblemText(listProblem, listDetail, path);
    if (!text.isEmpty())
        ui.showWarning(text);
    unzip.setZipFile(QString());
}

} // namespace

ArchiveFamily archiveFamilyOf(const QString& ext)
{
    static const QStringList rar{QStringLiteral("cbr"), QStringLiteral("rar")};
    static const QStringList zip{QStringLiteral("cbz"),  QStringLiteral("zip"),  QStringLiteral("docx"),
                                 QStringLiteral("xlsx"), QStringLiteral("pptx"), QStringLiteral("mvok")};
    if (rar.contains(ext))
        return ArchiveFamily::Rar;
    if (zip.contains(ext))
        return ArchiveFamily::Zip;
    return ArchiveFamily::None;
}

bool isImageMemberName(const QString& name)
{
    static const QStringList extensions{QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                        QStringLiteral("jpe"), QStringLiteral("png"), QStringLiteral("gif")};
    return extensions.contains(GetExt(name));
}

int countImageNames(const QStringList& names)
{
    int count = 0;
    for (const QString& name : names) {
        if (name.isEmpty())
            break;
        count += isImageMemberName(name) ? 1 : 0;
    }
    return count;
}

void extractComic(const QString& path, const QString& workFolder, CTKUnrar& unrar, ExtractionUi& ui,
                  const DiskSpaceGuard& guard)
{
    QString currentPassword;
    switch (archiveFamilyOf(GetExt(path))) {
    case ArchiveFamily::Rar:
        extractRar(path, workFolder, unrar, ui, currentPassword, guard);
        break;
    case ArchiveFamily::Zip:
        extractZip(path, workFolder, ui, currentPassword, guard);
        break;
    case ArchiveFamily::None:
        break;
    }
    wipeSecret(currentPassword);
}

} // namespace strivela
