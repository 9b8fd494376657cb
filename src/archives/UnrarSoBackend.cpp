/*
 * Reads RAR archives through the unrar shared library, found at run time with dlopen() rather than
 * linked. The backend loads it and looks up six functions; open() then gives out UnrarSoArchive
 * objects that call them by pointer and translate between the library's records and the program's
 * own. During a call the library may enter trampoline(), which passes the message to the archive's
 * handler inside a barrier; an exception thrown there is raised again once the library has
 * returned. The archives refer to the backend's function table, so the backend has to outlive
 * them.
 */
#include "archives/UnrarSoBackend.h"

#include "archives/UnpackTarget.h"
#include "archives/WipeSecret.h"
#include "common/CallbackBarrier.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace strivela {

namespace {

// The library's records, laid out as its dll.hpp declares them on Unix (packed, "long" for
// LPARAM). The reserved tails are kept at least as long as any version's, so that a newer
// library never writes past them.
#pragma pack(push, 1)
using UnrarCallback = int (*)(unsigned int msg, long userData, long p1, long p2);

// The name, mode, comment buffer and callback go in; OpenResult and the comment's state come back.
// The library reads and writes by position, so no field may be moved or resized.
struct RAROpenArchiveDataEx {
    char* ArcName;
    wchar_t* ArcNameW;
    unsigned int OpenMode;
    unsigned int OpenResult;
    char* CmtBuf;
    unsigned int CmtBufSize;
    unsigned int CmtSize;
    unsigned int CmtState;
    unsigned int Flags;
    UnrarCallback Callback;
    long UserData;
    unsigned int OpFlags;
    wchar_t* CmtBufW;
    unsigned int Reserved[64];
};

// Names come in a narrow and a wide form. Sizes come as two 32-bit halves: UnpSizeHigh 1 with
// UnpSize 0 means 4 GiB.
struct RARHeaderDataEx {
    char ArcName[1024];
    wchar_t ArcNameW[1024];
    char FileName[1024];
    wchar_t FileNameW[1024];
    unsigned int Flags;
    unsigned int PackSize;
    unsigned int PackSizeHigh;
    unsigned int UnpSize;
    unsigned int UnpSizeHigh;
    unsigned int HostOS;
    unsigned int FileCRC;
    unsigned int FileTime;
    unsigned int UnpVer;
    unsigned int Method;
    unsigned int FileAttr;
    char* CmtBuf;
    unsigned int CmtBufSize;
    unsigned int CmtSize;
    unsigned int CmtState;
    unsigned int DictSize;
    unsigned int HashType;
    char Hash[32];
    unsigned int RedirType;
    wchar_t* RedirName;
    unsigned int RedirNameSize;
    unsigned int DirTarget;
    unsigned int Reserved[1024];
};
#pragma pack(pop)

constexpr unsigned kDirectoryFlag = 0x20;
constexpr unsigned kHostUnix = 3;
constexpr int kCommentBufferSize = 0x4000;

// The length is bounded by the array, so a name that fills it without a terminator is not read
// past its end.
QString wideText(const wchar_t* text, size_t capacity)
{
    return QString::fromWCharArray(text, static_cast<qsizetype>(wcsnlen(text, capacity)));
}

RarEntryKind kindOf(const RARHeaderDataEx& h)
{
    if (h.Flags & kDirectoryFlag)
        return RarEntryKind::Directory;
    // Libraries that know links say so in RedirType; older ones only keep the Unix mode
    // (or the Windows reparse-point attribute) in FileAttr.
    if (h.RedirType != 0)
        return RarEntryKind::Link;
    // The mode's top bits hold the file type: 0120777 is a link, 0100644 a file, 0040755 a folder,
    // and a device or pipe is Other. A mode without type bits counts as a file.
    if (h.HostOS == kHostUnix) {
        const unsigned type = h.FileAttr & S_IFMT;
        if (type == S_IFLNK)
            return RarEntryKind::Link;
        if (type == S_IFDIR)
            return RarEntryKind::Directory;
        return type == 0 || type == S_IFREG ? RarEntryKind::File : RarEntryKind::Other;
    }
    // Tested before the folder bit, since a junction can carry both: 0x410 has to come out as a
    // link.
    if (h.FileAttr & 0x400)
        return RarEntryKind::Link;
    return (h.FileAttr & 0x10) ? RarEntryKind::Directory : RarEntryKind::File;
}

} // namespace

// Filled completely or not kept at all by the backend's constructor, so the archives use the
// pointers without a null check.
struct UnrarSoBackend::Functions {
    void* (*openArchiveEx)(RAROpenArchiveDataEx*) = nullptr;
    int (*closeArchive)(void*) = nullptr;
    int (*readHeaderEx)(void*, RARHeaderDataEx*) = nullptr;
    int (*processFile)(void*, int, char*, char*) = nullptr;
    void (*setCallback)(void*, UnrarCallback, long) = nullptr;
    void (*setPassword)(void*, char*) = nullptr;
};

namespace {

class UnrarSoArchive : public RarArchive {
public:
    UnrarSoArchive(const UnrarSoBackend::Functions& functions, RarCallback callback)
        : m_functions(functions)
        , m_callback(std::move(callback))
        , m_comment(kCommentBufferSize, '\0')
    {
    }

    ~UnrarSoArchive() override
    {
        if (m_handle)
            m_functions.closeArchive(m_handle);
    }

    bool open(RarOpenData& data)
    {
        QByteArray name = QFile::encodeName(data.arcName);
        RAROpenArchiveDataEx record;
        // The zeroes leave ArcNameW null, so the library goes by ArcName, and they clear the
        // reserved tail.
        std::memset(&record, 0, sizeof record);
        record.ArcName = name.data();
        record.OpenMode = static_cast<unsigned>(data.openMode);
        record.CmtBuf = m_comment.data();
        record.CmtBufSize = kCommentBufferSize;
        // Given with the record rather than after the open, because opening can already need the
        // handler, as for the password of encrypted headers.
        record.Callback = &UnrarSoArchive::trampoline;
        record.UserData = reinterpret_cast<long>(this);
        // Stored before rethrowCaught(), so that when a handler's exception leaves this method,
        // the destructor still has the handle to close.
        m_handle = m_functions.openArchiveEx(&record);
        m_barrier.rethrowCaught();
        data.openResult = static_cast<int>(record.OpenResult);
        if (m_handle && data.openResult != RarCode::Success) {
            m_functions.closeArchive(m_handle);
            m_handle = nullptr;
        }
        if (!m_handle) {
            // A failed open does not report Success: a null handle without an error from the
            // library becomes Unknown.
            data.openResult = data.openResult != RarCode::Success ? data.openResult : RarCode::Unknown;
            return false;
        }
        data.commentState = static_cast<int>(record.CmtState);
        // In any other state data.comment stays as the caller left it.
        if (record.CmtState == 1)
            data.comment = QString::fromLocal8Bit(m_comment.constData(), static_cast<qsizetype>(strnlen(m_comment.constData(), kCommentBufferSize)));
        return true;
    }

    void setCallback(RarCallback callback) override
    {
        m_callback = std::move(callback);
        // The library gets the same trampoline as at the open; what changes is the handler that
        // the trampoline finds in m_callback.
        m_functions.setCallback(m_handle, &UnrarSoArchive::trampoline, reinterpret_cast<long>(this));
    }

    void setPassword(const QByteArray& password) override
    {
        QByteArray copy = password;
        // A copied QByteArray shares its bytes with the source until it is detached, and the wipe
        // below must reach only this copy, not the caller's password.
        copy.detach();
        m_functions.setPassword(m_handle, copy.data());
        wipeSecret(copy);
    }

    int readHeader(RarHeader& header) override
    {
        // On the heap because the record takes more than 14 KB with the four-byte wchar_t of
        // Linux.
        auto record = std::make_unique<RARHeaderDataEx>();
        std::memset(record.get(), 0, sizeof *record);
        const int result = m_functions.readHeaderEx(m_handle, record.get());
        // Raised before header is touched, so after an exception it still holds what it held
        // before the call.
        m_barrier.rethrowCaught();
        header = RarHeader();
        // The archive's name is filled in even when no member header was read, while the other
        // fields then stay at their defaults. The narrow form stands in when the wide one is
        // empty.
        header.arcName = wideText(record->ArcNameW, 1024);
        if (header.arcName.isEmpty())
            header.arcName = QFile::decodeName(QByteArray(record->ArcName, static_cast<int>(strnlen(record->ArcName, 1024))));
        if (result != RarCode::Success)
            return result;
        header.fileName = wideText(record->FileNameW, 1024);
        if (header.fileName.isEmpty())
            header.fileName = QFile::decodeName(QByteArray(record->FileName, static_cast<int>(strnlen(record->FileName, 1024))));
        header.flags = record->Flags;
        header.unpSize = record->UnpSize;
        header.unpSizeHigh = record->UnpSizeHigh;
        header.unpVer = record->UnpVer;
        header.method = record->Method;
        header.fileAttr = record->FileAttr;
        header.kind = kindOf(*record);
        return RarCode::Success;
    }

    int processFile(RarOperation operation, const QString& destPath, const QString& destName) override
    {
        // Only extraction names a destination. The operation goes to the library as a bare number,
        // so RarOperation's values have to be the library's own.
        if (operation != RarOperation::Extract)
            return processed(m_functions.processFile(m_handle, static_cast<int>(operation), nullptr, nullptr));
        // unrar creates the file itself and would write through a link already standing at
        // that name; whatever is there goes first (a folder stays and fails the create).
        QByteArray path = QFile::encodeName(destPath);
        QByteArray name = QFile::encodeName(destName);
        struct stat info {};
        // lstat() looks at the link itself, so a link to a folder is removed here too, and its
        // target stays.
        if (::lstat(name.constData(), &info) == 0 && !S_ISDIR(info.st_mode))
            ::unlink(name.constData());
        return processed(m_functions.processFile(m_handle, static_cast<int>(operation), path.data(), name.data()));
    }

private:
    // What a handler threw inside the library, once the library has returned.
    int processed(int result)
    {
        m_barrier.rethrowCaught();
        return result;
    }

    // Static, since the library takes a plain function pointer; userData brings back the object
    // that open() or setCallback() registered. The casts rely on long being as wide as a pointer,
    // as on 64-bit Linux.
    static int trampoline(unsigned int msg, long userData, long p1, long p2) noexcept
    {
        auto* self = reinterpret_cast<UnrarSoArchive*>(userData);
        // The wide-text variants of the messages (3 and 4) are answered "not handled", upon
        // which unrar repeats them as messages 0 and 2.
        if (!self || !self->m_callback || msg > RarMessage::NeedPassword)
            return 0;
        // -1 stops the operation, as a refused volume or password does.
        return self->m_barrier.run(-1, [self, msg, p1, p2] {
            return self->m_callback(msg, static_cast<std::intptr_t>(p1), static_cast<std::intptr_t>(p2));
        });
    }

    const UnrarSoBackend::Functions& m_functions;
    RarCallback m_callback;
    CallbackBarrier m_barrier;
    QByteArray m_comment;
    void* m_handle = nullptr;
};

template <typename F>
bool resolve(void* handle, const char* symbol, F& function)
{
    function = reinterpret_cast<F>(::dlsym(handle, symbol));
    return function != nullptr;
}

} // namespace

void UnrarSoBackend::LibraryClose::operator()(void* handle) const
{
    ::dlclose(handle);
}

UnrarSoBackend::UnrarSoBackend()
{
    // The unversioned name goes first, then the versions from newest to oldest; the search ends at
    // the first that loads.
    for (const char* candidate : {"libunrar.so", "libunrar.so.7", "libunrar.so.6", "libunrar.so.5"}) {
        // RTLD_NOW resolves the library's own undefined symbols here, so one that lacks a function
        // fails to load instead of failing in the middle of a call. RTLD_LOCAL keeps its symbols
        // out of later lookups by other libraries.
        m_handle.reset(::dlopen(candidate, RTLD_NOW | RTLD_LOCAL));
        if (m_handle) {
            m_loadedName = QString::fromLatin1(candidate);
            break;
        }
    }
    if (!m_handle)
        return;
    auto functions = std::make_unique<Functions>();
    void* h = m_handle.get();
    // All six or none: when one is missing the library is unloaded and m_functions stays null,
    // which open() answers with Unknown.
    if (resolve(h, "RAROpenArchiveEx", functions->openArchiveEx) && resolve(h, "RARCloseArchive", functions->closeArchive)
        && resolve(h, "RARReadHeaderEx", functions->readHeaderEx) && resolve(h, "RARProcessFile", functions->processFile)
        && resolve(h, "RARSetCallback", functions->setCallback) && resolve(h, "RARSetPassword", functions->setPassword))
        m_functions = std::move(functions);
    else
        m_handle.reset();
}

// Defaulted here, where Functions is a complete type, which a unique_ptr needs to delete it.
UnrarSoBackend::~UnrarSoBackend() = default;

std::unique_ptr<RarArchive> UnrarSoBackend::open(RarOpenData& data)
{
    if (!m_functions) {
        data.openResult = RarCode::Unknown;
        return nullptr;
    }
    auto archive = std::make_unique<UnrarSoArchive>(*m_functions, data.callback);
    if (!archive->open(data))
        return nullptr;
    return archive;
}

QString UnrarSoBackend::name() const
{
    return m_loadedName.isEmpty() ? QStringLiteral("unrar (не установлена)") : m_loadedName;
}

} // namespace strivela
