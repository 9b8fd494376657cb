#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

class QLockFile;

namespace strivela {

// The user's temporary folder with a trailing "/"; empty when it does not exist.
QString GetTempFolder();

// tempFolder + "~rlq" + ddMMyyHHmmss; the folder is not created.
QString NewWorkFolderName(const QDateTime& now = QDateTime::currentDateTime(),
                          const QString& tempFolder = GetTempFolder());

// Deletes a folder and everything in it without following symbolic links: a link inside is
// removed itself, never its target. Returns 0, -1 when the path is refused ("/", a text
// without "/", not a folder, a link), or the errno of the first failure.
int DeleteFolderTree(const QString& path);

// Removes the "~rlq*" folders of this user in tempFolder that no running copy still holds,
// and the lock files left by copies that have ended.
void PurgeWorkFolders(const QString& tempFolder = GetTempFolder());

// A work folder this process made and holds. While it is alive, a lock file beside it
// (folder + ".lock") tells other running copies that the folder is in use, so their purge
// leaves it alone. The lock lies outside the folder so that nothing unpacked into the folder
// can replace or remove it.
class WorkFolder {
public:
    // Creates baseName (or baseName + "_2", "_3"... when that name is taken) with owner-only
    // permissions. Throws Error when no folder can be made.
    static std::unique_ptr<WorkFolder> create(const QString& baseName);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    QString path() const { return m_path; }
    // Deletes the folder and then gives up the lock; returns DeleteFolderTree's result.
    int remove();

    // The lock file of a work folder: beside it, its name with ".lock" added.
    static QString lockFilePath(const QString& folder);

private:
    explicit WorkFolder(const QString& path);
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace strivela
