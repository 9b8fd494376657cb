#pragma once

#include "archives/DiskSpaceGuard.h"

#include <QString>

namespace strivela {

// The folder archive members are unpacked into, flat. Every member becomes a regular file
// directly inside the folder, whatever path the archive claims for it: names are single
// components, nothing is created through an existing link, and no folders, links or devices
// are ever made. One member is written at a time; an unfinished member is removed again so
// that a failed member never shows up as a broken page.
class UnpackTarget {
public:
    enum class Result {
        Ok,
        Kept,         // a file of that name exists and was not to be replaced
        CreateFailed, // errorNumber() says why
        WriteFailed,  // errorNumber() says why (ENOSPC for a full disk)
        NoSpace,      // the disk space guard stopped the write before the disk filled up
    };

    explicit UnpackTarget(const QString& folder, DiskSpaceGuard guard = DiskSpaceGuard::unlimited());
    ~UnpackTarget();
    UnpackTarget(const UnpackTarget&) = delete;
    UnpackTarget& operator=(const UnpackTarget&) = delete;

    bool isOpen() const { return m_folderFd >= 0; }
    const QString& folder() const { return m_folder; }
    int errorNumber() const { return m_errno; }

    // True when any entry of that name is in the folder, a dangling link included.
    bool exists(const QString& name) const;
    Result begin(const QString& name, bool replaceExisting);
    Result write(const char* data, qint64 size);
    // Closes the member and keeps it.
    Result finish();
    // Closes the member and removes what was written of it.
    void abandon();

    // The last component of a member path; both "/" and "\" separate folders, since archives
    // made on Windows may use either.
    static QString lastComponent(const QString& memberPath);
    // A name that can only ever mean a file directly inside the folder.
    static bool isPlainName(const QString& name);

private:
    QString m_folder;
    DiskSpaceGuard m_guard;
    int m_folderFd = -1;
    int m_memberFd = -1;
    QString m_memberName;
    int m_errno = 0;
};

} // namespace strivela
