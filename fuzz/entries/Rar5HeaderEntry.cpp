#include "FuzzEntries.h"

#include "archives/Rar5HeaderScan.h"

#include <QBuffer>

namespace strivela::fuzz {

// The header scan reads only the bytes it is given: every name it reports came out of them,
// and the same bytes always give the same answer.
QStringList scanRar5Headers(const QByteArray& input)
{
    QByteArray bytes = input;
    QBuffer volume(&bytes);
    if (!volume.open(QIODevice::ReadOnly))
        return {QStringLiteral("the input could not be opened as a device")};
    const Rar5HeaderScan::Result first = Rar5HeaderScan::scan(volume);
    const Rar5HeaderScan::Result again = Rar5HeaderScan::scan(volume);
    QStringList faults;
    if (first.headersEncrypted != again.headersEncrypted || first.encryptedFiles != again.encryptedFiles)
        faults << QStringLiteral("two scans of the same bytes disagree");
    qint64 nameBytes = 0;
    for (const QString& name : first.encryptedFiles)
        nameBytes += name.toUtf8().size();
    // A name read as UTF-8 may grow (a stray byte becomes a three-byte replacement), never
    // beyond three bytes for each byte of the input.
    if (nameBytes > 3 * qint64(input.size()))
        faults << QStringLiteral("names of %1 bytes from an input of %2").arg(nameBytes).arg(input.size());
    if (bytes != input)
        faults << QStringLiteral("the scan changed its input");
    return faults;
}

} // namespace strivela::fuzz
