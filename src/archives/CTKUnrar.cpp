/*
 * Runs one RAR operation at a time. ProcessRarFiles() resets the operation's state, opens the
 * archive through the RarLibrary, reports its comment and lets readMembers() alternate between
 * header and data until a header read does not succeed. Meanwhile the library calls back into
 * onLibraryMessage(), whose helpers deal with volume changes, data blocks and password requests on
 * the same member fields. Those fields are how a callback tells the loop more than its return
 * value can, as m_diskStopped does. Every event handler is optional and is tested before it is
 * called.
 */
#include "archives/CTKUnrar.h"

#include "archives/LibarchiveRarBackend.h"
#include "common/NumberParsing.h"
#include "common/PathHelpers.h"
#include "archives/UnpackTarget.h"
#include "archives/UnrarSoBackend.h"
#include "archives/WipeSecret.h"

#include <QFile>

#include <cstring>

namespace strivela {

namespace {

// A library that asks for the same member's password again and again has been given a wrong
// one each time; stop it rather than loop.
constexpr int kMaxPasswordRequestsPerMember = 3;

// Cuts the text to size - 1 bytes so that the terminator fits: with size 4, a six-byte text leaves
// three bytes and the zero. A null buffer or a size below 1 writes nothing.
void copyToBuffer(const QByteArray& text, char* buffer, qint64 size)
{
    if (!buffer || size <= 0)
        return;
    const qint64 length = std::min<qint64>(text.size(), size - 1);
    std::memcpy(buffer, text.constData(), static_cast<size_t>(length));
    buffer[length] = '\0';
}

// Given instead of an empty answer, so that the library fails on the data at once rather
// than waiting for a password that will not come.
QString placeholderPassword()
{
    return QStringLiteral("~strivela-no-password-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

} // namespace

CTKUnrar::CTKUnrar()
    : CTKUnrar(defaultLibrary())
{
}

CTKUnrar::CTKUnrar(std::shared_ptr<RarLibrary> library)
    : m_library(std::move(library))
{
}

// The session shares ownership of the library, so the library lives as long as any reader using
// it. Only the progress step and the disk guard are copied; the last error and the password flag
// start afresh.
std::unique_ptr<CTKUnrar> CTKUnrar::newSession() const
{
    std::unique_ptr<CTKUnrar> session(new CTKUnrar(m_library));
    session->m_intProgressSteps = m_intProgressSteps;
    session->m_guard = m_guard;
    return session;
}

CTKUnrar::~CTKUnrar() = default;

std::unique_ptr<RarLibrary> CTKUnrar::defaultLibrary()
{
    auto system = std::make_unique<UnrarSoBackend>();
    if (system->isAvailable())
        return system;
    return std::make_unique<LibarchiveRarBackend>();
}

bool CTKUnrar::ListRarFiles(const QString& strRarFile, QStringList& arrstrFilenames, const QString& strPassword)
{
    return ProcessRarFiles(RarMode::List, strRarFile, &arrstrFilenames, QString(), strPassword);
}

bool CTKUnrar::TestRarFiles(const QString& strRarFile, const QString& strPassword)
{
    return ProcessRarFiles(RarMode::Test, strRarFile, nullptr, QString(), strPassword);
}

bool CTKUnrar::ExtractRarFiles(const QString& strRarFile, const QString& strDestPath, const QString& strPassword)
{
    return ProcessRarFiles(RarMode::Extract, strRarFile, nullptr, strDestPath, strPassword);
}

// Only a name with a separator is lowered: "Page1.JPG" keeps its case, while "Ch1/Page1.JPG"
// becomes "page1.jpg". Code that compares names with files on disk must go through this function.
QString CTKUnrar::flatName(const QString& memberName)
{
    if (!memberName.contains(QLatin1Char('/')) && !memberName.contains(QLatin1Char('\\')))
        return memberName;
    return UnpackTarget::lastComponent(memberName).toLower();
}

QString CTKUnrar::openErrorText(int code)
{
    switch (code) {
    case RarCode::NoMemory: return QStringLiteral("Not enough memory");
    case RarCode::BadData: return QStringLiteral("Archive header broken");
    case RarCode::BadArchive: return QStringLiteral("File is not RAR archive");
    case RarCode::OpenError: return QStringLiteral("Cannot open file");
    default: return QStringLiteral("Unknown error");
    }
}

QString CTKUnrar::commentErrorText(int code)
{
    switch (code) {
    case RarCode::NoMemory: return QStringLiteral("Not enough memory");
    case RarCode::BadData: return QStringLiteral("Broken comment");
    case RarCode::UnknownFormat: return QStringLiteral("Unknown comment format");
    case RarCode::SmallBuffer: return QStringLiteral("Buffer too small, comments not completely read");
    default: return QStringLiteral("Unknown error");
    }
}

// BadData is the one code whose text depends on passwordFlag, because data decrypted with a wrong
// password also fails its checksum.
QString CTKUnrar::processErrorText(int code, bool passwordFlag)
{
    switch (code) {
    case RarCode::BadData:
        return passwordFlag ? QStringLiteral("CRC error - Wrong password?") : QStringLiteral("CRC error");
    case RarCode::BadArchive: return QStringLiteral("Bad volume");
    case RarCode::UnknownFormat: return QStringLiteral("Unknown archive format");
    case RarCode::OpenError: return QStringLiteral("Volume open error");
    case RarCode::CreateError: return QStringLiteral("File create error");
    case RarCode::CloseError: return QStringLiteral("File close error");
    case RarCode::ReadError: return QStringLiteral("Read error");
    case RarCode::WriteError: return QStringLiteral("Write error");
    case kArrayTooSmall: return QStringLiteral("Supplied array to small to fit all files");
    case kUnknownMode: return QStringLiteral("Unknown extracion mode");
    case kDiskSpace: return DiskSpaceGuard::message();
    case RarCode::CannotDecrypt:
        return QStringLiteral("Архив RAR зашифрован, а эта система не умеет расшифровывать архивы RAR "
                              "(для этого нужна библиотека unrar).");
    case RarCode::Unsupported:
        return QStringLiteral("Архив RAR использует возможность формата, которую эта система не поддерживает.");
    default: return QStringLiteral("Unknown error");
    }
}

void CTKUnrar::raiseProcessError(int code, const QString& fileName)
{
    // Stored before the handler runs, so strLastErrorMsg() is already current inside it, and is
    // set even when no handler is attached.
    m_strLastErrorMsg = processErrorText(code, m_passwordFlag);
    if (ProcessError)
        ProcessError(code, m_strLastErrorMsg, fileName);
}

bool CTKUnrar::ProcessRarFiles(RarMode mode, const QString& strRarFile, QStringList* arrstrFilenames,
                               const QString& strDestPath, const QString& strPassword)
{
    // An enum can hold a cast value outside its names, such as 3. It is refused here before any
    // state is reset or the archive is opened.
    if (mode != RarMode::List && mode != RarMode::Test && mode != RarMode::Extract) {
        raiseProcessError(kUnknownMode, strRarFile);
        return false;
    }
    m_mode = mode;
    m_destFolder = strDestPath;
    m_diskStopped = false;
    m_passwordRequests = 0;
    // Encrypted headers can make the library ask during open(), when there is no archive object
    // yet to take setPassword(); needPassword() answers from this copy.
    m_pendingPassword = strPassword;

    RarOpenData data;
    data.arcName = strRarFile;
    data.openMode = mode == RarMode::List ? RarOpenMode::List : RarOpenMode::Extract;
    // The callback captures this, so the archive must not outlive the reader; as a local of this
    // function it is destroyed on return.
    data.callback = [this](unsigned message, std::intptr_t p1, std::intptr_t p2) {
        return onLibraryMessage(message, p1, p2);
    };
    std::unique_ptr<RarArchive> archive = m_library ? m_library->open(data) : nullptr;
    if (!archive || data.openResult != RarCode::Success) {
        wipeSecret(m_pendingPassword);
        // open() may yield no archive while openResult still says Success, as it does without a
        // library. Unknown is reported then, so that OpenError never carries the success code.
        const int code = data.openResult != RarCode::Success ? data.openResult : RarCode::Unknown;
        m_strLastErrorMsg = openErrorText(code);
        if (OpenError)
            OpenError(code, m_strLastErrorMsg, strRarFile);
        return false;
    }
    archive->setCallback(data.callback);
    // The password given to the operation may already have opened encrypted headers; from
    // here on the library has it, and a further request means it was wrong.
    wipeSecret(m_pendingPassword);
    if (!strPassword.isEmpty()) {
        QByteArray password = strPassword.toUtf8();
        archive->setPassword(password);
        wipeSecret(password);
        m_passwordFlag = true;
    }
    reportComment(data, strRarFile);
    return readMembers(*archive, mode, strRarFile, arrstrFilenames, strDestPath);
}

// State 0 means there is nothing to report, 1 that the comment was read, and other values are
// error codes. A comment error is only told: the members are still read afterwards, and the
// operation can succeed with m_strLastErrorMsg set.
void CTKUnrar::reportComment(const RarOpenData& data, const QString& rarFile)
{
    if (data.commentState == 1) {
        if (CommentFound)
            CommentFound(rarFile, data.comment);
    } else if (data.commentState != 0) {
        m_strLastErrorMsg = commentErrorText(data.commentState);
        if (CommentError)
            CommentError(data.commentState, m_strLastErrorMsg, rarFile);
    }
}

bool CTKUnrar::readMembers(RarArchive& archive, RarMode mode, const QString& rarFile, QStringList* names,
                           const QString& destPath)
{
    // Without this, a first member named like the last one of the previous operation would be
    // taken for its continuation and be neither listed nor announced.
    m_previousName.clear();
    m_fileSize = 0;
    m_fileDone = 0;
    m_reportedPercent = 0;
    RarHeader header;
    int readResult = archive.readHeader(header);
    bool goOn = true;
    if (NextVolumne)
        NextVolumne(header.arcName, goOn);

    bool result = false;
    int slot = 0;
    QString unpackedName;
    const auto reportUnpacked = [&] {
        if (!unpackedName.isEmpty() && Unpacked)
            Unpacked(unpackedName);
        unpackedName.clear();
    };
    while (readResult == RarCode::Success) {
        // A repeated name is the next part of a member split over volumes. For headers a, a, b,
        // member a is started once, both parts are processed, and Unpacked(a) is raised when b
        // appears.
        if (header.fileName != m_previousName) {
            reportUnpacked();
            // A stop returns false without raising an error. The member before it has already been
            // reported as unpacked.
            if (mode == RarMode::Extract && StopRequested && StopRequested())
                return false;
            startMember(header);
            if (mode == RarMode::List) {
                // With two slots, the third name finds slot 2 outside the list and ends the
                // listing; the first two names stay filled in.
                if (!names || slot >= names->size()) {
                    raiseProcessError(kArrayTooSmall, header.fileName);
                    return false;
                }
                (*names)[slot++] = header.fileName;
            }
        }
        const int processed = processMember(archive, mode, header, destPath);
        if (processed != RarCode::Success) {
            // When processData() refused a block for lack of space, the library's own code only
            // reflects the abort, so the real cause replaces it.
            raiseProcessError(m_diskStopped ? kDiskSpace : processed, header.fileName);
            return false;
        }
        // Held back rather than reported now, since another part may follow. If that part fails,
        // the return above leaves the incomplete member unannounced.
        if (mode == RarMode::Extract && isWritten(header))
            unpackedName = flatName(header.fileName);
        result = true;
        readResult = archive.readHeader(header);
    }
    // The last member has no following header to trigger its report.
    reportUnpacked();
    // A damaged header simply ends the list, as the end of the archive does; but an archive
    // this library cannot read at all for a reason the user can act on is said so.
    if (readResult == RarCode::CannotDecrypt || readResult == RarCode::Unsupported) {
        raiseProcessError(readResult, rarFile);
        return false;
    }
    return result;
}

void CTKUnrar::startMember(const RarHeader& header)
{
    // The size arrives as two 32-bit halves: high 1 and low 5 give 4294967296 + 5 = 4294967301
    // bytes.
    m_fileSize = static_cast<double>(header.unpSizeHigh) * 4294967296.0 + static_cast<double>(header.unpSize);
    m_fileDone = 0;
    m_reportedPercent = 0;
    m_passwordRequests = 0;
    // The version is packed as major times ten plus minor, so 29 is passed on as 2 and 9.
    if (ProcessingFile)
        ProcessingFile(header.fileName, m_fileSize, QDateTime::currentDateTime(), static_cast<int>(header.unpVer / 10),
                       static_cast<int>(header.unpVer % 10), static_cast<int>(header.method), header.fileAttr);
    m_previousName = header.fileName;
}

// Unwanted members still go through processFile() as Skip, because the library has to move past
// their data before the next header can be read.
int CTKUnrar::processMember(RarArchive& archive, RarMode mode, const RarHeader& header, const QString& destPath)
{
    if (mode == RarMode::List)
        return archive.processFile(RarOperation::Skip, QString(), QString());
    if (mode == RarMode::Test)
        return archive.processFile(RarOperation::Test, QString(), QString());
    if (!isWritten(header))
        return archive.processFile(RarOperation::Skip, QString(), QString());
    return archive.processFile(RarOperation::Extract, destPath, AddBackslash(destPath) + flatName(header.fileName));
}

// Evaluated by processMember() before a member is handled and again by readMembers() afterwards.
// MemberWanted must therefore give the same answer both times, or a written member goes unreported
// or a skipped one is reported.
bool CTKUnrar::isWritten(const RarHeader& header) const
{
    // Only regular files with a usable name are unpacked: a folder, link or device from an
    // archive could otherwise lead later writes out of the work folder.
    const QString name = flatName(header.fileName);
    return header.kind == RarEntryKind::File && UnpackTarget::isPlainName(name) && (!MemberWanted || MemberWanted(name));
}

int CTKUnrar::onLibraryMessage(unsigned message, std::intptr_t p1, std::intptr_t p2)
{
    switch (message) {
    case RarMessage::ChangeVolume:
        return changeVolume(reinterpret_cast<char*>(p1), static_cast<int>(p2));
    case RarMessage::ProcessData:
        return processData(static_cast<qint64>(p2));
    case RarMessage::NeedPassword:
        return needPassword(reinterpret_cast<char*>(p1), static_cast<qint64>(p2));
    default:
        return 0;
    }
}

int CTKUnrar::changeVolume(char* nameBuffer, int kind)
{
    if (!nameBuffer)
        return -1;
    // The length is bounded by the buffer size, so a name that fills the buffer without a
    // terminator is not read past its end.
    const QString volume = QFile::decodeName(
        QByteArray(nameBuffer, static_cast<int>(strnlen(nameBuffer, RarMessage::kVolumeNameBufferSize))));
    // VolumeAsk wants a replacement path, which is written back into the library's own buffer.
    // With no handler, or an empty newName, the answer is -1 and the operation is given up. Other
    // kinds merely announce the volume, and the handler may still refuse it.
    if (kind == RarMessage::VolumeAsk) {
        QString newName;
        if (MissingFile)
            MissingFile(volume, newName);
        if (newName.isEmpty())
            return -1;
        copyToBuffer(QFile::encodeName(newName), nameBuffer, RarMessage::kVolumeNameBufferSize);
        return 1;
    }
    bool goOn = true;
    if (NextVolumne)
        NextVolumne(volume, goOn);
    return goOn ? 1 : -1;
}

int CTKUnrar::processData(qint64 bytes)
{
    // Only extraction writes to disk, so listing and testing never consult the guard. The block is
    // checked before it is counted as done.
    if (m_mode == RarMode::Extract && !m_guard.allows(m_destFolder, bytes)) {
        m_diskStopped = true;
        return -1;
    }
    m_fileDone += static_cast<double>(bytes);
    // A member of declared size zero has no percentage, and the division below must not run for
    // it.
    if (m_fileSize != 0) {
        const qint64 percent = roundHalfEven(m_fileDone / m_fileSize * 100.0);
        // With steps of 4, the first event comes at 5 percent and moves the mark to 4, the next at
        // 9. Each block raises at most one event and moves the mark one step, even if it jumps
        // from 0 to 50 percent.
        if (m_reportedPercent + m_intProgressSteps < percent) {
            if (Progress)
                Progress(m_fileSize, m_fileDone);
            m_reportedPercent += m_intProgressSteps;
        }
    }
    return 1;
}

int CTKUnrar::needPassword(char* buffer, qint64 size)
{
    // The count restarts with each operation and each new member, so the fourth request for one
    // member is refused.
    if (!buffer || size <= 0 || ++m_passwordRequests > kMaxPasswordRequestsPerMember)
        return -1;
    m_passwordFlag = true;
    QString answer;
    // The swap empties m_pendingPassword, so the operation's password is offered once; a second
    // request goes to MissingPassword.
    if (!m_pendingPassword.isEmpty())
        std::swap(answer, m_pendingPassword);
    else if (MissingPassword)
        MissingPassword(answer);
    if (answer.isEmpty())
        answer = placeholderPassword();
    QByteArray bytes = answer.toUtf8();
    wipeSecret(answer);
    copyToBuffer(bytes, buffer, size);
    wipeSecret(bytes);
    return 0;
}

} // namespace strivela
