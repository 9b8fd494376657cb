#include "archives/ZipCentralDirectory.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <langinfo.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace strivela {

namespace {

using Member = ZipCentralDirectory::Member;
using Locale = ZipCentralDirectory::Locale;

// libarchive looks for the end record in the file's last 16 KiB only; one further back (a
// long archive comment) makes it read the archive as a stream, member by member.
constexpr qint64 kTailSize = 16 * 1024;
constexpr qint64 kEndSize = 22;
constexpr qint64 kLocatorSize = 20;
constexpr qint64 kZip64EndMinSize = 56;
constexpr quint64 kZip64EndMaxSize = 16384;
constexpr qint64 kEntrySize = 46;
constexpr quint64 kLocalHeaderSize = 30;
constexpr quint64 kInt64Max = quint64(std::numeric_limits<qint64>::max());
constexpr quint64 kUnset32 = 0xffffffffu;

constexpr quint16 kFlagEncrypted = 1u << 0;
constexpr quint16 kFlagStrongEncryption = 1u << 6;
constexpr quint16 kFlagUtf8 = 1u << 11;
constexpr quint16 kFlagDirectoryEncrypted = 1u << 13;

constexpr quint8 kSystemDos = 0;
constexpr quint8 kSystemUnix = 3;
constexpr quint32 kDosDirectory = 0x10;
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kTypeFifo = 0010000;
constexpr quint32 kTypeDirectory = 0040000;
constexpr quint32 kTypeRegular = 0100000;

// Where the directory lies, as its end record says.
struct Place {
    quint64 offset = 0;
    quint64 size = 0;
    quint64 count = 0;
};

// One directory entry and the stored name's length, which the layout check needs.
struct Parsed {
    Member member;
    quint64 nameLength = 0;
};

bool fits(const QByteArray& bytes, qint64 at, qint64 length)
{
    return at >= 0 && length >= 0 && at <= bytes.size() - length;
}

// A little-endian field of width bytes; the caller has checked that it fits.
quint64 field(const QByteArray& bytes, qint64 at, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[int(at + i)]);
    return value;
}

bool signatureAt(const QByteArray& bytes, qint64 at, const char* signature)
{
    return fits(bytes, at, 4) && std::memcmp(bytes.constData() + at, signature, 4) == 0;
}

std::optional<QByteArray> readAt(QIODevice& file, quint64 at, quint64 length)
{
    if (at > kInt64Max || !file.seek(qint64(at)))
        return {};
    QByteArray bytes = file.read(qint64(length));
    if (quint64(bytes.size()) != length)
        return {};
    return bytes;
}

// The last end record signature in the tail, where libarchive's backward search stops; at
// the tail's very start versions of libarchive disagree, so that place is not taken.
qint64 lastEndRecord(const QByteArray& tail)
{
    for (qint64 i = tail.size() - kEndSize; i > 0; --i) {
        if (signatureAt(tail, i, "PK\x05\x06"))
            return i;
    }
    return -1;
}

// The plain end record at at in the tail, which starts at file offset tailStart.
std::optional<Place> plainEnd(const QByteArray& tail, qint64 at, qint64 tailStart)
{
    const quint64 disk = field(tail, at + 4, 2);
    const quint64 directoryDisk = field(tail, at + 6, 2);
    const quint64 onThisDisk = field(tail, at + 8, 2);
    const quint64 total = field(tail, at + 10, 2);
    const quint64 size = field(tail, at + 12, 4);
    const quint64 offset = field(tail, at + 16, 4);
    if (disk != 0 || directoryDisk != 0 || onThisDisk != total)
        return {};
    // The directory ends where its end record starts: nothing was put in front of the
    // archive (libarchive would shift every offset) and nothing lies in between.
    if (offset + size != quint64(tailStart + at))
        return {};
    return Place{offset, size, total};
}

// The ZIP64 end record that the locator at at in the tail points to.
std::optional<Place> zip64End(QIODevice& file, const QByteArray& tail, qint64 at, qint64 tailStart)
{
    const quint64 locatorPlace = quint64(tailStart + at);
    if (field(tail, at + 4, 4) != 0 || field(tail, at + 16, 4) != 1)
        return {};
    const quint64 recordPlace = field(tail, at + 8, 8);
    if (locatorPlace < quint64(kZip64EndMinSize) || recordPlace > locatorPlace - kZip64EndMinSize)
        return {};
    const std::optional<QByteArray> record = readAt(file, recordPlace, kZip64EndMinSize);
    if (!record || !signatureAt(*record, 0, "PK\x06\x06"))
        return {};
    const quint64 declared = field(*record, 4, 8);
    if (declared + 12 < quint64(kZip64EndMinSize) || declared > kZip64EndMaxSize - 12
        || recordPlace + declared + 12 > locatorPlace)
        return {};
    const quint64 onThisDisk = field(*record, 24, 8);
    const quint64 total = field(*record, 32, 8);
    const quint64 size = field(*record, 40, 8);
    const quint64 offset = field(*record, 48, 8);
    if (field(*record, 16, 4) != 0 || field(*record, 20, 4) != 0 || onThisDisk != total)
        return {};
    if (offset > recordPlace || size != recordPlace - offset)
        return {};
    return Place{offset, size, total};
}

std::optional<Place> findDirectory(QIODevice& file, const QByteArray& tail, qint64 tailStart)
{
    const qint64 at = lastEndRecord(tail);
    if (at < 0)
        return {};
    if (quint64(at + kEndSize) + field(tail, at + 20, 2) > quint64(tail.size()))
        return {};
    // A ZIP64 locator right before the end record wins over the plain record, as in libarchive.
    if (at >= kLocatorSize && signatureAt(tail, at - kLocatorSize, "PK\x06\x07"))
        return zip64End(file, tail, at - kLocatorSize, tailStart);
    return plainEnd(tail, at, tailStart);
}

// The sizes and the offset a ZIP64 field replaces, each only where the entry holds 0xffffffff,
// in the order the format gives them.
bool readZip64Field(const QByteArray& data, Member& member)
{
    qint64 at = 0;
    for (quint64* value : {&member.size, &member.compressedSize, &member.localHeaderOffset}) {
        if (*value != kUnset32)
            continue;
        if (!fits(data, at, 8) || field(data, at, 8) > kInt64Max)
            return false;
        *value = field(data, at, 8);
        at += 8;
    }
    return true;
}

// False for an extra field that libarchive refuses, or that changes the name or the file type
// libarchive gives (a Unicode name field, the "xl" attributes).
bool readExtraField(quint16 id, const QByteArray& data, Member& member)
{
    switch (id) {
    case 0x0001: return readZip64Field(data, member);
    case 0x5455: return !data.isEmpty();
    case 0x9901: return data.size() >= 6;
    case 0x7075:
    case 0x6c78: return false;
    default: return true;
    }
}

bool readExtra(const QByteArray& extra, Member& member)
{
    qint64 at = 0;
    while (fits(extra, at, 4)) {
        const quint16 id = quint16(field(extra, at, 2));
        const qint64 length = qint64(field(extra, at + 2, 2));
        at += 4;
        if (!fits(extra, at, length) || !readExtraField(id, extra.mid(int(at), int(length)), member))
            return false;
        at += length;
    }
    // Stray bytes after the last field: libarchive passes over some and refuses others.
    return at == extra.size();
}

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return quint8(c) < 0x80; });
}

// A UTF-16 surrogate written as UTF-8, which libarchive may join with its pair where Qt
// would not.
bool hasEncodedSurrogate(const QByteArray& bytes)
{
    for (int i = 0; i + 1 < bytes.size(); ++i) {
        if (quint8(bytes[i]) == 0xed && (quint8(bytes[i + 1]) & 0xe0) == 0xa0)
            return true;
    }
    return false;
}

// The name as the program gets it through libarchive: a name marked UTF-8 is converted by
// libarchive, which marks a bad byte its own way, so only a well-formed one is answered for;
// an unmarked name reaches the program as stored (libarchive's conversion of it to UTF-8
// fails or changes nothing), and Qt decodes it as UTF-8. Backslashes are turned into slashes
// by some versions of libarchive and not by others.
std::optional<QString> decodedName(const QByteArray& raw, bool markedUtf8, Locale locale)
{
    if (raw.isEmpty() || raw.contains('\0') || raw.contains('\\'))
        return {};
    if (isAscii(raw))
        return QString::fromLatin1(raw);
    if (locale != Locale::Utf8 || hasEncodedSurrogate(raw))
        return {};
    QString name = QString::fromUtf8(raw);
    if (markedUtf8 && name.toUtf8() != raw)
        return {};
    return name;
}

// Whether the member is a folder, from its attributes as libarchive reads them and the name's
// trailing "/"; nothing for a link or a device, which libarchive lists its own way, and for a
// folder without the "/", which versions of libarchive name differently.
std::optional<bool> isFolder(quint8 system, quint32 external, const QByteArray& raw)
{
    quint32 type = 0;
    if (system == kSystemUnix)
        type = (external >> 16) & kTypeMask;
    else if (system == kSystemDos)
        type = (external & kDosDirectory) ? kTypeDirectory : kTypeRegular;
    if (type == kTypeFifo)
        type = kTypeRegular;
    const bool slash = raw.endsWith('/');
    if ((type != 0 && type != kTypeRegular && type != kTypeDirectory) || (type == kTypeDirectory && !slash))
        return {};
    return slash;
}

// The entry at at, which is moved past it.
std::optional<Parsed> parseEntry(const QByteArray& directory, qint64& at, Locale locale)
{
    if (!fits(directory, at, kEntrySize) || !signatureAt(directory, at, "PK\x01\x02"))
        return {};
    const quint8 system = quint8(directory[int(at + 5)]);
    const quint16 flags = quint16(field(directory, at + 8, 2));
    const qint64 nameLength = qint64(field(directory, at + 28, 2));
    const qint64 extraLength = qint64(field(directory, at + 30, 2));
    const qint64 commentLength = qint64(field(directory, at + 32, 2));
    const qint64 nameAt = at + kEntrySize;
    if (!fits(directory, nameAt, nameLength + extraLength + commentLength))
        return {};
    if ((flags & (kFlagStrongEncryption | kFlagDirectoryEncrypted)) || field(directory, at + 34, 2) != 0)
        return {};
    Parsed parsed;
    Member& member = parsed.member;
    member.method = quint16(field(directory, at + 10, 2));
    member.compressedSize = field(directory, at + 20, 4);
    member.size = field(directory, at + 24, 4);
    member.localHeaderOffset = field(directory, at + 42, 4);
    member.encrypted = flags & kFlagEncrypted;
    const QByteArray raw = directory.mid(int(nameAt), int(nameLength));
    const std::optional<QString> name = decodedName(raw, flags & kFlagUtf8, locale);
    const std::optional<bool> folder = isFolder(system, quint32(field(directory, at + 38, 4)), raw);
    if (!name || !folder || !readExtra(directory.mid(int(nameAt + nameLength), int(extraLength)), member))
        return {};
    member.path = *name;
    member.directory = *folder;
    parsed.nameLength = quint64(nameLength);
    at = nameAt + nameLength + extraLength + commentLength;
    return parsed;
}

std::optional<QVector<Parsed>> parseDirectory(const QByteArray& directory, quint64 count, Locale locale)
{
    if (count > quint64(directory.size() / kEntrySize))
        return {};
    QVector<Parsed> members;
    members.reserve(int(count));
    qint64 at = 0;
    for (quint64 i = 0; i < count; ++i) {
        std::optional<Parsed> parsed = parseEntry(directory, at, locale);
        if (!parsed)
            return {};
        members.append(std::move(*parsed));
    }
    if (at != directory.size())
        return {};
    return members;
}

// Every member's local header, name and data fit before the next member's, and the last
// one's before the directory: no member overlaps another, none lies past the directory.
// Local headers may carry more extra bytes than the directory says, so this is a least size.
bool laidOutInTurn(const QVector<Parsed>& members, quint64 directoryOffset)
{
    for (int i = 0; i < members.size(); ++i) {
        const Member& member = members[i].member;
        const quint64 limit = i + 1 < members.size() ? members[i + 1].member.localHeaderOffset : directoryOffset;
        if (member.localHeaderOffset > directoryOffset || member.compressedSize > directoryOffset)
            return false;
        if (member.localHeaderOffset + kLocalHeaderSize + members[i].nameLength + member.compressedSize > limit)
            return false;
    }
    return true;
}

} // namespace

std::optional<QVector<Member>> ZipCentralDirectory::read(QIODevice& file, Locale locale)
{
    const qint64 fileSize = file.size();
    if (!file.isOpen() || file.isSequential() || fileSize < kEndSize)
        return {};
    const qint64 tailStart = fileSize - std::min(fileSize, kTailSize);
    const std::optional<QByteArray> tail = readAt(file, quint64(tailStart), quint64(fileSize - tailStart));
    if (!tail)
        return {};
    const std::optional<Place> place = findDirectory(file, *tail, tailStart);
    if (!place || place->size > quint64(kMaxDirectorySize))
        return {};
    const std::optional<QByteArray> directory = readAt(file, place->offset, place->size);
    if (!directory)
        return {};
    std::optional<QVector<Parsed>> parsed = parseDirectory(*directory, place->count, locale);
    if (!parsed)
        return {};
    // libarchive lists the members in the order of their data in the file.
    std::stable_sort(parsed->begin(), parsed->end(), [](const Parsed& a, const Parsed& b) {
        return a.member.localHeaderOffset < b.member.localHeaderOffset;
    });
    if (!laidOutInTurn(*parsed, place->offset))
        return {};
    QVector<Member> members;
    members.reserve(parsed->size());
    for (Parsed& entry : *parsed)
        members.append(std::move(entry.member));
    return members;
}

std::optional<QVector<Member>> ZipCentralDirectory::readFile(const QString& path, Locale locale)
{
    // Unbuffered: the tail and the directory are read once each, and nothing more.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return read(file, locale);
}

ZipCentralDirectory::Locale ZipCentralDirectory::currentLocale()
{
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? Locale::Utf8 : Locale::Other;
}

} // namespace strivela
