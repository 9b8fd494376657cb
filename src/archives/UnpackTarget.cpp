/*
 * Writes archive members into one folder through a descriptor held for the target's whole life, so
 * creating, checking and removing stay in that folder even if its path comes to mean another. The
 * order is begin(), write() as often as needed, then finish() to keep the file or abandon() to
 * remove it; m_memberFd is -1 between members. begin() and the destructor abandon a member left
 * unfinished.
 */
#include "archives/UnpackTarget.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace strivela {

UnpackTarget::UnpackTarget(const QString& folder, DiskSpaceGuard guard)
    : m_folder(folder)
    , m_guard(std::move(guard))
{
    m_folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0)
        m_errno = errno;
}

UnpackTarget::~UnpackTarget()
{
    abandon();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

QString UnpackTarget::lastComponent(const QString& memberPath)
{
    // "a/b\c.jpg" gives "c.jpg". Without a separator both searches give -1 and the whole name
    // stays; a trailing separator leaves an empty name, which isPlainName() refuses.
    const int cut = std::max(memberPath.lastIndexOf(QLatin1Char('/')), memberPath.lastIndexOf(QLatin1Char('\\')));
    return memberPath.mid(cut + 1);
}

bool UnpackTarget::isPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A NUL would end the C string early, and the system would see another name than the one
    // checked here.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

bool UnpackTarget::exists(const QString& name) const
{
    struct stat info {};
    return isOpen() && isPlainName(name)
        && ::fstatat(m_folderFd, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

UnpackTarget::Result UnpackTarget::begin(const QString& name, bool replaceExisting)
{
    abandon();
    if (!isOpen() || !isPlainName(name)) {
        // With no folder open, the error already recorded is kept.
        m_errno = isOpen() ? EINVAL : m_errno;
        return Result::CreateFailed;
    }
    const QByteArray encoded = QFile::encodeName(name);
    struct stat info {};
    if (::fstatat(m_folderFd, encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!replaceExisting)
            return Result::Kept;
        // A folder may be the user's own; never remove one to make room for a member.
        if (S_ISDIR(info.st_mode)) {
            m_errno = EISDIR;
            return Result::CreateFailed;
        }
        // Removing first, then creating exclusively, means a link already there (however it
        // got there) is replaced rather than followed.
        if (::unlinkat(m_folderFd, encoded.constData(), 0) != 0 && errno != ENOENT) {
            m_errno = errno;
            return Result::CreateFailed;
        }
    }
    m_memberFd = ::openat(m_folderFd, encoded.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_memberFd < 0) {
        m_errno = errno;
        return Result::CreateFailed;
    }
    m_memberName = name;
    return Result::Ok;
}

UnpackTarget::Result UnpackTarget::write(const char* data, qint64 size)
{
    if (m_memberFd < 0) {
        m_errno = EBADF;
        return Result::WriteFailed;
    }
    // A refusal leaves the member open and m_errno unchanged; what was written so far goes with
    // abandon().
    if (!m_guard.allows(m_folder, size))
        return Result::NoSpace;
    while (size > 0) {
        const ssize_t written = ::write(m_memberFd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            m_errno = errno;
            return Result::WriteFailed;
        }
        // write() may take fewer bytes than asked, so the loop goes on from where it stopped.
        data += written;
        size -= written;
    }
    return Result::Ok;
}

UnpackTarget::Result UnpackTarget::finish()
{
    if (m_memberFd < 0) {
        m_errno = EBADF;
        return Result::WriteFailed;
    }
    const int fd = m_memberFd;
    // Cleared before the close, so that a later abandon() neither closes the descriptor again nor
    // removes the finished file.
    m_memberFd = -1;
    const QByteArray encoded = QFile::encodeName(m_memberName);
    m_memberName.clear();
    // close() is where a network or quota file system reports a write it could not keep.
    if (::close(fd) != 0) {
        m_errno = errno;
        ::unlinkat(m_folderFd, encoded.constData(), 0);
        return Result::WriteFailed;
    }
    return Result::Ok;
}

void UnpackTarget::abandon()
{
    if (m_memberFd < 0)
        return;
    ::close(m_memberFd);
    m_memberFd = -1;
    ::unlinkat(m_folderFd, QFile::encodeName(m_memberName).constData(), 0);
    m_memberName.clear();
}

} // namespace strivela
