/*
 * Reads RAR archives through libarchive and answers in the result codes and callback messages of
 * the unrar library. open() builds a LibarchiveRarArchive, which finds the volumes, scans for RAR5
 * encryption and opens the set; the caller then alternates readHeader() and processFile(), which
 * works on the member whose header came last. Two fallbacks change that path. When a volume is
 * missing, the set is lengthened and reopened at the same member; when libarchive lacks a feature,
 * a single RAR 4 file passes to unarr, and a non-null m_unarr then takes over the reading.
 */
#include "archives/LibarchiveRarBackend.h"

#include "archives/ArchiveHandle.h"
#include "archives/Rar5HeaderScan.h"
#include "archives/RarVolumeChain.h"
#include "archives/UnarrRarReader.h"
#include "archives/UnpackTarget.h"
#include "common/CallbackBarrier.h"
#include "common/OwnedFd.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace strivela {

namespace {

// unrar hands volume names over in a buffer of fixed size, zero-terminated.
QByteArray volumeNameBuffer(const QString& path)
{
    // Cutting at 1023 bytes leaves room for the final zero, and the padding makes the buffer 1024
    // bytes whatever the name: a 20-byte name gets 1004 zeros, a 1500-byte one is cut and gets
    // one.
    QByteArray name = QFile::encodeName(path).left(RarMessage::kVolumeNameBufferSize - 1);
    name.append(QByteArray(RarMessage::kVolumeNameBufferSize - name.size(), '\0'));
    return name;
}

// The decision rests on the wording of libarchive's message, compared in lower case; a null
// message counts as empty and gives false.
bool soundsUnsupported(const char* error)
{
    const QString text = QString::fromLocal8Bit(error ? error : "").toLower();
    return text.contains(QLatin1String("unsupported")) || text.contains(QLatin1String("support unavailable"))
        || text.contains(QLatin1String("not supported"));
}

class LibarchiveRarArchive : public RarArchive {
public:
    LibarchiveRarArchive(const QString& arcName, RarCallback callback);
    ~LibarchiveRarArchive() override;

    int openResult() const { return m_openResult; }
    void setCallback(RarCallback callback) override { m_callback = std::move(callback); }
    void setPassword(const QByteArray&) override {}
    int readHeader(RarHeader& header) override;
    int processFile(RarOperation operation, const QString& destPath, const QString& destName) override;

private:
    bool openVolumes();
    bool announceVolume(int index, const QString& path);
    bool reopenAt(int headers);
    bool recoverMissingVolume();
    void fillHeader(RarHeader& header) const;
    bool entryEncrypted() const;
    int copyMember(RarOperation operation, const QString& destName);
    int readIntoTarget(UnpackTarget* target);
    int dataError() const;
    la_ssize_t readData(char* buffer, size_t capacity);
    bool skipData();
    bool canHandOver() const;
    // unarr reads on from member (from the start when empty); false when it cannot.
    bool handOver(const QString& member);
    int readHandedOverHeader(RarHeader& header);

    RarCallback m_callback;
    QStringList m_volumes;
    // The volume callbacks run inside libarchive, and the announcement of a volume reaches the
    // reader's handlers from there.
    CallbackBarrier m_barrier;
    // Declared before the handle: the handle's last callbacks still reach the chain.
    std::unique_ptr<RarVolumeChain> m_chain;
    ArchivePtr m_archive;
    // Owned by m_archive, so it dies with the handle.
    archive_entry* m_entry = nullptr;
    // Headers libarchive has delivered since the last open, the count reopenAt() needs to get back
    // to the current member.
    int m_headersRead = 0;
    int m_announcedVolume = 0;
    // Stays set once a volume was refused or could not be supplied, so that recoverMissingVolume()
    // does not ask again.
    bool m_volumeRefused = false;
    // Set when a member's data stopped early, which tells processFile() to try for another volume
    // and unpack the member again.
    bool m_truncated = false;
    int m_openResult = RarCode::Success;
    // Filled from the one file the caller named; further volumes are not scanned.
    Rar5HeaderScan::Result m_rar5;
    // Where libarchive gives up on a RAR 4 archive (solid ones, whose members after the first
    // it neither lists nor unpacks), unarr reads the rest of the members.
    std::unique_ptr<UnarrRarReader> m_unarr;
    QString m_lastFile;
};

LibarchiveRarArchive::LibarchiveRarArchive(const QString& arcName, RarCallback callback)
    : m_callback(std::move(callback))
    , m_volumes(RarVolumeChain::volumeSet(arcName))
    , m_rar5(Rar5HeaderScan::scanFile(arcName))
{
    const QFileInfo info(arcName);
    if (!info.isFile() || !info.isReadable()) {
        m_openResult = RarCode::OpenError;
        return;
    }
    // m_archive is null when libarchive could not create a handle, so it is tested before its
    // error number is read. A format error becomes BadArchive, other failures OpenError.
    if (!openVolumes())
        m_openResult = m_archive && archive_errno(m_archive.get()) == kFileFormatErrno ? RarCode::BadArchive
                                                                                               : RarCode::OpenError;
}

LibarchiveRarArchive::~LibarchiveRarArchive()
{
    // Closing the handle here runs its last callbacks while the chain, the barrier and the other
    // members still exist.
    m_archive.reset();
}

bool LibarchiveRarArchive::openVolumes()
{
    // A chain of the old handle's must outlive its last callbacks, which the reset runs.
    m_archive.reset(archive_read_new());
    m_chain = std::make_unique<RarVolumeChain>(m_barrier, [this](int index, const QString& path) {
        return announceVolume(index, path);
    });
    // The entry belonged to the handle just closed, and the new one starts again before the first
    // header.
    m_entry = nullptr;
    m_headersRead = 0;
    if (!m_archive)
        return false;
    archive* a = m_archive.get();
    // With just the two RAR formats enabled, a file of another kind is refused instead of being
    // read as, say, a ZIP.
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    if (!m_chain->attach(a, m_volumes))
        return false;
    const bool opened = archive_read_open1(a) == ARCHIVE_OK;
    // An exception from a handler must not travel through libarchive's C code, so it is held back
    // until the call has returned and thrown again here.
    m_barrier.rethrowCaught();
    return opened;
}

bool LibarchiveRarArchive::announceVolume(int index, const QString& path)
{
    // Each volume is announced once, however often the set is read again from its start.
    if (index <= m_announcedVolume)
        return true;
    // The count starts at 0, so the first volume gives no notice. After volumes 1 and 2 were
    // announced, a reopened set passes both in silence and calls back again at 3.
    m_announcedVolume = index;
    QByteArray name = volumeNameBuffer(path);
    // An answer of -1 refuses; without a callback the change goes ahead. The flag outlives the
    // failed read, so that the error is later told as a volume that could not be opened and not as
    // bad data.
    if (m_callback
        && m_callback(RarMessage::ChangeVolume, reinterpret_cast<std::intptr_t>(name.data()), RarMessage::VolumeNotify) == -1) {
        m_volumeRefused = true;
        return false;
    }
    return true;
}

// Going back takes a fresh handle: the headers are read again from the start until m_entry is the
// member that was current. For headers = 3 the third header is read and its data is still
// untouched.
bool LibarchiveRarArchive::reopenAt(int headers)
{
    if (!openVolumes())
        return false;
    for (int i = 0; i < headers; ++i) {
        const int r = archive_read_next_header(m_archive.get(), &m_entry);
        m_barrier.rethrowCaught();
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            return false;
    }
    // Set last, because openVolumes() put the count back to 0.
    m_headersRead = headers;
    return true;
}

// A set whose next volume is missing: ask for it as unrar does, and on an answer start over
// with the longer set, back at the member that ran short.
bool LibarchiveRarArchive::recoverMissingVolume()
{
    const QString last = m_volumes.last();
    const QString expected = RarVolumeChain::nextVolumeName(last);
    // A lone file counts as part of a set by its name: book.part1.rar qualifies, book.rar does
    // not, so a damaged single archive raises no question about a next volume.
    const bool isVolumeSet = m_volumes.size() > 1 || last.contains(QRegularExpression(
        QStringLiteral("\\.part\\d+\\.rar$"), QRegularExpression::CaseInsensitiveOption));
    if (m_volumeRefused || expected.isEmpty() || !isVolumeSet || m_volumes.size() >= RarVolumeChain::kMaxVolumes)
        return false;
    QByteArray name = volumeNameBuffer(expected);
    // Going on takes an answer of 1 here, unlike the notice, where anything but -1 will do.
    if (!m_callback
        || m_callback(RarMessage::ChangeVolume, reinterpret_cast<std::intptr_t>(name.data()), RarMessage::VolumeAsk) != 1) {
        m_volumeRefused = true;
        return false;
    }
    // The callback may have written another name over the expected one, so the buffer is read
    // back.
    const QString answered = QFile::decodeName(name.constData());
    // A file already in the set is turned down, since appending it again would not supply the
    // missing data.
    if (!QFileInfo(answered).isFile() || m_volumes.contains(answered)) {
        m_volumeRefused = true;
        return false;
    }
    m_volumes += RarVolumeChain::volumeSet(answered);
    // The count is passed by value, so it survives the reset to 0 inside openVolumes().
    return reopenAt(m_headersRead);
}

int LibarchiveRarArchive::readHeader(RarHeader& header)
{
    header = RarHeader();
    header.arcName = m_volumes.value(m_chain ? m_chain->currentVolume() : 0);
    if (m_unarr)
        return readHandedOverHeader(header);
    if (!m_archive)
        return RarCode::BadArchive;
    const int r = archive_read_next_header(m_archive.get(), &m_entry);
    m_barrier.rethrowCaught();
    // A warning still comes with a usable header.
    if (r == ARCHIVE_OK || r == ARCHIVE_WARN) {
        ++m_headersRead;
        fillHeader(header);
        if (header.kind == RarEntryKind::File)
            m_lastFile = header.fileName;
        return RarCode::Success;
    }
    // With no current member, processFile() answers Unknown instead of working on a stale entry.
    m_entry = nullptr;
    if (r == ARCHIVE_EOF)
        return RarCode::EndArchive;
    // libarchive 3.6 refuses RAR4 encrypted headers at the first header and flags it;
    // RAR5 encrypted headers are known from our own scan.
    if (m_rar5.headersEncrypted || (m_headersRead == 0 && archive_read_has_encrypted_entries(m_archive.get()) > 0))
        return RarCode::CannotDecrypt;
    if (soundsUnsupported(archive_error_string(m_archive.get()))) {
        // unarr passes folder entries by, so the place to go on from is the last file listed.
        if (handOver(m_lastFile))
            return readHandedOverHeader(header);
        return RarCode::Unsupported;
    }
    // The reopened set stands at the last header delivered, so the repeated call tries again the
    // header that failed.
    if (recoverMissingVolume())
        return readHeader(header);
    return m_volumeRefused ? RarCode::OpenError : RarCode::BadData;
}

bool LibarchiveRarArchive::canHandOver() const
{
    if (m_volumes.size() != 1)
        return false;
    QFile file(m_volumes.first());
    // The seventh byte tells the formats apart: 00 here, 01 in a RAR5 file. The length is given
    // because the signature itself ends in a zero byte.
    return file.open(QIODevice::ReadOnly) && file.read(7) == QByteArray("Rar!\x1a\x07\x00", 7);
}

bool LibarchiveRarArchive::handOver(const QString& member)
{
    if (!canHandOver())
        return false;
    m_unarr = UnarrRarReader::open(m_volumes.first());
    // A reader that cannot find the member is dropped, because a non-null m_unarr sends later
    // calls away from libarchive.
    if (m_unarr && !member.isEmpty() && !m_unarr->seek(member))
        m_unarr.reset();
    return m_unarr != nullptr;
}

int LibarchiveRarArchive::readHandedOverHeader(RarHeader& header)
{
    // The libarchive entry no longer describes the current member; clearing it also turns off the
    // size comparison in readIntoTarget().
    m_entry = nullptr;
    if (!m_unarr->next())
        return m_unarr->atEnd() ? RarCode::EndArchive : RarCode::BadData;
    header.fileName = m_unarr->name();
    const auto size = static_cast<quint64>(m_unarr->size());
    // The 64-bit size goes out in two halves: 5 GiB is 0x140000000, which gives 0x40000000 low and
    // 1 high.
    header.unpSize = static_cast<quint32>(size & 0xFFFFFFFFu);
    header.unpSizeHigh = static_cast<quint32>(size >> 32);
    // canHandOver() admits RAR 4 alone, hence the version that fillHeader() gives that format.
    header.unpVer = 29;
    header.kind = RarEntryKind::File;
    return RarCode::Success;
}

void LibarchiveRarArchive::fillHeader(RarHeader& header) const
{
    header.fileName = memberPath(m_entry);
    // An unset size is passed on as 0, which a caller cannot tell from an empty file.
    const quint64 size = archive_entry_size_is_set(m_entry) ? static_cast<quint64>(archive_entry_size(m_entry)) : 0;
    header.unpSize = static_cast<quint32>(size & 0xFFFFFFFFu);
    header.unpSizeHigh = static_cast<quint32>(size >> 32);
    // libarchive does not pass the unpacker version on; these are the versions the two
    // formats are written with.
    header.unpVer = archive_format(m_archive.get()) == ARCHIVE_FORMAT_RAR_V5 ? 50 : 29;
    header.fileAttr = static_cast<unsigned>(archive_entry_mode(m_entry));
    const auto type = archive_entry_filetype(m_entry);
    // Hard links are tested first, since their entry can carry the type of a regular file.
    if (archive_entry_hardlink(m_entry) || type == AE_IFLNK)
        header.kind = RarEntryKind::Link;
    else if (type == AE_IFDIR)
        header.kind = RarEntryKind::Directory;
    else if (type == AE_IFREG)
        header.kind = RarEntryKind::File;
    else
        header.kind = RarEntryKind::Other;
    header.flags = (header.kind == RarEntryKind::Directory ? 0x20u : 0u) | (entryEncrypted() ? 0x04u : 0u);
}

bool LibarchiveRarArchive::entryEncrypted() const
{
    if (!m_entry)
        return false;
    if (archive_entry_is_data_encrypted(m_entry))
        return true;
    // RAR5 members are matched by name, so if two share a name and one is encrypted, both count as
    // encrypted.
    return m_rar5.encryptedFiles.contains(memberPath(m_entry));
}

int LibarchiveRarArchive::dataError() const
{
    // After the handover libarchive's error state says nothing about the data being read.
    if (m_unarr)
        return RarCode::BadData;
    const int error = archive_errno(m_archive.get());
    // A refused volume is the cause behind whatever libarchive then reports, so it outranks the
    // message and the error number.
    if (m_volumeRefused)
        return RarCode::OpenError;
    if (soundsUnsupported(archive_error_string(m_archive.get())))
        return RarCode::Unsupported;
    return error == EIO ? RarCode::ReadError : RarCode::BadData;
}

int LibarchiveRarArchive::processFile(RarOperation operation, const QString&, const QString& destName)
{
    // A skip needs no work here, as the next readHeader() moves unarr on.
    if (m_unarr)
        return operation == RarOperation::Skip ? RarCode::Success : copyMember(operation, destName);
    if (!m_entry)
        return RarCode::Unknown;
    if (operation == RarOperation::Skip) {
        if (skipData())
            return RarCode::Success;
        return entryEncrypted() ? RarCode::CannotDecrypt : dataError();
    }
    // Asking for a password would be pointless: whatever the answer, libarchive cannot use it.
    if (entryEncrypted())
        return RarCode::CannotDecrypt;
    // Folders, links and special entries create nothing on disk, yet report Success once their
    // data is passed.
    if (operation == RarOperation::Extract && archive_entry_filetype(m_entry) != AE_IFREG)
        return skipData() ? RarCode::Success : dataError();
    int result = copyMember(operation, destName);
    // libarchive cannot go on after such a member, so unarr takes over from it.
    if (result == RarCode::Unsupported && handOver(memberPath(m_entry)))
        return copyMember(operation, destName);
    // Each round lengthens the set, reopens it at this member and unpacks from the first byte, so
    // ProcessData is announced again for bytes already seen. The loop ends when the member no
    // longer runs short or no further volume is supplied.
    while (m_truncated && recoverMissingVolume())
        result = copyMember(operation, destName);
    return m_truncated && m_volumeRefused ? RarCode::OpenError : result;
}

int LibarchiveRarArchive::copyMember(RarOperation operation, const QString& destName)
{
    m_truncated = false;
    if (operation != RarOperation::Extract)
        return readIntoTarget(nullptr);
    const QString name = UnpackTarget::lastComponent(destName);
    // The folder is what remains before the name: in /tmp/w/a.jpg the name takes 5 of 12
    // characters, which leaves the first 7, /tmp/w/.
    UnpackTarget target(destName.left(destName.size() - name.size()));
    const UnpackTarget::Result begun = target.begin(name, true);
    if (begun != UnpackTarget::Result::Ok)
        return RarCode::CreateError;
    const int result = readIntoTarget(&target);
    if (result != RarCode::Success)
        return result;
    // A full disk can show up as late as finish(), and is then reported like a failed write.
    if (target.finish() != UnpackTarget::Result::Ok)
        return target.errorNumber() == ENOSPC ? RarCode::WriteError : RarCode::CloseError;
    return RarCode::Success;
}

// Gives both readers one contract for readIntoTarget(): the byte count, 0 at the end, a negative
// number on failure.
la_ssize_t LibarchiveRarArchive::readData(char* buffer, size_t capacity)
{
    if (m_unarr)
        return static_cast<la_ssize_t>(m_unarr->read(buffer, static_cast<qint64>(capacity)));
    const la_ssize_t n = archive_read_data(m_archive.get(), buffer, capacity);
    m_barrier.rethrowCaught();
    return n;
}

bool LibarchiveRarArchive::skipData()
{
    // Unlike a header, a skip that ends in a warning counts as failed.
    const bool skipped = archive_read_data_skip(m_archive.get()) == ARCHIVE_OK;
    m_barrier.rethrowCaught();
    return skipped;
}

// Pulls the member through one buffer, block by block. A null target, as for a test, means the
// data is unpacked and announced but not written.
int LibarchiveRarArchive::readIntoTarget(UnpackTarget* target)
{
    QByteArray buffer(static_cast<int>(kArchiveBlockSize), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const la_ssize_t n = readData(buffer.data(), kArchiveBlockSize);
        if (n == 0)
            break;
        if (n < 0) {
            // Set for any read error; recoverMissingVolume() decides whether a further volume
            // could help.
            m_truncated = true;
            return dataError();
        }
        // Like unrar, announce the data before writing it, so that the answer can stop it.
        if (m_callback
            && m_callback(RarMessage::ProcessData, reinterpret_cast<std::intptr_t>(buffer.constData()), n) == -1)
            return RarCode::Unknown;
        if (target && target->write(buffer.constData(), n) != UnpackTarget::Result::Ok)
            return RarCode::WriteError;
        total += n;
    }
    // A member cut short by a missing volume can end without an error from libarchive.
    if (m_entry && archive_entry_size_is_set(m_entry) && total != archive_entry_size(m_entry)) {
        // With 1000 bytes declared and 600 read, the member is marked short so that processFile()
        // can ask for the next volume.
        m_truncated = true;
        return RarCode::BadData;
    }
    return RarCode::Success;
}

} // namespace

// data.openMode is not consulted: listing and extracting open the archive alike. On failure the
// object is destroyed and the reason stays in data.openResult.
std::unique_ptr<RarArchive> LibarchiveRarBackend::open(RarOpenData& data)
{
    data.commentState = 0;
    auto archive = std::make_unique<LibarchiveRarArchive>(data.arcName, data.callback);
    data.openResult = archive->openResult();
    if (data.openResult != RarCode::Success)
        return nullptr;
    return archive;
}

QString LibarchiveRarBackend::name() const
{
    return QStringLiteral("libarchive");
}

} // namespace strivela
