#include "FuzzEntries.h"

#include "archives/ArchiveHandle.h"
#include "archives/ZipCentralDirectory.h"

#include <QBuffer>

#include <archive.h>
#include <archive_entry.h>

#include <clocale>
#include <langinfo.h>

#include <cstring>
#include <memory>

namespace strivela::fuzz {

namespace {

using Member = ZipCentralDirectory::Member;
using Members = std::optional<QVector<Member>>;

constexpr qint64 kLocalHeaderSize = 30;

quint16 field16(const QByteArray& bytes, qint64 at)
{
    return quint16(quint8(bytes[int(at)]) | quint8(bytes[int(at + 1)]) << 8);
}

Members readOnce(const QByteArray& input, ZipCentralDirectory::Locale locale)
{
    QByteArray bytes = input;
    QBuffer file(&bytes);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ZipCentralDirectory::read(file, locale);
}

// Extra fields that change neither the name, nor the type, nor the sizes libarchive reads.
bool plainExtra(const QByteArray& extra)
{
    qint64 at = 0;
    while (at + 4 <= extra.size()) {
        const quint16 id = field16(extra, at);
        const qint64 length = field16(extra, at + 2);
        at += 4;
        if (at + length > extra.size() || (id != 0x5455 && id != 0x7875 && id != 0x000a) || (id == 0x5455 && length == 0))
            return false;
        at += length;
    }
    return at == extra.size();
}

// Whether the member's local header says what the directory says, in plain ASCII. libarchive
// names a member from its local header, the reader from the directory; their lists are held
// to be the same only where the two agree.
bool localHeaderAgrees(const QByteArray& input, const Member& member)
{
    const qint64 at = qint64(member.localHeaderOffset);
    if (at + kLocalHeaderSize > input.size() || std::memcmp(input.constData() + at, "PK\x03\x04", 4) != 0)
        return false;
    const quint16 flags = field16(input, at + 6);
    const qint64 nameLength = field16(input, at + 26);
    const qint64 extraLength = field16(input, at + 28);
    if (at + kLocalHeaderSize + nameLength + extraLength > input.size())
        return false;
    if (bool(flags & 0x0001) != member.encrypted || (flags & 0x2040))
        return false;
    const QByteArray name = input.mid(int(at + kLocalHeaderSize), int(nameLength));
    for (char c : name) {
        if (quint8(c) >= 0x80 || c == '\\' || c == '\0')
            return false;
    }
    return QString::fromLatin1(name) == member.path
        && plainExtra(input.mid(int(at + kLocalHeaderSize + nameLength), int(extraLength)));
}

struct ArchiveFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// libarchive's own list of the same bytes: names and encryption flags, and whether it came
// to its end.
QStringList libarchiveListing(const QByteArray& input, QList<bool>& encrypted, bool& complete)
{
    QStringList names;
    complete = false;
    std::unique_ptr<archive, ArchiveFree> a(archive_read_new());
    archive_read_support_format_zip(a.get());
    if (archive_read_open_memory(a.get(), input.constData(), size_t(input.size())) != ARCHIVE_OK)
        return names;
    archive_entry* e = nullptr;
    int r = ARCHIVE_OK;
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        names << memberPath(e);
        encrypted << (archive_entry_is_encrypted(e) != 0);
    }
    complete = r == ARCHIVE_EOF;
    return names;
}

QStringList layoutFaults(const QVector<Member>& members, qint64 inputSize)
{
    QStringList faults;
    if (quint64(members.size()) > quint64(inputSize) / 46)
        faults << QStringLiteral("%1 members from %2 bytes").arg(members.size()).arg(inputSize);
    for (int i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        if (m.path.isEmpty() || m.directory != m.path.endsWith(QLatin1Char('/')))
            faults << QStringLiteral("member %1 is named \"%2\" as a %3").arg(i).arg(m.path, m.directory ? "folder" : "file");
        if (m.localHeaderOffset + kLocalHeaderSize + m.compressedSize > quint64(inputSize))
            faults << QStringLiteral("member %1 lies past the end of the input").arg(i);
        if (i > 0 && m.localHeaderOffset <= members[i - 1].localHeaderOffset)
            faults << QStringLiteral("member %1 is listed out of the order of the file").arg(i);
    }
    return faults;
}

QStringList differenceFromLibarchive(const QByteArray& input, const QVector<Member>& members)
{
    for (const Member& m : members) {
        if (!localHeaderAgrees(input, m))
            return {};
    }
    QList<bool> encrypted;
    bool complete = false;
    const QStringList names = libarchiveListing(input, encrypted, complete);
    QStringList ours;
    QList<bool> oursEncrypted;
    for (const Member& m : members) {
        ours << m.path;
        oursEncrypted << m.encrypted;
    }
    if (!complete)
        return {QStringLiteral("listed %1 members of an archive libarchive cannot list").arg(members.size())};
    if (names != ours || encrypted != oursEncrypted)
        return {QStringLiteral("listed [%1], libarchive [%2]").arg(ours.join(QLatin1String(", ")), names.join(QLatin1String(", ")))};
    return {};
}

} // namespace

// The central directory reader reads only the bytes it is given and never answers with a
// member outside them; the same bytes always give the same answer; and where every local
// header agrees with the directory, its list is libarchive's, name for name.
QStringList readZipDirectory(const QByteArray& input)
{
    // Names are decoded as under the program's own locale.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    const ZipCentralDirectory::Locale locale = ZipCentralDirectory::currentLocale();
    const QByteArray copy = input;
    const Members first = readOnce(input, locale);
    const Members again = readOnce(input, locale);
    QStringList faults;
    if (bool(first) != bool(again) || (first && again && first->size() != again->size()))
        faults << QStringLiteral("two reads of the same bytes disagree");
    if (input != copy)
        faults << QStringLiteral("the read changed its input");
    if (!first)
        return faults;
    faults << layoutFaults(*first, input.size());
    if (faults.isEmpty())
        faults << differenceFromLibarchive(input, *first);
    return faults;
}

} // namespace strivela::fuzz
