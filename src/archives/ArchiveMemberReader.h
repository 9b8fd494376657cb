#pragma once

#include <QByteArray>
#include <QString>

namespace strivela {

// Reads one small member of a comic archive (ZIP family, 7z, tar or RAR, decided as the
// unpacker decides) straight into memory, without a work folder: a metadata file looked at
// before or beside unpacking. Only a member at the archive's top level counts, and only a
// plain file; encrypted members are never asked a password for.
class ArchiveMemberReader {
public:
    // The data of the first top-level member whose name is name in any letter case (a
    // leading "./" allowed), when it holds at most maxSize bytes; empty when there is none,
    // it is larger, or it cannot be read. No more than maxSize + 1 bytes are ever read into
    // memory, whatever sizes the archive declares.
    static QByteArray readTopLevel(const QString& archivePath, const QString& name, qint64 maxSize);
};

} // namespace strivela
