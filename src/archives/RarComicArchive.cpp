/*
 * Lists and unpacks a comic through a CTKUnrar session of its own, turning the session's events
 * into questions and messages for the user. The constructor installs the password and error
 * handlers for the life of the object, while extract() and extractAlone() set the handlers of a
 * single run before the pass and clear them after it. The password store and the interface are
 * held by reference and must outlive the object.
 */
#include "archives/RarComicArchive.h"

#include "archives/ArchiveExtraction.h"
#include "archives/CTKUnrar.h"
#include "archives/UnpackTarget.h"
#include "common/PathHelpers.h"

#include <QSet>

namespace strivela {

namespace {

bool isOwnRarMessage(int code)
{
    // The text that comes with these codes is shown as it stands, as a warning without a sentence
    // before it.
    return code == CTKUnrar::kDiskSpace || code == RarCode::CannotDecrypt || code == RarCode::Unsupported;
}

// The RAR library's own text is a detail: the sentence before it says what failed, and where.
QString rarFailureText(int code, const QString& libraryText, const QString& member, const QString& archive)
{
    const QString archiveName = QLatin1Char('\'') + GetName(archive) + QLatin1Char('\'');
    if (code == CTKUnrar::kArrayTooSmall)
        return QStringLiteral("В архиве %1 больше файлов, чем помещается в список; перечислены первые %2:\n")
                   .arg(archiveName)
                   .arg(kRarNameSlots)
            + libraryText;
    // No member, or the archive's own path in its place, means that the archive as a whole failed.
    if (member.isEmpty() || member == archive)
        return QStringLiteral("Не удалось прочитать архив %1:\n").arg(archiveName) + libraryText;
    return QStringLiteral("Не удалось распаковать файл '%1' из архива %2:\n").arg(member, archiveName) + libraryText;
}

} // namespace

RarComicArchive::RarComicArchive(const QString& path, const CTKUnrar& library, const QString& workFolder,
                                 ExtractionUi& ui, ArchivePassword& password, const DiskSpaceGuard& guard)
    : m_path(path)
    , m_workFolder(workFolder)
    , m_ui(ui)
    , m_password(password)
    , m_unrar(library.newSession())
{
    m_unrar->setDiskSpaceGuard(guard);
    m_unrar->MissingPassword = [this](QString& answer) {
        // A password already given is not asked again: the library then fails on the data.
        answer = m_password.wasAsked() ? QString() : m_password.ask();
    };
    m_unrar->ProcessError = [this](int code, const QString& text, const QString& fileName) {
        if (isOwnRarMessage(code))
            m_ui.showWarning(text);
        else
            m_ui.showPlainMessage(rarFailureText(code, text, fileName, m_path));
    };
}

// Defined here because unique_ptr needs the complete CTKUnrar to delete it, and the header just
// declares the class.
RarComicArchive::~RarComicArchive() = default;

QStringList RarComicArchive::list()
{
    m_names.clear();
    QStringList names(kRarNameSlots, QString());
    m_unrar->ListRarFiles(m_path, names, m_password.given());
    if (countImageNames(names) < 1)
        return {};
    QSet<QString> seen;
    for (const QString& name : names) {
        // The first empty slot ends the list.
        if (name.isEmpty())
            break;
        const QString flat = CTKUnrar::flatName(name);
        // When two members flatten to the same name, the first is kept.
        if (UnpackTarget::isPlainName(flat) && !seen.contains(flat)) {
            m_names << flat;
            seen.insert(flat);
        }
    }
    return m_names;
}

bool RarComicArchive::extract(const QStringList&, const Unpacked& unpacked, const StopRequested& stop)
{
    // Without this filter the pass covers the whole archive; the list of names is not used.
    m_unrar->MemberWanted = nullptr;
    m_unrar->Unpacked = unpacked;
    m_unrar->StopRequested = stop;
    m_unrar->ExtractRarFiles(m_path, m_workFolder, m_password.given());
    m_unrar->Unpacked = nullptr;
    m_unrar->StopRequested = nullptr;
    // Failures reach the user through ProcessError, so this result does not tell of them.
    return true;
}

bool RarComicArchive::extractAlone(const QString& name)
{
    bool written = false;
    m_unrar->MemberWanted = [&name](const QString& member) { return member == name; };
    // Once true, written stays true, and the stop request below then ends the pass early.
    m_unrar->Unpacked = [&](const QString& done) { written = written || done == name; };
    m_unrar->StopRequested = [&written] { return written; };
    m_unrar->ExtractRarFiles(m_path, m_workFolder, m_password.given());
    // The handlers refer to locals of this call, so they must be gone before it returns.
    m_unrar->MemberWanted = nullptr;
    m_unrar->Unpacked = nullptr;
    m_unrar->StopRequested = nullptr;
    return written;
}

} // namespace strivela
