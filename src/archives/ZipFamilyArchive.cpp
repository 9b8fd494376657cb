/*
 * Lists and unpacks ZIP, 7z and TAR archives through one cUnzip object and words its problems for
 * the user. list() has to run first: it reads the directory and settles which members count as
 * wanted, and extract() applies the same choice when it turns asked names back into member
 * indexes. extract() can be called repeatedly, because names already tried are remembered and
 * passed over until m_done ends the work. Problems are stored until reportProblems() is called,
 * except that list() reports at once when the archive cannot be used at all.
 */
#include "archives/ZipFamilyArchive.h"

#include "archives/ArchiveExtraction.h"
#include "archives/UnpackTarget.h"
#include "common/PathHelpers.h"

#include <QVector>

#include <algorithm>

namespace strivela {

namespace {

QString formatName(ArchiveFamily family)
{
    switch (family) {
    case ArchiveFamily::SevenZip: return QStringLiteral("7z");
    case ArchiveFamily::Tar: return QStringLiteral("TAR");
    default: return QStringLiteral("ZIP");
    }
}

// An empty result means there is nothing to tell, and reportProblems() relies on that to stay
// silent. The detail normally follows on its own line; for TooManyNames it is put inside the
// sentence as the count.
QString zipProblemText(cUnzip::Problem problem, const QString& detail, const QString& path, ArchiveFamily family)
{
    const QString name = QLatin1Char('\'') + GetName(path) + QLatin1Char('\'');
    const QString second = detail.isEmpty() ? QString() : QLatin1Char('\n') + detail;
    switch (problem) {
    case cUnzip::Problem::CannotOpen:
        return QStringLiteral("Не удалось открыть файл %1.").arg(name) + second;
    case cUnzip::Problem::NotAnArchive:
        // Both values go into one arg() call, so a file name that itself contains "%2" is not
        // taken for the second placeholder.
        return QStringLiteral("Файл %1 не является архивом %2 или повреждён.").arg(name, formatName(family)) + second;
    case cUnzip::Problem::CannotDecrypt:
        return QStringLiteral("Архив %1 зашифрован, а эта система не умеет расшифровывать архивы %2.")
            .arg(name, formatName(family));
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

// Problems after which no later member can be written either.
bool stopsUnpacking(cUnzip::Problem problem)
{
    return problem == cUnzip::Problem::DiskSpace || problem == cUnzip::Problem::DiskFull
        || problem == cUnzip::Problem::CannotCreate;
}

} // namespace

ZipFamilyArchive::ZipFamilyArchive(const QString& path, ArchiveFamily family, const QString& workFolder,
                                   ExtractionUi& ui, ArchivePassword& password, const DiskSpaceGuard& guard)
    : m_path(path)
    , m_family(family)
    , m_workFolder(workFolder)
    , m_ui(ui)
    , m_password(password)
    , m_guard(guard)
{
}

QStringList ZipFamilyArchive::list()
{
    m_names.clear();
    m_zip.setDiskSpaceGuard(m_guard);
    m_zip.setFormat(m_family);
    m_zip.setZipFile(m_path);
    // A list cut short by damage still unpacks what was listed; its problem is told unless
    // unpacking finds a more pressing one.
    m_zip.Directory();
    m_listProblem = m_zip.problem();
    m_listDetail = m_zip.problemDetail();
    if (m_listProblem == cUnzip::Problem::NotAnArchive || m_listProblem == cUnzip::Problem::CannotOpen
        || m_listProblem == cUnzip::Problem::CannotDecrypt) {
        // Marking the work as done makes a later extract() return at once instead of unpacking
        // from an archive that could not be read.
        m_done = true;
        reportProblems();
        return {};
    }
    // Stays true only if no member has an image name: one image among ten members makes it false
    // and the other nine are left out. The loop has to finish before memberWanted() is called,
    // since that reads the flag.
    m_allMembers = true;
    for (int i = 1; i <= m_zip.FileCount(); ++i)
        m_allMembers = m_allMembers && !isImageMemberName(m_zip.Filename(i));
    QSet<QString> seen;
    for (int i = 1; i <= m_zip.FileCount(); ++i) {
        const QString flat = UnpackTarget::lastComponent(m_zip.Filename(i));
        // Checked apart from memberWanted(), which drops such members silently. A problem already
        // found by Directory() is kept.
        if (undecryptable(i) && m_listProblem == cUnzip::Problem::None)
            m_listProblem = cUnzip::Problem::CannotDecrypt;
        // Names are compared by last component only, so a/1.jpg and b/1.jpg give a single 1.jpg in
        // the list.
        if (memberWanted(i) && UnpackTarget::isPlainName(flat) && !seen.contains(flat)) {
            m_names << flat;
            seen.insert(flat);
        }
    }
    m_done = m_names.isEmpty();
    return m_names;
}

bool ZipFamilyArchive::memberWanted(int index) const
{
    // Only the images, or every member when none is an image. A member no password can open
    // would only ever be a missing page.
    return (m_allMembers || isImageMemberName(m_zip.Filename(index))) && !undecryptable(index);
}

bool ZipFamilyArchive::undecryptable(int index) const
{
    return m_zip.FileEncrypted(index) && !m_zip.canDecrypt();
}

// Returns true when nothing is left to do or nothing more can be written, not when every member
// succeeded. An empty names list asks for all wanted members not yet tried.
bool ZipFamilyArchive::extract(const QStringList& names, const Unpacked& unpacked, const StopRequested& stop)
{
    if (m_done)
        return true;
    const QSet<QString> asked(names.begin(), names.end());
    // Holds indexes, not names, and is fixed before the first run, so a second member with the
    // same name is still unpacked when it falls into a later run.
    QVector<int> wanted;
    for (int i = 1; i <= m_zip.FileCount(); ++i) {
        const QString flat = UnpackTarget::lastComponent(m_zip.Filename(i));
        if (memberWanted(i) && !m_tried.contains(flat) && (asked.isEmpty() || asked.contains(flat)))
            wanted << i;
    }
    m_zip.options().OverwriteExisting = true;
    m_zip.setUnzipFolder(m_workFolder);
    // An empty password counts as the user's refusal and cancels.
    m_zip.PasswordRequest = [this](QString& password, bool& cancel) {
        password = m_password.ask();
        cancel = password.isEmpty();
    };
    QSet<QString> done;
    m_zip.Unpacked = [&](const QString& name) {
        done.insert(name);
        if (unpacked)
            unpacked(name);
    };
    m_zip.Cancel = [&](const QString&, bool& cancel) { cancel = stop && stop(); };
    // One unpacking call takes a limited number of selected names, so a long selection goes
    // in runs. A name written twice in the archive is unpacked from each of its members, the
    // last one winning, as a single pass over the archive would do.
    cUnzip::Problem problem = cUnzip::Problem::None;
    // Were the limit 100, 250 wanted members would go in three runs: 0 to 99, 100 to 199 and 200
    // to 249.
    for (int from = 0; from < wanted.size(); from += cUnzip::kMaxSelectedNames) {
        const int to = std::min<int>(wanted.size(), from + cUnzip::kMaxSelectedNames);
        // The previous run's selection has to be cleared, or its members would be unpacked again
        // and the limit exceeded.
        for (int i = 1; i <= m_zip.FileCount(); ++i)
            m_zip.setFileSelected(i, false);
        QSet<QString> run;
        for (int k = from; k < to; ++k) {
            m_zip.setFileSelected(wanted[k], true);
            run.insert(UnpackTarget::lastComponent(m_zip.Filename(wanted[k])));
        }
        m_zip.Unzip();
        problem = m_zip.problem();
        // Stopped between members: what was not reached is still to do.
        m_tried.unite(problem == cUnzip::Problem::Cancelled ? done : run);
        // Kept apart from the local problem, which the next run overwrites, so damage met in an
        // early run is still reported after a clean last one.
        if (problem != cUnzip::Problem::None && problem != cUnzip::Problem::Cancelled) {
            m_problem = problem;
            m_detail = m_zip.problemDetail();
        }
        if (problem == cUnzip::Problem::Cancelled || stopsUnpacking(problem))
            break;
    }
    // The callbacks refer to this call's locals and arguments, so they must not outlive it.
    m_zip.Unpacked = nullptr;
    m_zip.Cancel = nullptr;
    m_zip.PasswordRequest = nullptr;
    m_done = stopsUnpacking(problem) || m_tried.size() >= m_names.size();
    return m_done;
}

// False also when the name was tried before or the work is done, since extract() then writes
// nothing. The empty stop function means that it cannot be interrupted.
bool ZipFamilyArchive::extractAlone(const QString& name)
{
    bool written = false;
    extract({name}, [&](const QString& done) { written = written || done == name; }, {});
    return written;
}

void ZipFamilyArchive::reportProblems()
{
    const bool unzipProblem = m_problem != cUnzip::Problem::None;
    const QString text = unzipProblem ? zipProblemText(m_problem, m_detail, m_path, m_family)
                                      : zipProblemText(m_listProblem, m_listDetail, m_path, m_family);
    // Both are cleared so that a second call does not repeat the warning.
    m_problem = cUnzip::Problem::None;
    m_listProblem = cUnzip::Problem::None;
    if (!text.isEmpty())
        m_ui.showWarning(text);
}

} // namespace strivela
