#pragma once

#include <QIODevice>
#include <QSet>
#include <QString>

namespace strivela {

// What libarchive 3.6 does not say about RAR5 encryption: it flags neither encrypted headers
// nor encrypted members, and then fails on the data with misleading errors. The block headers
// of a RAR5 volume are read here just far enough to tell, skipping every member's data. Pure
// reading of bytes: any input, however hostile, gives an answer and stays inside the device.
class Rar5HeaderScan {
public:
    struct Result {
        bool headersEncrypted = false;
        QSet<QString> encryptedFiles;   // member names, as the headers write them
    };

    // Reads from the start of volume; a device that is no RAR5 volume gives an empty result.
    static Result scan(QIODevice& volume);
    static Result scanFile(const QString& path);

    // Headers read at most, and the largest header taken, whatever an archive claims.
    static constexpr int kMaxBlocks = 1000000;
    static constexpr quint64 kMaxHeaderSize = 2 * 1024 * 1024;
};

} // namespace strivela
