/*
 * Picks a free name in the target's folder, lets a writer fill that file and then renames it over
 * the target. The usual order is reserve, release if the writer creates the file itself, and
 * commit last.
 */
#include "export/TemporaryTarget.h"

#include "common/Error.h"
#include "common/PathHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace strivela {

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
    // O_EXCL makes this fail if the name was taken after the constructor's check.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int number = errno;
        throw Error(number, QStringLiteral("Не удалось создать файл рядом с %1: %2")
                                .arg(m_target, QString::fromLocal8Bit(std::strerror(number))));
    }
    ::close(fd);
}

void TemporaryTarget::release()
{
    QFile::remove(m_path);
}

void TemporaryTarget::commit()
{
    if (std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()) != 0) {
        const int number = errno;
        throw Error(number, QStringLiteral("Не удалось записать файл %1: %2")
                                .arg(m_target, QString::fromLocal8Bit(std::strerror(number))));
    }
    // Set only after the rename succeeded, so a failed commit still leaves the destructor to
    // remove the temporary.
    m_committed = true;
}

} // namespace strivela
