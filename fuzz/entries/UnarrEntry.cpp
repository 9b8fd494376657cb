#include "FuzzEntries.h"
#include "FuzzScratch.h"

#include "archives/UnarrRarReader.h"

#include <QCryptographicHash>
#include <QHash>

#include <vector>

namespace strivela::fuzz {

namespace {

// A hostile header may promise any size; past this much a member is not read on, as the
// disk space guard would stop writing it long before.
constexpr qint64 kReadBudget = 16 * 1024 * 1024;
constexpr int kMaxMembers = 1000;
constexpr qint64 kChunk = 64 * 1024;

struct MemberRead {
    QByteArray digest; // empty when the data could not be read whole
    QStringList faults;
};

MemberRead readMember(UnarrRarReader& reader)
{
    MemberRead result;
    const qint64 size = reader.size();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    std::vector<char> buffer(kChunk);
    qint64 total = 0;
    while (total < kReadBudget) {
        const qint64 count = reader.read(buffer.data(), kChunk);
        if (count == 0)
            break;
        if (count < -1 || count > kChunk) {
            result.faults << QStringLiteral("read answered %1 for a buffer of %2").arg(count).arg(kChunk);
            return result;
        }
        if (count == -1)
            return result;
        hash.addData(QByteArrayView(buffer.data(), count));
        total += count;
    }
    if (size >= 0 && total > size)
        result.faults << QStringLiteral("read %1 bytes of a member of %2").arg(total).arg(size);
    if (total < kReadBudget)
        result.digest = hash.result();
    return result;
}

} // namespace

QStringList readSolidRar(const QByteArray& input)
{
    FuzzScratch scratch(QStringLiteral("comic.cbr"), input);
    if (!scratch.isReady())
        return {QStringLiteral("the scratch folder could not be made")};
    const std::unique_ptr<UnarrRarReader> reader = UnarrRarReader::open(scratch.inputPath());
    if (!reader)
        return {};
    QStringList faults;
    QHash<QString, QByteArray> firstRead;
    QString firstName;
    for (int members = 0; members < kMaxMembers && reader->next(); ++members) {
        const QString name = reader->name();
        const MemberRead read = readMember(*reader);
        faults << read.faults;
        if (members == 0)
            firstName = name;
        if (!firstRead.contains(name))
            firstRead.insert(name, read.digest);
    }
    // Going back to a member behind the current place, as the hand-over from the other reader
    // does, must give the same data as reading on to it did.
    if (!firstName.isEmpty() && reader->seek(firstName)) {
        if (reader->name() != firstName)
            faults << QStringLiteral("sought %1, found %2").arg(firstName, reader->name());
        const MemberRead again = readMember(*reader);
        faults << again.faults;
        const QByteArray before = firstRead.value(firstName);
        if (!before.isEmpty() && !again.digest.isEmpty() && before != again.digest)
            faults << QStringLiteral("%1 read twice gave different data").arg(firstName);
    }
    return faults;
}

} // namespace strivela::fuzz
