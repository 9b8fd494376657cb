#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace strivela {

// The calls CTKUnrar makes of a RAR decompression library, shaped after the unrar library's
// own interface (open, set callback, set password, read header, process file, close) so
// that the reader's event logic is the same whichever library does the work.

// Result codes, numbered as the unrar library numbers them.
namespace RarCode {
constexpr int Success = 0;
constexpr int EndArchive = 10;
constexpr int NoMemory = 11;
constexpr int BadData = 12;
constexpr int BadArchive = 13;
constexpr int UnknownFormat = 14;
constexpr int OpenError = 15;
constexpr int CreateError = 16;
constexpr int CloseError = 17;
constexpr int ReadError = 18;
constexpr int WriteError = 19;
constexpr int SmallBuffer = 20;
constexpr int Unknown = 21;
// Codes of our own backends, for failures the unrar library does not have: the member (or
// the archive's headers) is encrypted and this library cannot decrypt, or the archive uses
// a part of the format this library does not read.
constexpr int CannotDecrypt = 5101;
constexpr int Unsupported = 5102;
} // namespace RarCode

enum class RarOpenMode { List = 0, Extract = 1 };
enum class RarOperation { Skip = 0, Test = 1, Extract = 2 };

// Messages of the library's callback.
namespace RarMessage {
// p1: the volume name buffer (char*, zero-terminated, kVolumeNameBufferSize bytes);
// p2: 0 asks for a volume that is missing, 1 notifies the move to the next one.
// Answer 1 to go on (after putting another name into the buffer when asked), -1 to stop.
constexpr unsigned ChangeVolume = 0;
// p1: the unpacked bytes, p2: their count. Answer 1 to go on, -1 to stop.
constexpr unsigned ProcessData = 1;
// p1: the password buffer (char*), p2: its size. Answer 0 after filling it, -1 to stop.
constexpr unsigned NeedPassword = 2;
constexpr int VolumeAsk = 0;
constexpr int VolumeNotify = 1;
constexpr int kVolumeNameBufferSize = 1024;
} // namespace RarMessage

using RarCallback = std::function<int(unsigned message, std::intptr_t p1, std::intptr_t p2)>;

struct RarOpenData {
    QString arcName;
    RarOpenMode openMode = RarOpenMode::List;
    // Called from the start, so that a library that must ask for a password to read
    // encrypted headers can do so while opening.
    RarCallback callback;
    int openResult = RarCode::Success;
    int commentState = 0; // 0 none, 1 read, else an error code of the comment table
    QString comment;
};

enum class RarEntryKind { File, Directory, Link, Other };

struct RarHeader {
    QString arcName;  // the volume the header was read from
    QString fileName; // folder parts included, "/" separated
    quint32 flags = 0;
    quint32 unpSize = 0;
    quint32 unpSizeHigh = 0;
    unsigned unpVer = 0;
    unsigned method = 0;
    unsigned fileAttr = 0;
    RarEntryKind kind = RarEntryKind::File;
};

// One open archive; destroying it closes it (the library's close call).
class RarArchive {
public:
    virtual ~RarArchive() = default;
    virtual void setCallback(RarCallback callback) = 0;
    virtual void setPassword(const QByteArray& password) = 0;
    // 0 and a filled header for the next member; EndArchive at the end; another code when the
    // header cannot be read.
    virtual int readHeader(RarHeader& header) = 0;
    // Works on the member whose header was read last. For Extract, destName is the full path
    // of the file to create.
    virtual int processFile(RarOperation operation, const QString& destPath, const QString& destName) = 0;
};

class RarLibrary {
public:
    virtual ~RarLibrary() = default;
    // Null with data.openResult set when the archive cannot be opened.
    virtual std::unique_ptr<RarArchive> open(RarOpenData& data) = 0;
    virtual QString name() const = 0;
};

} // namespace strivela
