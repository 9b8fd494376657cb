/*
 * Lists the pages of a comic archive and unpacks them into a work folder, all in one go or a
 * single page first, using CTKUnrar for RAR and cUnzip for the other kinds. list() has to run
 * first: it fills m_names and clears m_done, and while m_done is set neither unpack() nor
 * unpackAlone() does anything. For the cUnzip kinds m_tried remembers what was attempted, so a
 * page fetched alone is not unpacked again later, whereas a RAR pass goes over the whole archive.
 * RAR problems are shown as they occur; the others are kept until reportProblems tells one of
 * them.
 */
#include "archives/ComicUnpacker.h"

#include "archives/CTKUnrar.h"
#include "archives/UnpackTarget.h"
#include "archives/WipeSecret.h"
#include "common/PathHelpers.h"

#include <QVector>

#include <algorithm>

namespace strivela {

namespace {

// The RAR reader may carry other handlers; ours hold references into one unpacker and must
// not outlive the call that set them.
struct RarHandlersScope {
    explicit RarHandlersScope(CTKUnrar& reader)
        : unrar(reader)
        , missingPassword(reader.MissingPassword)
        , processError(reader.ProcessError)
        , unpacked(reader.Unpacked)
        , stopRequested(reader.StopRequested)
        , memberWanted(reader.MemberWanted)
    {
    }
    // Restoring in the destructor covers early returns as well, such as the one in list() when a
    // RAR holds no image. Handlers not saved here, such as Progress, must not be changed under
    // this scope, or the change would stay.
    ~RarHandlersScope()
    {
        unrar.MissingPassword = missingPassword;
        unrar.ProcessError = processError;
        unrar.Unpacked = unpacked;
        unrar.StopRequested = stopRequested;
        unrar.MemberWanted = memberWanted;
    }
    CTKUnrar& unrar;
    std::function<void(QString&)> missingPassword;
    std::function<void(int, const QString&, const QString&)> processError;
    std::function<void(const QString&)> unpacked;
    std::function<bool()> stopRequested;
    std::function<bool(const QString&)> memberWanted;
};

// The texts for these codes are already full sentences for the user, so they are shown as they
// stand; other codes get a sentence from rarFailureText in front.
bool isOwnRarMessage(int code)
{
    return code == CTKUnrar::kDiskSpace || code == RarCode::CannotDecrypt || code == RarCode::Unsupported;
}

// The default stands for ZIP alone in practice, because reportProblems returns before this for RAR
// and for None.
QString formatName(ArchiveFamily family)
{
    switch (family) {
    case ArchiveFamily::SevenZip: return QStringLiteral("7z");
    case ArchiveFamily::Tar: return QStringLiteral("TAR");
    default: return QStringLiteral("ZIP");
    }
}

// An empty result means there is nothing to tell, which is the case for None and Cancelled. The
// detail normally follows on a second line, but for TooManyNames it is the number inside the
// sentence.
QString zipProblemText(cUnzip::Problem problem, const QString& detail, const QString& path, ArchiveFamily family)
{
    const QString name = QLatin1Char('\'') + GetName(path) + QLatin1Char('\'');
    const QString second = detail.isEmpty() ? QString() : QLatin1Char('\n') + detail;
    switch (problem) {
    case cUnzip::Problem::CannotOpen:
        return QStringLiteral("Не удалось открыть файл %1.").arg(name) + second;
    case cUnzip::Problem::NotAnArchive:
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

// The RAR library's own text is a detail: the sentence before it says what failed, and where.
QString rarFailureText(int code, const QString& libraryText, const QString& member, const QString& archive)
{
    const QString archiveName = QLatin1Char('\'') + GetName(archive) + QLatin1Char('\'');
    if (code == CTKUnrar::kArrayTooSmall)
        return QStringLiteral("В архиве %1 больше файлов, чем помещается в список; перечислены первые %2:\n")
                   .arg(archiveName)
                   .arg(kRarNameSlots)
            + libraryText;
    // CTKUnrar passes the archive's own path as the file name when a failure belongs to no single
    // member.
    if (member.isEmpty() || member == archive)
        return QStringLiteral("Не удалось прочитать архив %1:\n").arg(archiveName) + libraryText;
    // Both values go into one arg call, so a "%2" inside a member's name is not taken for a
    // placeholder.
    return QStringLiteral("Не удалось распаковать файл '%1' из архива %2:\n").arg(member, archiveName) + libraryText;
}

// Problems after which no later member can be written either.
bool stopsUnpacking(cUnzip::Problem problem)
{
    // Damaged is left out on purpose: a broken member says nothing about the ones in the next run.
    return problem == cUnzip::Problem::DiskSpace || problem == cUnzip::Problem::DiskFull
        || problem == cUnzip::Problem::CannotCreate;
}

} // namespace

ComicUnpacker::ComicUnpacker(const QString& path, const QString& workFolder, CTKUnrar& unrar, ExtractionUi& ui,
                             const DiskSpaceGuard& guard)
    : m_path(path)
    , m_workFolder(workFolder)
    , m_unrar(unrar)
    , m_ui(ui)
    , m_guard(guard)
    , m_family(archiveFamilyOfFile(path))
{
}

ComicUnpacker::~ComicUnpacker()
{
    // The password is kept between calls so that later ones can reuse it, which leaves the wiping
    // to the end of the object's life.
    wipeSecret(m_password);
}

// The answer stays in m_password, which the RAR calls also pass as their opening password, so one
// given while listing serves the extraction too. An empty result means refusal.
QString ComicUnpacker::askPassword()
{
    // Asked once per open: a refusal or a wrong answer is not followed by a second prompt.
    if (!m_passwordAsked) {
        // Set before the prompt is shown, so a call that comes in while it is open does not show a
        // second one.
        m_passwordAsked = true;
        m_password = m_ui.askPassword(m_path);
    }
    return m_password;
}

QStringList ComicUnpacker::list()
{
    m_names.clear();
    // Stays true until the names are known, so each early return below leaves unpack() with
    // nothing to do.
    m_done = true;
    if (m_family == ArchiveFamily::Rar) {
        RarHandlersScope scope(m_unrar);
        answerRarReader();
        // The size of this list is its capacity for ListRarFiles, and slots left unfilled stay
        // empty, which is how the loop below finds the end.
        QStringList names(kRarNameSlots, QString());
        m_unrar.ListRarFiles(m_path, names, m_password);
        // The return value of ListRarFiles is ignored, so names read before an error still count.
        // A RAR without images yields nothing, unlike the other kinds, which then offer all their
        // members; with at least one image, its other files are listed too.
        if (countImageNames(names) < 1)
            return {};
        QSet<QString> seen;
        for (const QString& name : names) {
            if (name.isEmpty())
                break;
            const QString flat = CTKUnrar::flatName(name);
            // "a/01.jpg" and "b/01.jpg" both end up as "01.jpg" in the work folder, so the name is
            // listed once.
            if (UnpackTarget::isPlainName(flat) && !seen.contains(flat)) {
                m_names << flat;
                seen.insert(flat);
            }
        }
    } else if (m_family != ArchiveFamily::None) {
        m_zip.setDiskSpaceGuard(m_guard);
        m_zip.setFormat(m_family);
        m_zip.setZipFile(m_path);
        // A list cut short by damage still unpacks what was listed; its problem is told unless
        // unpacking finds a more pressing one.
        m_zip.Directory();
        // Copied now because a later Unzip call gives m_zip.problem() a new meaning.
        m_zipListProblem = m_zip.problem();
        m_zipListDetail = m_zip.problemDetail();
        // After these three there is nothing to unpack; any other problem lets the names listed so
        // far go on.
        if (m_zipListProblem == cUnzip::Problem::NotAnArchive || m_zipListProblem == cUnzip::Problem::CannotOpen
            || m_zipListProblem == cUnzip::Problem::CannotDecrypt) {
            reportProblems();
            return {};
        }
        // Becomes false as soon as one member is an image. It has to be settled in a loop of its
        // own, since zipMemberWanted reads it for each member below. cUnzip counts its members
        // from 1.
        m_zipAllMembers = true;
        for (int i = 1; i <= m_zip.FileCount(); ++i)
            m_zipAllMembers = m_zipAllMembers && !isImageMemberName(m_zip.Filename(i));
        QSet<QString> seen;
        for (int i = 1; i <= m_zip.FileCount(); ++i) {
            const QString flat = UnpackTarget::lastComponent(m_zip.Filename(i));
            // A member that cannot be decrypted is left out of the names, so the problem is noted
            // here, unless the listing already had one.
            if (undecryptable(i) && m_zipListProblem == cUnzip::Problem::None)
                m_zipListProblem = cUnzip::Problem::CannotDecrypt;
            if (zipMemberWanted(i) && UnpackTarget::isPlainName(flat) && !seen.contains(flat)) {
                m_names << flat;
                seen.insert(flat);
            }
        }
    }
    // With no names no unpacking will follow, so the problem is told at once; otherwise it waits
    // for a later reportProblems call.
    m_done = m_names.isEmpty();
    if (m_done)
        reportProblems();
    return m_names;
}

bool ComicUnpacker::zipMemberWanted(int index) const
{
    // Only the images, or every member when none is an image. A member no password can open
    // would only ever be a missing page.
    return (m_zipAllMembers || isImageMemberName(m_zip.Filename(index))) && !undecryptable(index);
}

bool ComicUnpacker::undecryptable(int index) const
{
    return m_zip.FileEncrypted(index) && !m_zip.canDecrypt();
}

// The names narrow the choice only for the cUnzip kinds, where an empty list means all pages. A
// RAR archive is read from front to back and names is ignored.
void ComicUnpacker::unpack(const QStringList& names, const Unpacked& unpacked, const StopRequested& stop)
{
    if (m_done)
        return;
    if (m_family == ArchiveFamily::Rar)
        unpackRar(unpacked, stop);
    else
        unpackZip(names, unpacked, stop);
}

void ComicUnpacker::unpackZip(const QStringList& names, const Unpacked& unpacked, const StopRequested& stop)
{
    const QSet<QString> asked(names.begin(), names.end());
    QVector<int> wanted;
    for (int i = 1; i <= m_zip.FileCount(); ++i) {
        const QString flat = UnpackTarget::lastComponent(m_zip.Filename(i));
        // A name in m_tried is passed over even if its attempt failed, so a damaged page is not
        // tried again on each call.
        if (zipMemberWanted(i) && !m_tried.contains(flat) && (asked.isEmpty() || asked.contains(flat)))
            wanted << i;
    }
    m_zip.options().PromptToOverwrite = false;
    m_zip.options().OverwriteExisting = true;
    m_zip.setUnzipFolder(m_workFolder);
    // A refused prompt gives an empty password, which is turned into a cancel here.
    m_zip.PasswordRequest = [this](QString& password, bool& cancel) {
        password = askPassword();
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
    // With a limit of 100, for example, 250 wanted members go in three runs: 0 to 99, 100 to 199
    // and 200 to 249.
    for (int from = 0; from < wanted.size(); from += cUnzip::kMaxSelectedNames) {
        const int to = std::min<int>(wanted.size(), from + cUnzip::kMaxSelectedNames);
        // Without clearing first, the members of the previous run would still be selected, be
        // unpacked again and count towards the limit.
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
        // A later run's problem replaces an earlier one, so only the last is told. A cancel is not
        // a problem and leaves the stored one alone.
        if (problem != cUnzip::Problem::None && problem != cUnzip::Problem::Cancelled) {
            m_zipProblem = problem;
            m_zipDetail = m_zip.problemDetail();
        }
        if (problem == cUnzip::Problem::Cancelled || stopsUnpacking(problem))
            break;
    }
    // These handlers refer to locals of this call and to its arguments, so they must be gone
    // before it returns.
    m_zip.Unpacked = nullptr;
    m_zip.Cancel = nullptr;
    m_zip.PasswordRequest = nullptr;
    // A cancel does not count as a stopping problem, so a later call can go on with the names not
    // yet tried.
    m_done = stopsUnpacking(problem) || m_tried.size() >= m_names.size();
}

// True only if the page was written during this call: a page of the cUnzip kinds that was tried
// before gives false. The name has to be in the flat form that list() returned.
bool ComicUnpacker::unpackAlone(const QString& name)
{
    if (m_done || !m_names.contains(name))
        return false;
    bool written = false;
    const Unpacked unpacked = [&](const QString& done) { written = written || done == name; };
    if (m_family == ArchiveFamily::Rar) {
        RarHandlersScope scope(m_unrar);
        answerRarReader();
        m_unrar.MemberWanted = [&name](const QString& member) { return member == name; };
        m_unrar.Unpacked = unpacked;
        // The reader announces a finished member and then asks this before the next one, so
        // reading ends right after the page. Members before it are still passed over one by one.
        m_unrar.StopRequested = [&written] { return written; };
        m_unrar.ExtractRarFiles(m_path, m_workFolder, m_password);
    } else {
        unpackZip({name}, unpacked, {});
    }
    return written;
}

// Call this only while a RarHandlersScope is alive, because the handlers set here capture this
// object.
void ComicUnpacker::answerRarReader()
{
    m_unrar.setDiskSpaceGuard(m_guard);
    m_unrar.MissingPassword = [this](QString& answer) {
        // A password already given is not asked again: the library then fails on the data.
        answer = m_passwordAsked ? QString() : askPassword();
    };
    m_unrar.ProcessError = [this](int code, const QString& text, const QString& fileName) {
        if (isOwnRarMessage(code))
            m_ui.showWarning(text);
        else
            m_ui.showPlainMessage(rarFailureText(code, text, fileName, m_path));
    };
}

void ComicUnpacker::unpackRar(const Unpacked& unpacked, const StopRequested& stop)
{
    // Has to come before the handlers are set, since it saves the ones it will put back.
    RarHandlersScope scope(m_unrar);
    answerRarReader();
    m_unrar.Unpacked = unpacked;
    m_unrar.StopRequested = stop;
    m_unrar.ExtractRarFiles(m_path, m_workFolder, m_password);
    // Set after a stop or a failure too: a RAR pass is not resumed.
    m_done = true;
}

// RAR problems were already shown by the ProcessError handler, and a file of no known kind has no
// stored problem.
void ComicUnpacker::reportProblems()
{
    if (m_family == ArchiveFamily::Rar || m_family == ArchiveFamily::None)
        return;
    const bool unzipProblem = m_zipProblem != cUnzip::Problem::None;
    const QString text = unzipProblem ? zipProblemText(m_zipProblem, m_zipDetail, m_path, m_family)
                                      : zipProblemText(m_zipListProblem, m_zipListDetail, m_path, m_family);
    // The text is built first and both problems are cleared before the warning appears, so another
    // call does not tell them again. An unpacking problem is preferred, and a listing problem it
    // displaces is dropped with it.
    m_zipProblem = cUnzip::Problem::None;
    m_zipListProblem = cUnzip::Problem::None;
    if (!text.isEmpty())
        m_ui.showWarning(text);
}

} // namespace strivela
