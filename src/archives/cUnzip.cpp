#include "archives/cUnzip.h"

#include "archives/SevenZipStartHeader.h"
#include "archives/UnpackTarget.h"
#include "archives/WipeSecret.h"
#include "archives/ZipCentralDirectory.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>

namespace strivela {

namespace {

QString folderOf(const QString& path)
{
    QString normalised = path;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int cut = normalised.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? QString() : normalised.left(cut);
}

cUnzip::Entry entryFrom(const QString& path, bool encrypted)
{
    cUnzip::Entry entry;
    entry.path = path;
    entry.fileName = UnpackTarget::lastComponent(entry.path);
    entry.directory = folderOf(entry.path);
    entry.encrypted = encrypted;
    return entry;
}

cUnzip::Entry entryFrom(archive_entry* e)
{
    return entryFrom(memberPath(e), archive_entry_is_encrypted(e) != 0);
}

} // namespace

cUnzip::cUnzip() = default;

cUnzip::~cUnzip()
{
    wipeSecret(m_passphrase);
}

void cUnzip::setZipFile(const QString& path)
{
    m_zipFile = path;
    m_entries.clear();
}

const cUnzip::Entry* cUnzip::entryAt(int i) const
{
    return i >= 1 && i <= m_entries.size() ? &m_entries[i - 1] : nullptr;
}

QString cUnzip::Filename(int i) const
{
    const Entry* e = entryAt(i);
    return e ? e->fileName : QString();
}

QString cUnzip::FileDirectory(int i) const
{
    const Entry* e = entryAt(i);
    return e ? e->directory : QString();
}

bool cUnzip::FileSelected(int i) const
{
    const Entry* e = entryAt(i);
    return e && e->selected;
}

void cUnzip::setFileSelected(int i, bool selected)
{
    if (i >= 1 && i <= m_entries.size())
        m_entries[i - 1].selected = selected;
}




bool cUnzip::FileEncrypted(int i) const
{
    const Entry* e = entryAt(i);
    return e && e->encrypted;
}

void cUnzip::noteProblem(Problem problem, const QString& detail)
{
    // The first problem is the one the user is told about; later ones are its consequences.
    if (m_problem != Problem::None)
        return;
    m_problem = problem;
    m_problemDetail = detail;
}

void cUnzip::report(const QString& message)
{
    if (Progress)
        Progress(1, message);
}

ArchivePtr cUnzip::openArchive(bool withPasswords, size_t blockSize)
{
    // The ZIP family only: a RAR archive is the RAR reader's, and a handle of no format turns
    // it away as no archive of this kind.
    const bool zipFamily = m_format != ArchiveFamily::Rar && m_format != ArchiveFamily::None;
    if (m_format == ArchiveFamily::SevenZip && !SevenZipStartHeader::fileIsSound(m_zipFile)) {
        // libarchive would first ask for as much memory as the damaged header's lengths say.
        noteProblem(Problem::Damaged, QString());
        return {};
    }
    ArchivePtr a = zipFamily ? newArchiveReader(m_format) : ArchivePtr(archive_read_new());
    if (!a) {
        noteProblem(Problem::CannotOpen, QString::fromLocal8Bit(std::strerror(ENOMEM)));
        return {};
    }
    if (withPasswords)
        archive_read_set_passphrase_callback(a.get(), this, &cUnzip::passphraseCallback);
    const bool opened =
        archive_read_open_filename(a.get(), QFile::encodeName(m_zipFile).constData(), blockSize) == ARCHIVE_OK;
    m_barrier.rethrowCaught();
    if (!opened) {
        const bool wrongFormat = archive_errno(a.get()) == kFileFormatErrno;
        noteProblem(wrongFormat ? Problem::NotAnArchive : Problem::CannotOpen,
                    QString::fromLocal8Bit(archive_error_string(a.get())));
        return {};
    }
    return a;
}

bool cUnzip::Directory()
{
    m_entries.clear();
    m_problem = Problem::None;
    m_problemDetail.clear();
    if (m_zipFile.isEmpty())
        return false;
    if (m_format == ArchiveFamily::Zip && listCentralDirectory())
        return true;
    // libarchive lists a ZIP by each member's local header, a few dozen bytes; whole blocks of the
    // size that suits unpacking made a 300-page comic read 19 MB just to list its pages.
    ArchivePtr a = openArchive(false, kListingBlockSize);
    if (!a)
        return false;
    archive_entry* e = nullptr;
    int r = ARCHIVE_OK;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN)
        m_entries.append(entryFrom(e));
    if (r != ARCHIVE_EOF) {
        // Encrypted names stop the list at once; libarchive says so only through this flag.
        const bool namesEncrypted = !canDecrypt() && archive_read_has_encrypted_entries(a.get()) > 0;
        noteProblem(namesEncrypted ? Problem::CannotDecrypt : Problem::Damaged,
                    QString::fromLocal8Bit(archive_error_string(a.get())));
        return false;
    }
    return true;
}

bool cUnzip::listCentralDirectory()
{
    // The directory at the end of the file names every member in one read; libarchive reads
    // each member's local header, all over the file. Where the directory is not understood
    // completely, libarchive lists the archive as before.
    const std::optional<QVector<ZipCentralDirectory::Member>> members =
        ZipCentralDirectory::readFile(m_zipFile, ZipCentralDirectory::currentLocale());
    if (!members)
        return false;
    for (const ZipCentralDirectory::Member& member : *members)
        m_entries.append(entryFrom(member.path, member.encrypted));
    return true;
}

// One flag per listed member; an empty vector when every member is to be unpacked.
QVector<bool> cUnzip::wantedMembers(int& selectedCount) const
{
    QVector<bool> wanted;
    selectedCount = 0;
    for (const Entry& entry : m_entries) {
        wanted.append(entry.selected);
        selectedCount += entry.selected ? 1 : 0;
    }
    if (selectedCount == 0 || selectedCount == m_entries.size())
        wanted.clear();
    return wanted;
}

bool cUnzip::Unzip()
{
    m_problem = Problem::None;
    m_problemDetail.clear();
    if (m_zipFile.isEmpty())
        return false;
    int selectedCount = 0;
    const QVector<bool> wanted = wantedMembers(selectedCount);
    if (!wanted.isEmpty() && selectedCount > kMaxSelectedNames) {
        noteProblem(Problem::TooManyNames, QString::number(selectedCount));
        return true;
    }
    m_passwordRefused = false;
    ArchivePtr a = openArchive(true);
    if (!a)
        return true;
    UnpackTarget target(m_unzipFolder, m_guard);
    if (!target.isOpen()) {
        noteProblem(Problem::CannotCreate, QString::fromLocal8Bit(std::strerror(target.errorNumber())));
        return true;
    }
    bool failed = false;
    archive_entry* e = nullptr;
    int r = ARCHIVE_OK;
    // Past the last selected member nothing more is written, so the rest is not read.
    const int lastWanted = wanted.lastIndexOf(true);
    for (int index = 0; (wanted.isEmpty() || index <= lastWanted)
         && ((r = readNextHeader(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN);
         ++index) {
        const QString path = memberPath(e);
        // The list is in libarchive's order (made by it, or from the central directory in the
        // order of the local headers), so the n-th header is the n-th entry; a name check
        // guards against a file changed in between, or a local header that names its member
        // otherwise than the directory.
        const bool listed = index < m_entries.size() && m_entries[index].path == path;
        if (!wanted.isEmpty() && !(listed && wanted[index]))
            continue;
        const Outcome outcome = unpackMember(a.get(), e, path, target);
        if (outcome == Outcome::Unpacked && Unpacked)
            Unpacked(UnpackTarget::lastComponent(path));
        failed = failed || outcome == Outcome::Failed || outcome == Outcome::Stop;
        if (outcome == Outcome::Stop)
            break;
    }
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN && r != ARCHIVE_EOF) {
        // A 7z cannot be read past a block it cannot decrypt, even when no member in it is wanted.
        const bool encrypted = !canDecrypt() && archive_read_has_encrypted_entries(a.get()) > 0;
        noteProblem(encrypted ? Problem::CannotDecrypt : Problem::Damaged,
                    QString::fromLocal8Bit(archive_error_string(a.get())));
        failed = true;
    }
    wipeSecret(m_passphrase);
    return failed;
}

cUnzip::Outcome cUnzip::unpackMember(archive* a, archive_entry* e, const QString& path, UnpackTarget& target)
{
    m_memberAsked = false;
    bool cancel = false;
    if (Cancel)
        Cancel(path, cancel);
    if (cancel) {
        noteProblem(Problem::Cancelled, path);
        return Outcome::Stop;
    }
    // A tar hard link is a regular file without data of its own.
    if (archive_entry_filetype(e) != AE_IFREG || archive_entry_hardlink(e)) {
        if (archive_entry_filetype(e) != AE_IFDIR)
            report(QStringLiteral("skipping: %1 (not a regular file)").arg(path));
        return Outcome::Skipped;
    }
    if (!canDecrypt() && archive_entry_is_encrypted(e)) {
        noteProblem(Problem::CannotDecrypt, path);
        report(QStringLiteral("skipping: %1 (encrypted)").arg(path));
        return Outcome::Failed;
    }
    const QString name = UnpackTarget::lastComponent(path);
    if (!UnpackTarget::isPlainName(name)) {
        report(QStringLiteral("skipping: %1 (no usable file name)").arg(path));
        return Outcome::Skipped;
    }
    const UnpackTarget::Result begun = target.begin(name, shouldReplace(target, name));
    if (begun == UnpackTarget::Result::Kept) {
        report(QStringLiteral("skipping: %1 (already exists)").arg(name));
        return Outcome::Skipped;
    }
    if (begun != UnpackTarget::Result::Ok) {
        noteProblem(Problem::CannotCreate, QString::fromLocal8Bit(std::strerror(target.errorNumber())));
        report(QStringLiteral("error: cannot create %1").arg(name));
        return Outcome::Failed;
    }
    report(QStringLiteral("  inflating: %1").arg(name));
    return copyData(a, archive_entry_is_data_encrypted(e) != 0, path, target);
}

cUnzip::Outcome cUnzip::copyData(archive* a, bool encrypted, const QString& path, UnpackTarget& target)
{
    QByteArray buffer(static_cast<int>(kArchiveBlockSize), Qt::Uninitialized);
    bool gotData = false;
    for (;;) {
        const la_ssize_t n = archive_read_data(a, buffer.data(), kArchiveBlockSize);
        // The member stays unfinished and is removed with the target.
        m_barrier.rethrowCaught();
        if (n == 0)
            break;
        if (n < 0) {
            target.abandon();
            // A member that yields nothing at all was refused its key; anything later is
            // damage (a bad CRC, a truncated stream).
            if (encrypted && !gotData) {
                report(QStringLiteral("skipping: %1  incorrect password").arg(path));
                return n == ARCHIVE_FATAL ? Outcome::Stop : Outcome::Failed;
            }
            noteProblem(Problem::Damaged, QString::fromLocal8Bit(archive_error_string(a)));
            report(QStringLiteral("error: %1 %2").arg(path, QString::fromLocal8Bit(archive_error_string(a))));
            return n == ARCHIVE_FATAL ? Outcome::Stop : Outcome::Failed;
        }
        gotData = true;
        const UnpackTarget::Result written = target.write(buffer.constData(), n);
        if (written != UnpackTarget::Result::Ok) {
            const int error = target.errorNumber();
            target.abandon();
            if (written == UnpackTarget::Result::NoSpace)
                noteProblem(Problem::DiskSpace, path);
            else
                noteProblem(error == ENOSPC || error == EDQUOT ? Problem::DiskFull : Problem::CannotCreate,
                            QString::fromLocal8Bit(std::strerror(error)));
            return Outcome::Stop;
        }
    }
    if (target.finish() != UnpackTarget::Result::Ok) {
        const int error = target.errorNumber();
        noteProblem(error == ENOSPC || error == EDQUOT ? Problem::DiskFull : Problem::CannotCreate,
                    QString::fromLocal8Bit(std::strerror(error)));
        return Outcome::Stop;
    }
    return Outcome::Unpacked;
}

bool cUnzip::shouldReplace(const UnpackTarget& target, const QString& name) const
{
    return m_options.OverwriteExisting || !target.exists(name);
}

int cUnzip::readNextHeader(archive* a, archive_entry** e)
{
    const int r = archive_read_next_header(a, e);
    m_barrier.rethrowCaught();
    return r;
}

const char* cUnzip::passphraseCallback(archive*, void* self) noexcept
{
    auto* unzip = static_cast<cUnzip*>(self);
    return unzip->m_barrier.run<const char*>(nullptr, [unzip] { return unzip->nextPassphrase(); });
}

const char* cUnzip::nextPassphrase()
{
    // libarchive keeps asking for as long as answers come and fail (thousands of times), so
    // each member gets one answer; after a refusal nobody is asked again during this call.
    if (m_passwordRefused || m_memberAsked)
        return nullptr;
    m_memberAsked = true;
    QString password;
    bool cancel = false;
    if (PasswordRequest)
        PasswordRequest(password, cancel);
    if (cancel || password.isEmpty()) {
        m_passwordRefused = true;
        wipeSecret(password);
        return nullptr;
    }
    wipeSecret(m_passphrase);
    m_passphrase = password.toUtf8();
    wipeSecret(password);
    return m_passphrase.constData();
}

} // namespace strivela
