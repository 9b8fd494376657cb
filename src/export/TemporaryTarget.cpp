#include "export/TemporaryTarget.h"

#include "common/OwnedFd.h"
#include "common/PathHelpers.h"
#include "common/SystemErrorReason.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace strivela {

namespace {

constexpr qint64 kBlock = 256 * 1024;

// All of data into fd, however the system splits the writes; false with errno set otherwise.
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// The failure to write target with the system's errno, in the reader's words: the file, the
// folder it was to go into and why it could not.
Error writeError(const QString& target, int number)
{
    return Error(number, QStringLiteral("Не удалось записать файл '%1' в папку %2: %3.")
                             .arg(fileNameOf(target), QFileInfo(target).absolutePath(),
                                  systemErrorReason(number, FileAccess::Write)));
}

} // namespace

TemporaryTarget::TemporaryTarget(const QString& target)
    : m_target(target)
{
    // The same folder normally means the same file system, which rename needs to swap the file in
    // one step.
    const QString folder = QFileInfo(target).absolutePath();
    const QString ext = GetExt(target);
    do {
        const QString tag = QString::number(QRandomGenerator::global()->generate64(), 36);
        // The archiver and the encoders go by the extension, so the temporary keeps it.
        m_path = folder + QStringLiteral("/.~strivela-") + tag + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
    } while (QFileInfo::exists(m_path) || QFileInfo(m_path).isSymLink());
}

TemporaryTarget::~TemporaryTarget()
{
    if (!m_committed)
        QFile::remove(m_path);
}

void TemporaryTarget::reserve()
{
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw writeError(m_target, errno);
    ::close(fd);
}

void TemporaryTarget::release()
{
    QFile::remove(m_path);
}

void TemporaryTarget::fillFrom(const QString& source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(EIO, QStringLiteral("Не удалось прочитать файл %1: %2").arg(source, in.errorString()));
    const OwnedFd out(::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (!out.isValid())
        throw writeError(m_target, errno);
    while (!in.atEnd()) {
        const QByteArray block = in.read(kBlock);
        if (block.isEmpty() && in.error() != QFile::NoError)
            throw Error(EIO, QStringLiteral("Не удалось прочитать файл %1: %2").arg(source, in.errorString()));
        if (!writeAll(out.get(), block.constData(), block.size()))
            throw writeError(m_target, errno);
    }
    // On the disk before the rename, so that a crash never leaves the target empty; a full
    // disk on some file systems shows only here.
    if (::fsync(out.get()) != 0)
        throw writeError(m_target, errno);
}

void TemporaryTarget::commit()
{
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()) != 0)
        throw writeError(m_target, errno);
    m_committed = true;
}

} // namespace strivela
