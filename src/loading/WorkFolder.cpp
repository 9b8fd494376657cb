#include "loading/WorkFolder.h"

#include "common/Error.h"
#include "common/PathHelpers.h"

#include <QDir>
#include <QLockFile>

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace strivela {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Deletes everything inside the open folder fd, then the caller removes the folder itself.
// Entries are listed completely before any sub-folder is entered.
int deleteContents(int dirFd)
{
    const int listFd = dup(dirFd);
    if (listFd < 0)
        return errno;
    DirHandle dir(fdopendir(listFd));
    if (!dir) {
        const int err = errno;
        close(listFd);
        return err;
    }
    std::vector<std::string> subFolders;
    errno = 0;
    while (dirent* entry = readdir(dir.get())) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st {};
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        if (S_ISDIR(st.st_mode)) {
            subFolders.emplace_back(name);
            continue;
        }
        if (unlinkat(dirFd, name, 0) != 0)
            return errno;
    }
    for (const std::string& name : subFolders) {
        int subFd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (subFd < 0 && errno == EACCES) {
            // A read-only folder of our own: make it ours to empty, as with read-only files.
            fchmodat(dirFd, name.c_str(), S_IRWXU, 0);
            subFd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (subFd < 0)
            return errno;
        struct stat st {};
        if (fstat(subFd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
            fchmod(subFd, st.st_mode | S_IRWXU);
        const int result = deleteContents(subFd);
        close(subFd);
        if (result != 0)
            return result;
        if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0)
            return errno;
    }
    return 0;
}

bool isOnlySlashes(const QString& text)
{
    for (QChar c : text) {
        if (c != QLatin1Char('/'))
            return false;
    }
    return true;
}

int makePrivateFolder(const QString& path)
{
    return mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0 ? 0 : errno;
}

bool heldByRunningCopy(const QString& folder)
{
    const QString lockPath = WorkFolder::lockFilePath(folder);
    if (!QFileInfo::exists(lockPath))
        return false;
    QLockFile probe(lockPath);
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return probe.error() == QLockFile::LockFailedError;
}

} // namespace

QString GetTempFolder()
{
    // Qt answers an empty text when TMPDIR names a folder that does not exist.
    const QString temp = QDir::tempPath();
    return temp.isEmpty() ? QString() : AddBackslash(temp);
}

QString NewWorkFolderName(const QDateTime& now, const QString& tempFolder)
{
    return AddBackslash(tempFolder) + QStringLiteral("~rlq") + now.toString(QStringLiteral("ddMMyyHHmmss"));
}

int DeleteFolderTree(const QString& path)
{
    QString p = path.trimmed();
    if (p.isEmpty())
        return -1;
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (!p.contains(QLatin1Char('/')) || isOnlySlashes(p))
        return -1;
    const QByteArray native = QFile::encodeName(p);
    struct stat st {};
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return -1;
    const int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = deleteContents(fd);
    close(fd);
    if (result != 0)
        return result;
    return rmdir(native.constData()) == 0 ? 0 : errno;
}

void PurgeWorkFolders(const QString& tempFolder)
{
    if (tempFolder.isEmpty())
        return;
    const QDir temp(tempFolder);
    const QFileInfoList entries =
        temp.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    const uid_t me = getuid();
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().toLower().startsWith(QStringLiteral("~rlq")))
            continue;
        struct stat st {};
        const QByteArray native = QFile::encodeName(entry.absoluteFilePath());
        if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me)
            continue;
        if (heldByRunningCopy(entry.absoluteFilePath()))
            continue;
        DeleteFolderTree(entry.absoluteFilePath());
    }
    // Lock files whose copy has ended, with or without their folder.
    const QFileInfoList files = temp.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : files) {
        const QString name = entry.fileName().toLower();
        if (!name.startsWith(QStringLiteral("~rlq")) || !name.endsWith(QStringLiteral(".lock")))
            continue;
        struct stat st {};
        const QByteArray native = QFile::encodeName(entry.absoluteFilePath());
        if (lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me)
            continue;
        const QString folder = entry.absoluteFilePath().chopped(int(std::strlen(".lock")));
        if (!heldByRunningCopy(folder))
            unlink(native.constData());
    }
}

QString WorkFolder::lockFilePath(const QString& folder)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path + QStringLiteral(".lock");
}

std::unique_ptr<WorkFolder> WorkFolder::create(const QString& baseName)
{
    // Only ever inside an existing temporary folder: never at the root or relative to
    // wherever the program was started.
    const QString parent = parentOf(baseName);
    if (!baseName.startsWith(QLatin1Char('/')) || parent.isEmpty() || !QFileInfo(parent).isDir())
        throw Error(ENOENT, QStringLiteral("Не удалось создать рабочую папку в %1: %2")
                                .arg(parent, QString::fromLocal8Bit(std::strerror(ENOENT))));
    // The lock is taken before the folder exists: another copy starting up purges every
    // unlocked folder, and would otherwise delete this one between its making and its locking.
    QString name = baseName;
    for (int suffix = 2;; ++suffix) {
        auto lock = std::make_unique<QLockFile>(lockFilePath(name));
        lock->setStaleLockTime(0);
        const bool locked = lock->tryLock(0);
        // Held by another copy: that name is taken even if its folder is not there yet.
        const bool taken = !locked && lock->error() == QLockFile::LockFailedError;
        const int err = taken ? EEXIST : makePrivateFolder(name);
        if (err == 0) {
            std::unique_ptr<WorkFolder> folder(new WorkFolder(name));
            if (locked)
                folder->m_lock = std::move(lock);
            return folder;
        }
        if (locked)
            lock->unlock();
        if (err != EEXIST || suffix > 999)
            throw Error(err, QStringLiteral("Не удалось создать рабочую папку %1: %2")
                                 .arg(name, QString::fromLocal8Bit(std::strerror(err))));
        name = baseName + QLatin1Char('_') + QString::number(suffix);
    }
}

WorkFolder::WorkFolder(const QString& path)
    : m_path(path)
{
}

WorkFolder::~WorkFolder()
{
    if (m_lock)
        m_lock->unlock();
}

int WorkFolder::remove()
{
    // The lock goes last: until the folder is gone no other copy's purge may start on it.
    const int result = DeleteFolderTree(m_path);
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
    return result;
}

} // namespace strivela
